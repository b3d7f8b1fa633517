// Flight diagnostic options: poses, loads, scripts and traces of the player's flight, the
// flight model and the native research flight.
#include "kerv_app/number_text.hpp"
#include "kerv_app/option_table.hpp"
#include "kerv_app/value_text.hpp"

#include <array>
#include <cmath>

namespace kerv_app::cli {

namespace {

constexpr std::array<std::string_view, 9> kCheats{
    "extra-g",        "no-g-effects", "no-spins",         "no-crashes",  "unlimited-fuel",
    "unlimited-ammo", "invulnerable", "realistic-damage", "easy-physics"};

constexpr std::array<std::string_view, 30> kManeuvers{"level",
                                                      "takeoff",
                                                      "takeoff-gear-early",
                                                      "takeoff-gear-airborne",
                                                      "pull",
                                                      "loop",
                                                      "roll",
                                                      "stall",
                                                      "spin",
                                                      "spin-recover",
                                                      "stall-recover",
                                                      "climb",
                                                      "dive",
                                                      "overspeed",
                                                      "rudder",
                                                      "nosewheel",
                                                      "gcurve",
                                                      "sprint",
                                                      "devices",
                                                      "autopilot",
                                                      "waypoint",
                                                      "eject",
                                                      "eject-low",
                                                      "land",
                                                      "land-gear-up",
                                                      "land-hard",
                                                      "land-off-runway",
                                                      "bank-left",
                                                      "bank-right",
                                                      "hover"};

constexpr std::string_view kFaultMessage =
    "--flight-fault needs TICK:INDEX with a system fault index 0..44";
constexpr std::string_view kStartMessage =
    "--flight-start needs X,Z,HEADING_DEGREES,AGL_FEET (feet from the map's south-west corner)";
constexpr std::string_view kPoseMessage =
    "--flight-devices requires G,F,B,H,AB in 0..1; --flight-controls requires pitch,roll,rudder "
    "in -1..1";

bool contains(std::span<const std::string_view> words, std::string_view word) {
    for (const std::string_view known : words) {
        if (known == word)
            return true;
    }
    return false;
}

// A finite fraction 0..1; `missing` and `range` are the option's messages.
OptionSpec fraction_option(std::string_view name, std::string missing, std::string range,
                           std::optional<double> FlightOptions::*field) {
    return value_option(
        name, std::move(missing),
        [range, field](Options& o, std::string v, std::string_view typed) -> ParseResult {
            auto f = read_f64(v);
            if (!f)
                return fail(number_error(typed, f.error()));
            if (!std::isfinite(*f) || *f < 0.0 || *f > 1.0)
                return fail(range);
            o.flight.*field = *f;
            return {};
        });
}

// --flight-devices (five fractions 0..1) and --flight-controls (three deflections -1..1).
ParseResult read_pose(Options& o, const std::string& v, std::string_view typed) {
    const bool devices = typed == "--flight-devices";
    std::vector<double> values;
    for (const std::string_view raw : split_all(v, ',')) {
        const std::string_view item = trim_space(raw);
        auto f = read_f64(item);
        if (!f)
            return fail(std::string(typed) + " needs a number, not '" + std::string(item) + "'");
        values.push_back(*f);
    }
    const double low = devices ? 0.0 : -1.0;
    if (values.size() != (devices ? 5u : 3u))
        return fail(std::string(kPoseMessage));
    for (const double value : values) {
        if (!std::isfinite(value) || value < low || value > 1.0)
            return fail(std::string(kPoseMessage));
    }
    (devices ? o.flight.flight_devices : o.flight.flight_controls) = std::move(values);
    return {};
}

} // namespace

std::vector<OptionSpec> flight_options() {
    return {
        value_option("--flight-fault", std::string(kFaultMessage),
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         const std::size_t colon = v.find(':');
                         if (colon == std::string::npos ||
                             o.flight.flight_faults.size() >= kMaxFlightFaults)
                             return fail(std::string(kFaultMessage));
                         const auto tick = read_u64(std::string_view(v).substr(0, colon));
                         const auto index = read_u64(std::string_view(v).substr(colon + 1));
                         if (!tick || !index || *index > 44)
                             return fail(std::string(kFaultMessage));
                         o.flight.flight_faults.emplace_back(*tick, *index);
                         return {};
                     }),
        value_option(
            "--flight-start", std::string(kStartMessage),
            [](Options& o, std::string v, std::string_view) -> ParseResult {
                const auto pieces = split_all(v, ',');
                if (pieces.size() != 4)
                    return fail(std::string(kStartMessage));
                std::array<double, 4> values{};
                for (std::size_t i = 0; i < 4; ++i) {
                    auto f = read_f64(pieces[i]);
                    if (!f || !std::isfinite(*f))
                        return fail(std::string(kStartMessage));
                    values[i] = *f;
                }
                if (values[3] < 10.0 || values[3] > 90000.0)
                    return fail(std::string(kStartMessage));
                o.flight.flight_start = FlightStart{values[0], values[1], values[2], values[3]};
                return {};
            }),
        value_option("--flight-fuel", "--flight-fuel needs internal fuel in pounds",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto f = read_f64(v);
                         if (!f)
                             return fail(std::string(f.error()));
                         if (!std::isfinite(*f) || *f < 0.0 || *f > 100000.0)
                             return fail("--flight-fuel needs 0..100000 pounds");
                         o.flight.flight_fuel_lbs = *f;
                         return {};
                     }),
        value_option("--flight-cheat",
                     "--flight-cheat needs extra-g, no-g-effects, no-spins, no-crashes, "
                     "unlimited-fuel, unlimited-ammo, easy-physics, invulnerable or "
                     "realistic-damage",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (!contains(kCheats, v))
                             return fail("--flight-cheat needs extra-g, no-g-effects, no-spins, "
                                         "no-crashes, unlimited-fuel, unlimited-ammo, "
                                         "easy-physics, invulnerable or realistic-damage");
                         o.flight.flight_cheats.push_back(std::move(v));
                         return {};
                     }),
        value_option("--flight-trace", "--flight-trace needs a tick count",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(std::string(n.error()));
                         o.flight.flight_trace_ticks = *n;
                         return {};
                     }),
        fraction_option("--flight-bay", "missing bay fraction", "--flight-bay requires 0..1",
                        &FlightOptions::flight_bay),
        value_option("--flight-devices", "animation preview needs comma-separated values",
                     [](Options& o, std::string v, std::string_view typed) {
                         return read_pose(o, v, typed);
                     }),
        value_option("--flight-controls", "animation preview needs comma-separated values",
                     [](Options& o, std::string v, std::string_view typed) {
                         return read_pose(o, v, typed);
                     }),
        fraction_option("--flight-throttle", "missing flight throttle",
                        "--flight-throttle requires 0..1", &FlightOptions::flight_throttle),
        value_option("--flight-probe-ticks", "--flight-probe-ticks needs a tick count",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(number_error(typed, n.error()));
                         if (*n > 7200)
                             return fail("rendered flight probe limited to one minute");
                         o.flight.flight_probe_ticks = *n;
                         return {};
                     }),
        value_option("--headless-flight", "--headless-flight needs tick count",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(number_error(typed, n.error()));
                         o.flight.headless_flight_ticks = *n;
                         return {};
                     }),
        value_option("--maneuver",
                     "--maneuver needs level, takeoff, pull, loop, roll, stall, spin, "
                     "bank-left, bank-right or hover",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (!contains(kManeuvers, v) && !v.starts_with("settle:"))
                             return fail("unsupported maneuver");
                         o.flight.maneuver = std::move(v);
                         return {};
                     }),
        switch_option("--retail-stall-speeds",
                      [](Options& o) { o.flight.retail_stall_speeds = true; }),
        switch_option("--legacy-flight",
                      [](Options& o) { o.flight.flight_model_choice = FlightModelChoice::Legacy; }),
        switch_option(
            "--researched-flight",
            [](Options& o) { o.flight.flight_model_choice = FlightModelChoice::Researched; }),
        switch_option("--native-flight-report",
                      [](Options& o) { o.flight.native_flight_report = true; }),
        text_option("--native-flight-tables",
                    "--native-flight-tables needs a directory containing sine-q15.bin and "
                    "atan-pa.bin",
                    [](Options& o, std::string v) { o.flight.native_tables_dir = Path(v); }),
        text_option("--native-flight-trig",
                    "--native-flight-trig needs extracted sine-q15.bin path",
                    [](Options& o, std::string v) {
                        o.flight.native_trig_path = Path(v);
                        o.flight.native_flight_report = true;
                    }),
    };
}

} // namespace kerv_app::cli
