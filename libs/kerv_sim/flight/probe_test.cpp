#include "kerv_sim/flight/probe.hpp"
#include "kerv_sim/flight/support.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"
#include "kerv_test_support/native_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace kerv_sim::flight::probe {
namespace {

namespace fm = kerv_formats::flight_model;

kerv_formats::aircraft::AircraftRecord f18_record() {
    return test::aircraft_record(kerv_formats::aircraft::AircraftId::F18, "F/A-18D", "F18.SH");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(NativeForceProbe, PrintsTheHeaderFivePitchLinesAndFourForceLines) {
    std::ostringstream out;
    ASSERT_TRUE(native_force_probe_from_bytes(f18_record(),
                                              kerv_test_support::native_sine_table_bytes(), out)
                    .has_value());
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "native_rotation_v1 table=caller_supplied_data "
                        "provenance=see_extractor_manifest complete_model=false");
    const char* pitch_heads[] = {"pitch_deg=0 pa=0 ", "pitch_deg=45 pa=8193 ",
                                 "pitch_deg=80 pa=14566 ", "pitch_deg=90 pa=16387 ",
                                 "pitch_deg=-90 pa=49150 "};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[1 + i].rfind(pitch_heads[i], 0), 0u) << lines[1 + i];
    const char* banks[] = {"-45", "0", "45", "180"};
    for (int i = 0; i < 4; ++i) {
        const std::string& line = lines[6 + i];
        EXPECT_EQ(line.rfind(std::string("force_probe_bank=") + banks[i] +
                                 " supplied_weight=30000 gravity=[",
                             0),
                  0u)
            << line;
        EXPECT_NE(line.find(" lift=7680000 "), std::string::npos) << line;
        // The pitch is 0 throughout: the forward component is the first gravity component.
        const auto first = line.substr(line.find('[') + 1, line.find(',') - line.find('[') - 1);
        EXPECT_NE(line.find(" forward=" + first + " "), std::string::npos) << line;
    }
    // The whole output for the synthetic table, as a regression record.
    EXPECT_EQ(out.str(),
              "native_rotation_v1 table=caller_supplied_data provenance=see_extractor_manifest "
              "complete_model=false\n"
              "pitch_deg=0 pa=0 trig=SinCos { sin: 0, cos: 32767 } rates_f8=[0, 904, 905]\n"
              "pitch_deg=45 pa=8193 trig=SinCos { sin: 23172, cos: 23167 } "
              "rates_f8=[905, 904, 1280]\n"
              "pitch_deg=80 pa=14566 trig=SinCos { sin: 32269, cos: 5682 } "
              "rates_f8=[5123, 904, 5203]\n"
              "pitch_deg=90 pa=16387 trig=SinCos { sin: 32766, cos: -10 } "
              "rates_f8=[5123, 904, 5203]\n"
              "pitch_deg=-90 pa=49150 trig=SinCos { sin: -32767, cos: -7 } "
              "rates_f8=[-5124, 904, 5203]\n"
              "force_probe_bank=-45 supplied_weight=30000 gravity=[0, 5431103, 5429931] "
              "lift=7680000 forward=0 side=5431103 down=-2250069\n"
              "force_probe_bank=0 supplied_weight=30000 gravity=[0, 0, 7680000] lift=7680000 "
              "forward=0 side=0 down=0\n"
              "force_probe_bank=45 supplied_weight=30000 gravity=[0, -5430634, 5430634] "
              "lift=7680000 forward=0 side=-5430634 down=-2249366\n"
              "force_probe_bank=180 supplied_weight=30000 gravity=[0, 3515, -7680000] "
              "lift=7680000 forward=0 side=3515 down=-15360000\n");
}

TEST(NativeForceProbe, BanksTurnIntoTheirNegatedBinaryAngles) {
    // The probe banks by -b: -45, 0, 45 and 180 degrees become these angle units, and each force
    // line's gravity is the one their table sine and cosine give.
    const auto tables = kerv_test_support::native_test_tables();
    std::ostringstream out;
    ASSERT_TRUE(native_force_probe(f18_record(), tables.sine, out).has_value());
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 10u);
    const struct {
        std::int32_t bank;
        std::uint16_t units;
    } cases[] = {{-45, 8193}, {0, 0}, {45, 57344}, {180, 32763}};
    const fm::SinCos level = fm::native_sin_cos(tables.sine, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(fm::native_angle_units(-c.bank * 256), c.units) << c.bank;
        const fm::SinCos trig = fm::native_sin_cos(tables.sine, c.units);
        const auto gravity =
            fm::native_weight_components(30000, level.sin, level.cos, trig.sin, trig.cos);
        ASSERT_TRUE(gravity.has_value());
        const std::string list = "gravity=[" + std::to_string((*gravity)[0]) + ", " +
                                 std::to_string((*gravity)[1]) + ", " +
                                 std::to_string((*gravity)[2]) + "]";
        EXPECT_NE(lines[6 + i].find(list), std::string::npos) << lines[6 + i];
    }
}

TEST(NativeForceProbe, FlapsLiftErrorsComeAfterThePitchLines) {
    auto missing = f18_record();
    missing.flight_fields.fields.erase("flapsLift");
    missing.object_fields.fields.erase("flapsLift");
    std::ostringstream out;
    const auto tables = kerv_test_support::native_test_tables();
    auto result = native_force_probe(missing, tables.sine, out);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "missing flapsLift");
    EXPECT_EQ(lines_of(out.str()).size(), 6u);

    // A word field cannot hold 40000; a hand-built dword statement can.
    auto wide = f18_record();
    wide.flight_fields.fields["flapsLift"] =
        kerv_formats::brf::BrfStatement{"dword", "40000", false};
    std::ostringstream wide_out;
    result = native_force_probe(wide, tables.sine, wide_out);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "flapsLift outside -32768..32767");
    EXPECT_EQ(lines_of(wide_out.str()).size(), 6u);
}

TEST(NativeForceProbe, AShortTableIsRefusedBeforeAnyLine) {
    auto bytes = kerv_test_support::native_sine_table_bytes();
    bytes.pop_back();
    std::ostringstream out;
    const auto result = native_force_probe_from_bytes(f18_record(), bytes, out);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "native sine table must be 321 little-endian words");
    EXPECT_TRUE(out.str().empty());
}

} // namespace
} // namespace kerv_sim::flight::probe

namespace kerv_sim::flight::support {
namespace {

TEST(NativeConversions, RadiansBecomeFixed8Degrees) {
    EXPECT_EQ(radians_to_native_fixed8(std::numbers::pi).value(), 180 * 256);
    EXPECT_EQ(radians_to_native_fixed8(-std::numbers::pi / 2).value(), -90 * 256);
    for (const double bad : {std::nan(""), 1.0e9, -std::numeric_limits<double>::infinity()}) {
        const auto result = radians_to_native_fixed8(bad);
        ASSERT_FALSE(result.has_value()) << bad;
        EXPECT_EQ(result.error().message, "native fixed8 input outside range");
    }
}

TEST(NativeConversions, TablesAreCheckedSineFirst) {
    const auto sine = kerv_test_support::native_sine_table_bytes();
    const auto atan = kerv_test_support::native_atan_table_bytes();
    const auto both = native_tables_from_bytes(sine, atan);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(*both, kerv_test_support::native_test_tables());

    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(native_tables_from_bytes(empty, empty).error().message,
              "native sine table must be 321 little-endian words");
    EXPECT_EQ(native_tables_from_bytes(sine, empty).error().message,
              "native atan table must be 514 words");
}

} // namespace
} // namespace kerv_sim::flight::support
