// Options of the recording tools, the input options and device tools, the weapon and sensor
// options and the validation commands.
#include "kerv_app/number_text.hpp"
#include "kerv_app/option_table.hpp"
#include "kerv_app/value_text.hpp"

#include "kerv_import/settings.hpp"

#include <array>
#include <cmath>

namespace kerv_app::cli {

namespace {

using RecordingPath = std::optional<Path> RecordingOptions::*;

OptionSpec recording_path(std::string_view name, std::string missing, RecordingPath field) {
    return text_option(name, std::move(missing),
                       [field](Options& o, std::string v) { o.recordings.*field = Path(v); });
}

// Seconds of mission time: trimmed, finite and not negative.
OptionSpec mission_seconds(std::string_view name, std::optional<double> RecordingOptions::*field) {
    const std::string typed(name);
    return value_option(name, typed + " needs seconds of mission time",
                        [typed, field](Options& o, std::string v, std::string_view) -> ParseResult {
                            auto f = parse_f64_text(typed, v);
                            if (!f)
                                return fail(f.error());
                            if (!std::isfinite(*f) || *f < 0.0)
                                return fail(typed + " needs seconds of mission time, 0 or more");
                            o.recordings.*field = *f;
                            return {};
                        });
}

DeviceToolRequest& device_tool(Options& o) {
    if (!o.input.device_tool)
        o.input.device_tool.emplace();
    return *o.input.device_tool;
}

constexpr std::array<std::string_view, 4> kGunsightProbes{"pin-orbit", "fire-no-target",
                                                          "track-out-of-arc", "splash-105"};
constexpr std::array<double, 6> kScopeRanges{5, 10, 25, 50, 100, 150};

using ValidationFlag = bool ValidationOptions::*;

} // namespace

std::vector<OptionSpec> recording_options() {
    return {
        recording_path("--recording-info", "--recording-info needs a recording",
                       &RecordingOptions::recording_info),
        recording_path("--recording-log", "--recording-log needs a recording",
                       &RecordingOptions::recording_log),
        recording_path("--recording-acmi", "--recording-acmi needs a recording",
                       &RecordingOptions::recording_acmi),
        {"--recording-diff",
         [](ArgumentCursor& cursor, Options& o, std::string_view) -> ParseResult {
             auto a = cursor.take();
             if (!a)
                 return fail("--recording-diff needs two recordings");
             auto b = cursor.take();
             if (!b)
                 return fail("--recording-diff needs two recordings");
             o.recordings.recording_diff = std::pair{Path(*a), Path(*b)};
             return {};
         }},
        recording_path("--convert-capture", "--convert-capture needs a capture",
                       &RecordingOptions::capture_to_convert),
        recording_path("--out", "--out needs a path", &RecordingOptions::export_out),
        mission_seconds("--from", &RecordingOptions::export_from_s),
        mission_seconds("--to", &RecordingOptions::export_to_s),
        value_option("--ids", "--ids needs aircraft ids such as 0,7",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         std::vector<std::uint32_t> ids;
                         for (const std::string_view item : split_all(v, ',')) {
                             auto id = parse_u32_text("--ids", item);
                             if (!id)
                                 return fail(id.error());
                             ids.push_back(*id);
                         }
                         o.recordings.export_ids = std::move(ids);
                         return {};
                     }),
        value_option("--rate", "--rate needs samples per second",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto f = parse_f64_text("--rate", v);
                         if (!f)
                             return fail(f.error());
                         if (!(*f > 0.0 && *f <= 120.0))
                             return fail("--rate needs samples per second above 0 and at most 120");
                         o.recordings.export_rate_hz = *f;
                         return {};
                     }),
        switch_option("--guns", [](Options& o) { o.recordings.export_guns = true; }),
    };
}

std::vector<OptionSpec> input_options() {
    return {
        text_option("--record-input", "--record-input needs a new path",
                    [](Options& o, std::string v) { o.input.record_input = Path(v); }),
        text_option("--replay-input", "--replay-input needs a tape path",
                    [](Options& o, std::string v) { o.input.replay_input = Path(v); }),
        text_option("--input-profile", "--input-profile needs a path",
                    [](Options& o, std::string v) { o.input.input_profile = Path(v); }),
        value_option("--input-script", "--input-script needs a script file",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         // Through the settings reader: a script is a small text file, and a
                         // larger one is refused instead of read whole.
                         auto text = kerv_import::load_settings(Path(v));
                         if (!text)
                             return fail(v + ": " + text.error().text());
                         o.input.input_script = std::move(*text);
                         o.input.input_script_path = Path(v);
                         return {};
                     }),
        switch_option("--list-inputs", [](Options& o) { device_tool(o).monitor_seconds = 2; }),
        value_option("--monitor-inputs", "--monitor-inputs needs seconds",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = parse_u64_text("--monitor-inputs", v);
                         if (!n)
                             return fail(n.error());
                         device_tool(o).monitor_seconds = *n;
                         return {};
                     }),
        text_option("--test-rumble", "--test-rumble needs a device id or only",
                    [](Options& o, std::string v) { device_tool(o).rumble_device = std::move(v); }),
        text_option("--write-input-profile", "--write-input-profile needs a new path",
                    [](Options& o, std::string v) { device_tool(o).new_profile_path = Path(v); }),
        switch_option("--no-controllers", [](Options& o) { o.input.controllers_enabled = false; }),
    };
}

std::vector<OptionSpec> weapon_options() {
    return {
        text_option("--record-combat", "--record-combat requires a new path",
                    [](Options& o, std::string v) {
                        o.weapons.record_combat = Path(v);
                        o.modes.live_fire = true;
                        o.modes.launch_mode = LaunchMode::FreeFlight;
                    }),
        text_option("--replay-combat", "--replay-combat requires a path",
                    [](Options& o, std::string v) { o.weapons.replay_combat = Path(v); }),
        switch_option("--combat-smoke", [](Options& o) { o.weapons.combat_smoke = true; }),
        value_option("--combat-probe-ticks", "--combat-probe-ticks requires 1..7200",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(number_error(typed, n.error()));
                         if (*n < 1 || *n > 7200)
                             return fail("combat probe tick limit exceeded");
                         o.weapons.combat_probe_ticks = *n;
                         o.modes.live_fire = true;
                         o.modes.launch_mode = LaunchMode::FreeFlight;
                         return {};
                     }),
        value_option("--gunsight-probe", "--gunsight-probe needs a probe name",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         for (std::size_t i = 0; i < kGunsightProbes.size(); ++i) {
                             if (v == kGunsightProbes[i]) {
                                 o.weapons.gunsight_probe = static_cast<GunsightProbe>(i);
                                 return {};
                             }
                         }
                         return fail("--gunsight-probe needs one of pin-orbit, fire-no-target, "
                                     "track-out-of-arc, splash-105");
                     }),
        text_option("--gunsight-dump", "--gunsight-dump needs a CSV path",
                    [](Options& o, std::string v) { o.weapons.gunsight_dump = Path(v); }),
        value_option("--loadout", "--loadout needs none or guns",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v != "none" && v != "guns")
                             return fail("--loadout needs none (every store off) or guns "
                                         "(everything but the gun off)");
                         o.weapons.loadout = std::move(v);
                         return {};
                     }),
        value_option("--weapon-slot", "--weapon-slot requires a 1-based PT weapon slot",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(number_error(typed, n.error()));
                         o.weapons.weapon_slot = *n;
                         return {};
                     }),
        switch_option("--missile-sag",
                      [](Options& o) {
                          o.weapons.missile_sag = true;
                          o.weapons.missile_acceptance = true;
                      }),
        switch_option("--missile-acceptance",
                      [](Options& o) { o.weapons.missile_acceptance = true; }),
        switch_option(
            "--compatibility-weapons",
            [](Options& o) {
                o.ai.combat_setup.push_back({combat::CombatKind::CompatibilityWeapons, 0});
            }),
        switch_option("--sensor-summary", [](Options& o) { o.weapons.sensor_summary = true; }),
        value_option("--sensor-channel", "--sensor-channel needs radar or ir",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v == "radar")
                             o.weapons.sensor_channel = SensorChannel::Radar;
                         else if (v == "ir")
                             o.weapons.sensor_channel = SensorChannel::Infrared;
                         else
                             return fail("--sensor-channel needs radar or ir");
                         return {};
                     }),
        value_option("--scope-range",
                     "--scope-range needs a recovered scope setting in nautical "
                     "miles",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto f = read_f64(v);
                         if (!f)
                             return fail(number_error(typed, f.error()));
                         for (std::size_t i = 0; i < kScopeRanges.size(); ++i) {
                             if (*f == kScopeRanges[i]) {
                                 o.weapons.scope_range = static_cast<std::uint8_t>(i);
                                 return {};
                             }
                         }
                         return fail("--scope-range needs 5, 10, 25, 50, 100 or 150");
                     }),
        switch_option("--scope-history", [](Options& o) { o.weapons.scope_history = true; }),
    };
}

std::vector<OptionSpec> validation_options() {
    std::vector<OptionSpec> table{
        text_option(
            "--validate-wing-loadout", "--validate-wing-loadout needs an output directory",
            [](Options& o, std::string v) { o.validation.validate_wing_loadout = Path(v); }),
    };
    const std::pair<std::string_view, ValidationFlag> flags[] = {
        {"--validate-ordnance", &ValidationOptions::validate_ordnance},
        {"--validate-tanks", &ValidationOptions::validate_tanks},
        {"--validate-text", &ValidationOptions::validate_text},
        {"--airport-allegiance", &ValidationOptions::airport_allegiance},
        {"--validate-ils", &ValidationOptions::validate_ils},
        {"--validate-maps", &ValidationOptions::validate_maps},
        {"--validate-creator", &ValidationOptions::validate_creator},
        {"--validate-weather", &ValidationOptions::validate_weather},
    };
    for (const auto& [name, flag] : flags)
        table.push_back(switch_option(name, [flag](Options& o) { o.validation.*flag = true; }));
    return table;
}

} // namespace kerv_app::cli
