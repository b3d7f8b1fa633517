#include "kerv_sim/flight.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_test_support/brf_records.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::flight;
using kerv_formats::ErrorKind;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::EnvelopePoint;
using kerv_test_support::BrfRecordText;
using kerv_test_support::EnvelopeRowText;

BrfRecordText fixture() {
    BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    const struct {
        const char* name;
        std::int64_t value;
    } words[] = {
        {"gpullAOA", 10},
        {"lowAOASpeed", 120},
        {"lowAOAPitch", 7},
        {"structure[0]", 700},
        {"structure[1]", 900},
        {"fuelConsumption", 10},
        {"aftFuelConsumption", 40},
        {"stallWarningDelay", 512},
        {"stallDelay", 768},
        {"stallSeverity", 300},
        {"stallPitchDown", 20},
        {"spinEntry", 0},
        {"spinExit", 50},
        {"spinYawLow", 10},
        {"spinYawHigh", 30},
        {"spinAOALow", 40},
        {"spinAOAHigh", 60},
        {"spinBankLow", 5},
        {"spinBankHigh", 15},
        {"crashSpeedForward", 15},
        {"crashSpeedSide", 10},
        {"crashSpeedVertical", 20},
        {"crashPitch", 12},
        {"crashRoll", 30},
        {"rudderDrag", 1},
        {"flapsDrag", 2},
        {"gearDrag", 3},
        {"airBrakesDrag", 4},
        {"bayDrag", 5},
        {"wheelBrakesDrag", 6},
        {"_bv.x.min", 0},
        {"_bv.x.max", 1200},
        {"_bv.x.acc", 40},
        {"_bv.x.dacc", 30},
        {"_bv.y.min", -100},
        {"_bv.y.max", 100},
        {"_bv.y.acc", 20},
        {"_bv.y.dacc", 20},
        {"_bv.z.min", -200},
        {"_bv.z.max", 200},
        {"_bv.z.acc", 50},
        {"_bv.z.dacc", 50},
        {"flags", 1024},
    };
    for (const auto& w : words)
        text.set("flight", w.name, w.value);
    const std::vector<EnvelopeRowText> rows = {
        {0, {{120, 0}, {300, 30000}, {700, 0}}},
        {1, {{150, 0}, {250, 40000}, {500, 45000}, {900, 30000}, {800, 0}}},
        {2, {{200, 0}, {400, 30000}, {750, 0}}},
    };
    kerv_test_support::pt_set_envelopes(text, rows);
    return text;
}

AircraftRecord read(const BrfRecordText& text) {
    const auto bytes = text.bytes();
    auto record = kerv_formats::aircraft::read_pt_aircraft(bytes);
    if (!record)
        throw std::logic_error("fixture does not read: " + record.error().message);
    return std::move(*record);
}

struct Outcome {
    std::vector<std::string> lines;
    std::optional<kerv_formats::FormatError> error;
};

Outcome run_report(const AircraftRecord& record) {
    std::ostringstream out;
    const auto result = native_flight_report(record, out);
    Outcome r;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        r.lines.push_back(line);
    EXPECT_TRUE(out.str().empty() || out.str().back() == '\n');
    if (!result)
        r.error = result.error();
    return r;
}

// Every value below was worked out by hand from the fixture's record.
const std::vector<std::string>& expected_report() {
    static const std::vector<std::string> lines = {
        "native_helpers_v2 aircraft=Test method=static_translation complete_model=false",
        "gpullAOA=10 lowAOASpeed=120 lowAOAPitch=7",
        // The offset heads for (g - 1) * 256 * 10 / 9 at 20 per step; 1422 / 256 = 5.5546875
        // rounds to even.
        "g=-3 pull_offset_after_1s_deg=-3.332031 turn_at_750fps_deg_s=-10.000000",
        "g=0 pull_offset_after_1s_deg=0.000000 turn_at_750fps_deg_s=0.000000",
        "g=1 pull_offset_after_1s_deg=0.000000 turn_at_750fps_deg_s=3.332031",
        "g=3 pull_offset_after_1s_deg=2.218750 turn_at_750fps_deg_s=10.000000",
        "g=6 pull_offset_after_1s_deg=5.554688 turn_at_750fps_deg_s=20.000000",
        "g=9 pull_offset_after_1s_deg=8.886719 turn_at_750fps_deg_s=30.000000",
        "altitude_ft=0 min_fps=150 max_fps=800 structure_fps=700 drag_percent_at_750fps=95",
        "altitude_ft=5000 min_fps=162 max_fps=817 structure_fps=727 drag_percent_at_750fps=93",
        "altitude_ft=20000 min_fps=200 max_fps=867 structure_fps=811 drag_percent_at_750fps=89",
        "altitude_ft=36000 min_fps=240 max_fps=740 structure_fps=900 drag_percent_at_750fps=101",
        "altitude_ft=50000 min_fps=500 max_fps=500 structure_fps=900 drag_percent_at_750fps=128",
        "throttle=0 fuel_rate_fixed8=0",
        "throttle=50 fuel_rate_fixed8=1280",
        "throttle=100 fuel_rate_fixed8=2560",
        "throttle=101 fuel_rate_fixed8=10240",
        "native_profile=FlightProfile { departure: DepartureProfile { warning_delay: 512, "
        "stall_delay: 768, severity: 300, pitch_down: 20, spin_entry: 0, spin_exit: 50, "
        "spin_yaw: WordPair { low: 10, high: 30 }, spin_aoa: WordPair { low: 40, high: 60 }, "
        "spin_bank: WordPair { low: 5, high: 15 } }, landing: LandingLimits { forward_fps: 15, "
        "side_fps: 10, descent_fps: 20, pitch_degrees: 12, roll_degrees: 30 }, drag: "
        "DragProfile { rudder: 1, flaps: 2, gear: 3, airbrake: 4, bay: 5, wheel: 6 }, velocity: "
        "[AxisLimits { minimum: 0, maximum: 1200, acceleration: 40, deceleration: 30 }, "
        "AxisLimits { minimum: -100, maximum: 100, acceleration: 20, deceleration: 20 }, "
        "AxisLimits { minimum: -200, maximum: 200, acceleration: 50, deceleration: 50 }], "
        "extended_warning: true }",
        "departure_condition_sample=0 mode=Warning elapsed=0 severity=0",
        "departure_condition_sample=1 mode=Warning elapsed=256 severity=75",
        "departure_condition_sample=2 mode=ExtendedWarning elapsed=0 severity=0",
        "departure_condition_sample=3 mode=ExtendedWarning elapsed=256 severity=75",
        "departure_condition_sample=4 mode=Stalled elapsed=0 severity=0",
        "spin_component_direction=-1 state=SpinState { intensity_f8: 6400, direction: -1, "
        "recovery_elapsed: 0, recovery_locked: false } motion=SpinMotion { body_rates_f8: [0, 0, "
        "0], movement_pitch_f8: -10240, movement_roll_f8: -3078, speed_f8: 102400, "
        "bank_offset_f8: 1792, aoa_offset_f8: 10240, slip_offset_f8: 0 }",
        "spin_component_direction=1 state=SpinState { intensity_f8: 6400, direction: 1, "
        "recovery_elapsed: 0, recovery_locked: false } motion=SpinMotion { body_rates_f8: [0, 0, "
        "0], movement_pitch_f8: -10240, movement_roll_f8: 3078, speed_f8: 102400, "
        "bank_offset_f8: -1792, aoa_offset_f8: 10240, slip_offset_f8: 0 }",
        "velocity_probe_forward_limit=817 source=reviewed_1G_envelope_update_at_5000ft",
        "velocity_component_ground=false result=Velocity { forward: 25604, side: 1275, down: 0 }",
        "velocity_component_ground=true result=Velocity { forward: 25604, side: 1275, down: 0 }",
    };
    return lines;
}

std::vector<std::string> first_lines(std::size_t count) {
    const auto& all = expected_report();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

TEST(NativeFlightReport, PrintsEveryHelperResultForTheRecord) {
    const Outcome r = run_report(read(fixture()));
    EXPECT_FALSE(r.error.has_value()) << r.error->message;
    ASSERT_EQ(r.lines.size(), expected_report().size());
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        EXPECT_EQ(r.lines[i], expected_report()[i]) << "line " << i;
}

TEST(NativeFlightReport, WithoutAOneGEnvelopeStopsAfterThePullLines) {
    // The record reader insists on a range of load factors; the report is handed a record
    // whose 1 g envelope is gone.
    AircraftRecord record = read(fixture());
    std::erase_if(record.envelopes, [](const Envelope& e) { return e.g == 1; });
    ASSERT_EQ(record.envelopes.size(), 2u);
    const Outcome r = run_report(record);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->kind, ErrorKind::Other);
    EXPECT_EQ(r.error->message, "missing 1G envelope");
    EXPECT_EQ(r.lines, first_lines(8));
}

TEST(NativeFlightReport, EnvelopeFaultsEndTheReportWhereTheyAppear) {
    const struct {
        const char* what;
        std::vector<EnvelopePoint> points;
        ErrorKind kind;
        const char* message;
        std::size_t lines;
    } cases[] = {
        // The upper speed at sea level does not fit a word.
        {"overflow",
         {{150, 0}, {250, 40000}, {500, 45000}, {40000, 0}},
         ErrorKind::Other,
         "native upper speed overflow",
         8},
        // The high-speed side stops above sea level.
        {"intersection",
         {{150, 0}, {250, 40000}, {500, 45000}, {800, 3000}},
         ErrorKind::InvalidData,
         "no upper native envelope intersection",
         8},
        // An upper speed of 0 at 20000 ft reaches the speed bound, whose error passes up after
        // the sea-level and 5000 ft lines.
        {"bound",
         {{150, 0}, {250, 40000}, {500, 45000}, {0, 20000}, {800, 0}},
         ErrorKind::InvalidData,
         "native upper speed must be positive",
         10},
    };
    for (const auto& c : cases) {
        AircraftRecord record = read(fixture());
        for (Envelope& envelope : record.envelopes) {
            if (envelope.g == 1)
                envelope.points = c.points;
        }
        const Outcome r = run_report(record);
        ASSERT_TRUE(r.error.has_value()) << c.what;
        EXPECT_EQ(r.error->kind, c.kind) << c.what;
        EXPECT_EQ(r.error->message, c.message) << c.what;
        ASSERT_EQ(r.lines.size(), c.lines) << c.what;
        EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + 8), first_lines(8))
            << c.what;
    }
}

TEST(NativeFlightReport, FuelRatesScaleWithThrottleAndUseTheAfterburnerAbove100) {
    const struct {
        std::int64_t fuel;
        std::int64_t afterburner;
        std::array<const char*, 4> rates;
    } cases[] = {
        {10, 40, {"0", "1280", "2560", "10240"}},
        {-3, 40, {"0", "-384", "-768", "10240"}},
        {0, -7, {"0", "0", "0", "-1792"}},
        {7, 0, {"0", "896", "1792", "0"}}, // 7 * 50 * 256 / 100 = 896
        {-1, 1, {"0", "-128", "-256", "256"}},
        {1, 1, {"0", "128", "256", "256"}},
        {3, 1, {"0", "384", "768", "256"}},
    };
    const int throttles[] = {0, 50, 100, 101};
    for (const auto& c : cases) {
        BrfRecordText text = fixture();
        text.set("flight", "fuelConsumption", c.fuel);
        text.set("flight", "aftFuelConsumption", c.afterburner);
        const Outcome r = run_report(read(text));
        ASSERT_FALSE(r.error.has_value()) << r.error->message;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.lines[13 + static_cast<std::size_t>(i)],
                      "throttle=" + std::to_string(throttles[i]) +
                          " fuel_rate_fixed8=" + c.rates[static_cast<std::size_t>(i)])
                << c.fuel << " " << c.afterburner;
        }
    }
}

TEST(NativeFlightReport, FieldErrorsEndTheReportAtTheirStep) {
    const struct {
        const char* field;
        std::size_t lines;
        ErrorKind kind;
        const char* message;
    } cases[] = {
        {"gpullAOA", 0, ErrorKind::Other, "missing PT gpullAOA"},
        {"lowAOAPitch", 1, ErrorKind::Other, "missing PT lowAOAPitch"},
        {"structure[1]", 8, ErrorKind::Other, "missing PT structure[1]"},
        {"aftFuelConsumption", 13, ErrorKind::Other, "missing PT aftFuelConsumption"},
        // The profile reader names its own missing fields.
        {"spinBankHigh", 17, ErrorKind::InvalidData, "missing flight field spinBankHigh"},
    };
    for (const auto& c : cases) {
        AircraftRecord record = read(fixture());
        ASSERT_EQ(record.flight_fields.fields.erase(c.field), 1u) << c.field;
        const Outcome r = run_report(record);
        ASSERT_TRUE(r.error.has_value()) << c.field;
        EXPECT_EQ(r.error->kind, c.kind) << c.field;
        EXPECT_EQ(r.error->message, c.message) << c.field;
        EXPECT_EQ(r.lines, first_lines(c.lines)) << c.field;
    }
}

TEST(NativeFlightReport, LaterHelperErrorsPassUp) {
    // A forward minimum above the 5000 ft upper speed refuses the loaded limit after the spin
    // lines; crossed side limits stop the profile line itself.
    {
        BrfRecordText text = fixture();
        text.set("flight", "_bv.x.min", 900);
        const Outcome r = run_report(read(text));
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->kind, ErrorKind::InvalidData);
        EXPECT_EQ(r.error->message, "invalid loaded forward speed limit");
        EXPECT_EQ(r.lines.size(), 25u);
    }
    {
        BrfRecordText text = fixture();
        text.set("flight", "_bv.y.max", -101);
        const Outcome r = run_report(read(text));
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->message, "invalid PT velocity limits");
        EXPECT_EQ(r.lines, first_lines(17));
    }
}

TEST(FlightWord, ReadsAWordAndNamesTheFieldInItsErrors) {
    kerv_formats::brf::BrfRecord fields;
    fields.fields["a"] = {"word", "-32768", false};
    fields.fields["b"] = {"dword", "32767", false};
    fields.fields["c"] = {"dword", "32768", false};
    fields.fields["d"] = {"dword", "-32769", false};
    fields.fields["e"] = {"byte", "200", false};
    fields.fields["f"] = {"word", "zz", false};

    EXPECT_EQ(flight_word(fields, "a"), -32768);
    EXPECT_EQ(flight_word(fields, "b"), 32767);
    EXPECT_EQ(flight_word(fields, "e"), 200); // any numeric type that fits

    const struct {
        const char* name;
        ErrorKind kind;
        const char* message;
    } failures[] = {
        {"c", ErrorKind::Other, "invalid word c"},
        {"d", ErrorKind::Other, "invalid word d"},
        {"g", ErrorKind::Other, "missing PT g"},
    };
    for (const auto& f : failures) {
        const auto word = flight_word(fields, f.name);
        ASSERT_FALSE(word.has_value()) << f.name;
        EXPECT_EQ(word.error().kind, f.kind) << f.name;
        EXPECT_EQ(word.error().message, f.message) << f.name;
    }
    const auto unreadable = flight_word(fields, "f");
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error().kind, ErrorKind::InvalidData);
}

} // namespace
