// Options of captures, snapshots, previews and the first presentation of a flight, and of the
// replay viewer.
#include "kerv_app/number_text.hpp"
#include "kerv_app/option_table.hpp"
#include "kerv_app/preview_modes.hpp"
#include "kerv_app/value_text.hpp"

#include <cmath>

namespace kerv_app::cli {

namespace {

// Total dummy fixtures a flight may hold, over every --dummy-aircraft.
constexpr std::uint64_t kMaxDummyFixtures = 64;

void free_flight(Options& o) {
    o.modes.launch_mode = LaunchMode::FreeFlight;
}

// Exactly three decimals separated by commas; the parse error alone for a bad piece.
std::expected<std::optional<std::array<double, 3>>, std::string>
three_decimals(std::string_view v) {
    const auto pieces = split_all(v, ',');
    std::vector<double> values;
    for (const std::string_view piece : pieces) {
        auto number = read_f64(piece);
        if (!number)
            return std::unexpected(std::string(number.error()));
        values.push_back(*number);
    }
    if (values.size() != 3)
        return std::optional<std::array<double, 3>>{};
    for (const double value : values) {
        if (!std::isfinite(value))
            return std::optional<std::array<double, 3>>{};
    }
    return std::optional<std::array<double, 3>>{{values[0], values[1], values[2]}};
}

constexpr const char* kSectionMessage =
    "--damage-preview-section needs nose|cockpit|core|left-wing|right-wing|tail";
constexpr std::string_view kSightMessage =
    "--sight-preview needs heading,elevation,ticks (degrees from the AC-130's nose, 0..7200 "
    "ticks)";
constexpr std::string_view kGunsightModes =
    "free, pinned, tracked, outside, range, close, mask, nolos, empty, returning, gimbal "
    "(gimbal-text, gimbal-bitmap force an eye icon), zoom1 to zoom6, bloomN (the tracked page N "
    "ticks after a 105 mm shot, N from 0 to 40)";
constexpr std::string_view kTargetingModes =
    "lase, lase-off, lase-mask, lase-mask-range, lase-mask-terrain, lase-pin, ready, slew, limit, "
    "tti, impact, buddy, both, buddy-nosight, flir, flir-tracked, seeker, seeker-gbu, "
    "seeker-centre, seeker-static, seeker-ttg:AGM:2:490";

// Tick counts 1..7200, `message` when missing or out of range.
OptionSpec ticks_option(std::string_view name, std::string message,
                        std::function<void(Options&, std::uint64_t)> store) {
    return value_option(
        name, message,
        [message, store](Options& o, std::string v, std::string_view typed) -> ParseResult {
            auto n = read_u64(v);
            if (!n)
                return fail(number_error(typed, n.error()));
            if (*n < 1 || *n > 7200)
                return fail(message);
            store(o, *n);
            return {};
        });
}

} // namespace

std::vector<OptionSpec> capture_options() {
    return {
        text_option("--snapshot", "--snapshot needs a .ppm output path",
                    [](Options& o, std::string v) { o.captures.snapshot = Path(v); }),
        text_option("--snapshot-state", "--snapshot-state needs a state name",
                    [](Options& o, std::string v) { o.captures.snapshot_state = std::move(v); }),
        text_option("--capture-flight", "--capture-flight needs a PPM path",
                    [](Options& o, std::string v) {
                        o.captures.scene_capture = Path(v);
                        o.captures.scene_capture_requested = true;
                        o.captures.capture_run = true;
                        free_flight(o);
                    }),
        text_option("--capture-terrain", "--capture-terrain needs a .ppm path",
                    [](Options& o, std::string v) {
                        o.captures.scene_capture = Path(v);
                        o.captures.scene_capture_requested = true;
                        o.captures.capture_run = true;
                        o.modes.launch_mode = LaunchMode::Viewer;
                    }),
        text_option("--hud-snapshot", "--hud-snapshot needs output path",
                    [](Options& o, std::string v) { o.captures.hud_snapshot = Path(v); }),
        text_option(
            "--hud-snapshot-state", "--hud-snapshot-state needs forward, hover, converting or low",
            [](Options& o, std::string v) { o.captures.hud_snapshot_state = std::move(v); }),
        text_option("--panel-snapshot", "--panel-snapshot needs output path",
                    [](Options& o, std::string v) { o.captures.panel_snapshot = Path(v); }),
        value_option("--window-layout-preview", "--window-layout-preview needs a mode",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v != "before" && v != "launch" && v != "free" && v != "landed")
                             return fail("--window-layout-preview modes: before, launch, free, "
                                         "landed");
                         o.captures.window_layout_state = std::move(v);
                         return {};
                     }),
        value_option(
            "--target-cam-preview", "--target-cam-preview needs a mode",
            [](Options& o, std::string v, std::string_view) -> ParseResult {
                if (!cockpit::is_gunsight_preview_mode(v) && !cockpit::is_targeting_preview_mode(v))
                    return fail("--target-cam-preview modes: " + std::string(kGunsightModes) +
                                ". Targeting page: " + std::string(kTargetingModes));
                o.captures.target_cam_preview = std::move(v);
                return {};
            }),
        value_option("--systems-preview",
                     "--systems-preview needs comma-separated damage indices 1..35",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         std::vector<std::uint64_t> faults;
                         for (const std::string_view piece : split_all(v, ',')) {
                             auto n = read_u64(piece);
                             if (!n)
                                 return fail(std::string(n.error()));
                             if (*n < 1 || *n > 35)
                                 return fail("--systems-preview indices must be 1..35");
                             faults.push_back(*n);
                         }
                         o.captures.systems_preview = std::move(faults);
                         return {};
                     }),
        value_option("--instrument-layout", "--instrument-layout needs large or small",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v != "large" && v != "small")
                             return fail("--instrument-layout needs large or small");
                         o.captures.small_instrument_layout = v == "small";
                         return {};
                     }),
        value_option("--instrument-page", "--instrument-page needs 0..9",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         auto n = read_u8(v);
                         if (!n)
                             return fail(number_error(name, n.error()));
                         if (*n > 9)
                             return fail("--instrument-page needs 0..9");
                         o.captures.instrument_page = *n;
                         return {};
                     }),
        ticks_option("--countermeasure-preview", "--countermeasure-preview needs 1..7200",
                     [](Options& o, std::uint64_t n) { o.captures.countermeasure_preview = n; }),
        value_option("--damage-preview", "--damage-preview needs 0..1",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         auto f = read_f64(v);
                         if (!f)
                             return fail(number_error(name, f.error()));
                         if (!std::isfinite(*f) || *f < 0.0 || *f > 1.0)
                             return fail("--damage-preview needs 0..1");
                         o.captures.damage_preview = *f;
                         free_flight(o);
                         return {};
                     }),
        ticks_option("--damage-preview-ticks", "--damage-preview-ticks needs 1..7200",
                     [](Options& o, std::uint64_t n) { o.captures.damage_preview_ticks = n; }),
        word_option("--damage-preview-section", kSectionMessage, kSectionMessage,
                    {"nose", "cockpit", "core", "left-wing", "right-wing", "tail"},
                    [](Options& o, std::size_t i) {
                        o.captures.damage_preview_section = static_cast<DamageSection>(i);
                    }),
        value_option(
            "--sight-preview", std::string(kSightMessage),
            [](Options& o, std::string v, std::string_view) -> ParseResult {
                auto values = three_decimals(v);
                if (!values)
                    return fail(values.error());
                if (!*values)
                    return fail(std::string(kSightMessage));
                const auto [heading, elevation, ticks] = **values;
                if (std::abs(heading) > 360.0 || std::abs(elevation) > 89.0 || ticks < 0.0 ||
                    ticks > 7200.0)
                    return fail(std::string(kSightMessage));
                o.captures.sight_preview = SightPreview{heading, elevation, std::round(ticks)};
                o.modes.live_fire = true;
                return {};
            }),
        value_option(
            "--hud-target-preview", "--hud-target-preview needs bearing,elevation,feet",
            [](Options& o, std::string v, std::string_view) -> ParseResult {
                constexpr std::string_view kRange = "--hud-target-preview needs bearing "
                                                    "+/-180, elevation +/-90, range 100..60000 "
                                                    "feet";
                auto values = three_decimals(v);
                if (!values)
                    return fail(values.error());
                if (!*values)
                    return fail(std::string(kRange));
                const auto [bearing, elevation, range] = **values;
                if (std::abs(bearing) > 180.0 || std::abs(elevation) > 90.0 || range < 100.0 ||
                    range > 60000.0)
                    return fail(std::string(kRange));
                o.captures.hud_target_preview = HudTargetPreview{bearing, elevation, range};
                o.modes.live_fire = true;
                return {};
            }),
        value_option("--ejection-preview", "--ejection-preview needs seat, freefall or chute",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v != "seat" && v != "freefall" && v != "chute")
                             return fail("--ejection-preview needs seat, freefall or chute");
                         o.captures.ejection_preview = std::move(v);
                         return {};
                     }),
        value_option("--dummy-aircraft", "--dummy-aircraft needs ID,COUNT",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         const std::size_t comma = v.find(',');
                         if (comma == std::string::npos)
                             return fail("--dummy-aircraft needs ID,COUNT");
                         auto id = kerv_formats::aircraft::parse_aircraft_id(v.substr(0, comma));
                         if (!id)
                             return fail(id.error().message);
                         auto count = read_u64(std::string_view(v).substr(comma + 1));
                         if (!count)
                             return fail(number_error(name, count.error()));
                         std::uint64_t total = *count;
                         for (const auto& entry : o.captures.dummy_aircraft)
                             total += entry.second;
                         if (*count > kMaxDummyFixtures || total > kMaxDummyFixtures)
                             return fail("--dummy-aircraft needs ID,COUNT");
                         o.captures.dummy_aircraft.emplace_back(*id, *count);
                         free_flight(o);
                         return {};
                     }),
        value_option("--flight-view", "--flight-view needs 0..11",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         auto n = read_u8(v);
                         if (!n)
                             return fail(number_error(name, n.error()));
                         if (*n >= 12 && *n != 13 && *n != 14)
                             return fail("--flight-view needs 0..11");
                         o.captures.flight_view = *n;
                         return {};
                     }),
        value_option("--flight-zoom", "--flight-zoom needs 0.5..4",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         auto f = read_f64(v);
                         if (!f)
                             return fail(number_error(name, f.error()));
                         const auto zoom = static_cast<float>(*f);
                         if (!std::isfinite(zoom) || zoom < 0.5f || zoom > 4.0f)
                             return fail("--flight-zoom needs a finite value in 0.5..4");
                         o.captures.flight_zoom = zoom;
                         return {};
                     }),
        value_option("--flight-look", "--flight-look needs YAW,PITCH in degrees",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         const std::size_t comma = v.find(',');
                         if (comma == std::string::npos)
                             return fail("--flight-look needs YAW,PITCH in degrees");
                         auto yaw = read_f64(std::string_view(v).substr(0, comma));
                         if (!yaw)
                             return fail(number_error(name, yaw.error()));
                         auto pitch = read_f64(std::string_view(v).substr(comma + 1));
                         if (!pitch)
                             return fail(number_error(name, pitch.error()));
                         const auto y = static_cast<float>(*yaw);
                         const auto p = static_cast<float>(*pitch);
                         if (!std::isfinite(y) || !std::isfinite(p) || std::abs(y) > 360.0f ||
                             std::abs(p) > 360.0f)
                             return fail("flight look angles must be finite and within "
                                         "-360..360 degrees");
                         o.captures.look_yaw_deg = y;
                         o.captures.look_pitch_deg = p;
                         return {};
                     }),
        word_option("--flight-reference", "--flight-reference needs player, target or missile",
                    "--flight-reference needs player, target or missile",
                    {"player", "target", "missile"},
                    [](Options& o, std::size_t i) {
                        o.captures.flight_reference = static_cast<FlightReference>(i);
                    }),
        switch_option("--flight-map",
                      [](Options& o) {
                          o.modes.flight_map = true;
                          free_flight(o);
                      }),
        value_option("--flight-panels", "--flight-panels needs a list of panels",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto panels = replay_viewer::parse_replay_panels(v);
                         if (!panels)
                             return fail(panels.error());
                         o.captures.open_panels = std::move(*panels);
                         o.captures.debug_panels = true;
                         return {};
                     }),
        switch_option("--debug-panels", [](Options& o) { o.captures.debug_panels = true; }),
        switch_option("--weapon-diagnostics",
                      [](Options& o) { o.captures.weapon_diagnostics = true; }),
        text_option("--animation-probe", "--animation-probe needs an output directory",
                    [](Options& o, std::string v) { o.captures.animation_probe = Path(v); }),
    };
}

std::vector<OptionSpec> replay_options() {
    return {
        text_option("--watch-replay", "--watch-replay needs a recording",
                    [](Options& o, std::string v) {
                        o.replay.recording = Path(v);
                        o.modes.launch_mode = LaunchMode::WatchedReplay;
                    }),
        text_option("--capture-replay", "--capture-replay needs a .ppm or .png path",
                    [](Options& o, std::string v) {
                        o.replay.capture = Path(v);
                        o.replay.capture_requested = true;
                        o.captures.capture_run = true;
                    }),
        value_option("--replay-tick", "--replay-tick needs a tick",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = parse_u64_text("--replay-tick", v);
                         if (!n)
                             return fail(n.error());
                         o.replay.viewer.start_tick = *n;
                         return {};
                     }),
        value_option("--replay-aircraft", "--replay-aircraft needs an aircraft id",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = parse_u32_text("--replay-aircraft", v);
                         if (!n)
                             return fail(n.error());
                         o.replay.viewer.followed_aircraft = *n;
                         return {};
                     }),
        value_option("--replay-speed", "--replay-speed needs a speed such as 16 or -2",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto speed = parse_f64_text("--replay-speed", v);
                         if (!speed)
                             return fail(speed.error());
                         // A speed of infinity or NaN cannot drive the playback clock.
                         if (!std::isfinite(*speed))
                             return fail("--replay-speed needs a speed such as 16 or -2");
                         o.replay.viewer.playback_speed = *speed;
                         return {};
                     }),
        switch_option("--replay-drone", [](Options& o) { o.replay.viewer.follow_drone = true; }),
        value_option("--replay-ui", "--replay-ui needs a list of parts",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto ui = replay_viewer::parse_replay_ui_parts(v);
                         if (!ui)
                             return fail(ui.error());
                         o.replay.viewer.ui = *ui;
                         return {};
                     }),
        switch_option("--replay-clean", [](Options& o) { o.replay.viewer.ui.clean = true; }),
        value_option("--replay-menu",
                     "--replay-menu needs ?, pref, time, help, graphics, sound or controls",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto page = replay_screens::parse_replay_menu_page(v);
                         if (!page)
                             return fail(page.error());
                         o.replay.viewer.menu_page = *page;
                         return {};
                     }),
        value_option("--replay-look-at",
                     "--replay-look-at needs aircraft:ID, ground:ID or weapon:ID",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto subject = replay_viewer::parse_look_at_subject(v);
                         if (!subject)
                             return fail(subject.error());
                         o.replay.viewer.look_at = *subject;
                         return {};
                     }),
        value_option("--replay-panels", "--replay-panels needs a list of panels",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto panels = replay_viewer::parse_replay_panels(v);
                         if (!panels)
                             return fail(panels.error());
                         o.replay.viewer.open_panels = std::move(*panels);
                         return {};
                     }),
    };
}

} // namespace kerv_app::cli
