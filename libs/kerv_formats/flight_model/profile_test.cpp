#include "kerv_formats/flight_model.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::brf::BrfRecord;
using kerv_formats::brf::BrfStatement;

using kerv_test_support::error_of;

// Every profile key with a value of its own, in reading order.
const std::vector<std::string_view>& profile_keys() {
    static const std::vector<std::string_view> keys = {
        "stallWarningDelay", "stallDelay",     "stallSeverity",      "stallPitchDown",
        "spinEntry",         "spinExit",       "spinYawLow",         "spinYawHigh",
        "spinAOALow",        "spinAOAHigh",    "spinBankLow",        "spinBankHigh",
        "crashSpeedForward", "crashSpeedSide", "crashSpeedVertical", "crashPitch",
        "crashRoll",         "rudderDrag",     "flapsDrag",          "gearDrag",
        "airBrakesDrag",     "bayDrag",        "wheelBrakesDrag",    "_bv.x.min",
        "_bv.x.max",         "_bv.x.acc",      "_bv.x.dacc",         "_bv.y.min",
        "_bv.y.max",         "_bv.y.acc",      "_bv.y.dacc",         "_bv.z.min",
        "_bv.z.max",         "_bv.z.acc",      "_bv.z.dacc",
    };
    return keys;
}

std::int16_t value_of(std::size_t index) {
    return static_cast<std::int16_t>(100 + index);
}

BrfRecord profile_fields() {
    BrfRecord record;
    for (std::size_t i = 0; i < profile_keys().size(); ++i) {
        record.fields[std::string(profile_keys()[i])] =
            BrfStatement{"word", std::to_string(value_of(i)), false};
    }
    record.fields["flags"] = BrfStatement{"dword", "1024", false};
    return record;
}

void set(BrfRecord& record, std::string_view key, std::string keyword, std::string operand) {
    record.fields[std::string(key)] = BrfStatement{std::move(keyword), std::move(operand), false};
}

TEST(FlightProfile, ReadsEveryFieldFromItsKey) {
    const auto profile = read_stall_spin_crash_params(profile_fields());
    ASSERT_TRUE(profile.has_value()) << error_of(profile);
    const auto v = [](std::size_t i) { return value_of(i); };
    EXPECT_EQ(profile->departure,
              (DepartureProfile{
                  v(0), v(1), v(2), v(3), v(4), v(5), {v(6), v(7)}, {v(8), v(9)}, {v(10), v(11)}}));
    EXPECT_EQ(profile->landing, (LandingLimits{v(12), v(13), v(14), v(15), v(16)}));
    EXPECT_EQ(profile->drag, (DragProfile{v(17), v(18), v(19), v(20), v(21), v(22)}));
    EXPECT_EQ(profile->velocity, (VelocityLimits{AxisLimits{v(23), v(24), v(25), v(26)},
                                                 AxisLimits{v(27), v(28), v(29), v(30)},
                                                 AxisLimits{v(31), v(32), v(33), v(34)}}));
    EXPECT_TRUE(profile->extended_warning);
}

TEST(FlightProfile, FlagsMayBeAnyNumericTypeAndOnlyBitTenCounts) {
    const struct {
        const char* keyword;
        const char* operand;
        bool expected;
    } cases[] = {
        {"byte", "255", false},  {"word", "1024", true}, {"word", "$FBFF", false},
        {"dword", "$400", true}, {"dword", "-1", true},  {"dword", "3071", false},
    };
    for (const auto& c : cases) {
        BrfRecord record = profile_fields();
        set(record, "flags", c.keyword, c.operand);
        const auto profile = read_stall_spin_crash_params(record);
        ASSERT_TRUE(profile.has_value()) << c.keyword << " " << c.operand;
        EXPECT_EQ(profile->extended_warning, c.expected) << c.keyword << " " << c.operand;
    }
}

TEST(FlightProfile, FieldErrors) {
    const struct {
        const char* what;
        const char* key;
        const char* keyword; // empty: the key is removed
        const char* operand;
        const char* expected;
    } cases[] = {
        {"missing high half of a pair", "spinYawHigh", "", "", "missing flight field spinYawHigh"},
        {"missing flags", "flags", "", "", "missing flight field flags"},
        {"a byte where a word belongs", "crashPitch", "byte", "5", "flight profile expected word"},
        {"a dword where a word belongs", "gearDrag", "dword", "5", "flight profile expected word"},
        {"unreadable number", "stallDelay", "word", "5x", "invalid BRF number"},
        {"non-numeric flags", "flags", "string", "5", "expected numeric BRF field"},
    };
    for (const auto& c : cases) {
        BrfRecord record = profile_fields();
        if (std::string_view(c.keyword).empty())
            record.fields.erase(c.key);
        else
            set(record, c.key, c.keyword, c.operand);
        EXPECT_EQ(error_of(read_stall_spin_crash_params(record)), c.expected) << c.what;
    }
}

TEST(FlightProfile, TheFirstErrorInReadingOrderWins) {
    BrfRecord record = profile_fields();
    record.fields.erase("crashRoll");
    record.fields.erase("stallSeverity");
    EXPECT_EQ(error_of(read_stall_spin_crash_params(record)), "missing flight field stallSeverity");

    // An invalid y axis stops the reading before z is looked at.
    record = profile_fields();
    set(record, "_bv.y.acc", "word", "-1");
    record.fields.erase("_bv.z.min");
    EXPECT_EQ(error_of(read_stall_spin_crash_params(record)), "invalid PT velocity limits");
}

TEST(FlightProfile, VelocityLimitsAreChecked) {
    const struct {
        const char* min;
        const char* max;
        const char* acc;
        const char* dacc;
        bool valid;
    } cases[] = {
        {"100", "100", "0", "0", true},   {"100", "99", "5", "5", false},
        {"-50", "-10", "5", "5", true},   {"100", "200", "-1", "5", false},
        {"100", "200", "5", "-1", false},
    };
    for (const char axis : {'x', 'y', 'z'}) {
        for (const auto& c : cases) {
            BrfRecord record = profile_fields();
            const std::string base = std::string("_bv.") + axis;
            set(record, base + ".min", "word", c.min);
            set(record, base + ".max", "word", c.max);
            set(record, base + ".acc", "word", c.acc);
            set(record, base + ".dacc", "word", c.dacc);
            EXPECT_EQ(error_of(read_stall_spin_crash_params(record)),
                      c.valid ? "<ok>" : "invalid PT velocity limits")
                << axis << " " << c.min << ".." << c.max << " " << c.acc << "/" << c.dacc;
        }
    }
}

TEST(FlightProfile, LoadedForwardSpeedLimit) {
    FlightProfile profile = *read_stall_spin_crash_params(profile_fields());
    profile.velocity[0] = AxisLimits{50, 900, 10, 20};

    EXPECT_EQ(error_of(loaded_forward_speed_limit(profile, 0)),
              "invalid loaded forward speed limit");
    EXPECT_EQ(error_of(loaded_forward_speed_limit(profile, 49)),
              "invalid loaded forward speed limit");

    const auto at_minimum = loaded_forward_speed_limit(profile, 50);
    ASSERT_TRUE(at_minimum.has_value());
    EXPECT_EQ((*at_minimum)[0], (AxisLimits{50, 50, 10, 20}));
    EXPECT_EQ((*at_minimum)[1], profile.velocity[1]);
    EXPECT_EQ((*at_minimum)[2], profile.velocity[2]);
    EXPECT_EQ((*loaded_forward_speed_limit(profile, 2000))[0].maximum, 2000);

    // A negative forward minimum still refuses limits below 1.
    profile.velocity[0].minimum = -100;
    EXPECT_EQ(error_of(loaded_forward_speed_limit(profile, -5)),
              "invalid loaded forward speed limit");
}

} // namespace
