// Options choosing the launch mode, the aircraft and theater, the quick-mission and flight
// settings, the window and the graphics of one run.
#include "kerv_app/number_text.hpp"
#include "kerv_app/option_table.hpp"
#include "kerv_app/value_text.hpp"

namespace kerv_app::cli {

namespace {

void free_flight(Options& o) {
    o.modes.launch_mode = LaunchMode::FreeFlight;
}

// An optional "+" and digits (untrimmed), at most 3; any failure gives `message`.
std::expected<std::uint8_t, std::string> parse_defense_level(const std::optional<std::string>& text,
                                                             std::string_view message) {
    if (!text)
        return std::unexpected(std::string(message));
    const auto level = read_unsigned(*text, 3);
    if (!level)
        return std::unexpected(std::string(message));
    return static_cast<std::uint8_t>(*level);
}

constexpr std::string_view kGraphicsOptions[] = {
    "--anti-aliasing",       "--render-scale",
    "--spotting-aid",        "--terrain-filtering",
    "--building-distance",   "--building-detail",
    "--vegetation-texture",  "--vegetation-texture-distance",
    "--vegetation-distance", "--vegetation-detail",
    "--vegetation-density",  "--shadows",
    "--shadow-distance"};

} // namespace

std::vector<OptionSpec> mode_options() {
    std::vector<OptionSpec> table{
        switch_option("--free-flight", free_flight),
        switch_option("--viewer", [](Options& o) { o.modes.launch_mode = LaunchMode::Viewer; }),
        switch_option("--quick-mission",
                      [](Options& o) { o.modes.launch_mode = LaunchMode::QuickMission; }),
        switch_option("--launch-quick-mission",
                      [](Options& o) {
                          free_flight(o);
                          o.modes.launch_quick_mission = true;
                      }),
        switch_option("--smoke-test",
                      [](Options& o) {
                          o.modes.smoke_test = true;
                          o.captures.capture_run = true;
                      }),
        text_option("--import", "--import needs an installed folder or a disc folder",
                    [](Options& o, std::string v) { o.modes.import_source = Path(v); }),
        switch_option("--import-only", [](Options& o) { o.modes.import_only = true; }),
        value_option("--aircraft", "--aircraft needs a supported aircraft ID (see --help)",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto id = kerv_formats::aircraft::parse_aircraft_id(v);
                         if (!id)
                             return fail(id.error().message);
                         o.modes.aircraft = *id;
                         return {};
                     }),
        text_option("--theater", "--theater needs a code",
                    [](Options& o, std::string v) {
                        for (char& c : v) {
                            if (c >= 'a' && c <= 'z')
                                c = static_cast<char>(c - 'a' + 'A');
                        }
                        o.modes.theater = std::move(v);
                    }),
        value_option("--ground-start", "--ground-start needs an airport number",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = parse_u32_text("--ground-start", v);
                         if (!n)
                             return fail(n.error());
                         o.modes.ground_start = *n;
                         return {};
                     }),
        value_option("--enemy-ground-start", "--enemy-ground-start needs an airport number",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = parse_u32_text("--enemy-ground-start", v);
                         if (!n)
                             return fail(n.error());
                         o.modes.enemy_ground_start = *n;
                         return {};
                     }),
        value_option("--weather-condition", "--weather-condition needs 0..5",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(number_error(name, n.error()));
                         if (*n >= 6)
                             return fail("--weather-condition needs one of the six source "
                                         "choices");
                         o.modes.weather_condition = static_cast<std::uint8_t>(*n);
                         return {};
                     }),
        {"--defenses",
         [](ArgumentCursor& cursor, Options& o, std::string_view) -> ParseResult {
             constexpr std::string_view kMessage =
                 "--defenses needs an AAA level and a SAM level, each 0 to 3";
             auto aaa = parse_defense_level(cursor.take(), kMessage);
             if (!aaa)
                 return fail(aaa.error());
             auto sam = parse_defense_level(cursor.take(), kMessage);
             if (!sam)
                 return fail(sam.error());
             o.modes.aaa_level = *aaa;
             o.modes.sam_level = *sam;
             return {};
         }},
        switch_option("--ai-wings", [](Options& o) { o.modes.ai_wings = true; }),
        value_option("--ai-mission", "--ai-mission needs a preset",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto intent = mission::parse_mission_intent(v);
                         if (!intent)
                             return fail(intent.error());
                         o.modes.ai_mission = *intent;
                         return {};
                     }),
        switch_option("--live-fire",
                      [](Options& o) {
                          o.modes.live_fire = true;
                          free_flight(o);
                      }),
        switch_option("--mission-brief",
                      [](Options& o) {
                          free_flight(o);
                          o.modes.mission_brief = true;
                          o.modes.flight_map = true;
                      }),
        switch_option("--flight-menu",
                      [](Options& o) {
                          free_flight(o);
                          o.modes.flight_menu = true;
                      }),
        switch_option("--controls-menu",
                      [](Options& o) {
                          free_flight(o);
                          o.modes.flight_menu = true;
                          o.modes.controls_menu = true;
                      }),
        text_option("--background", "--background needs an asset name",
                    [](Options& o, std::string v) { o.modes.background = std::move(v); }),
        switch_option("--no-audio", [](Options& o) { o.modes.no_audio = true; }),
        switch_option("--windowed", [](Options& o) { o.modes.windowed = true; }),
        value_option("--window-size", "--window-size needs WIDTHxHEIGHT",
                     [](Options& o, std::string v, std::string_view name) -> ParseResult {
                         const std::size_t x = v.find('x');
                         if (x == std::string::npos)
                             return fail("--window-size needs WIDTHxHEIGHT");
                         auto width = read_u32(std::string_view(v).substr(0, x));
                         if (!width)
                             return fail(number_error(name, width.error()));
                         auto height = read_u32(std::string_view(v).substr(x + 1));
                         if (!height)
                             return fail(number_error(name, height.error()));
                         if (*width < 640 || *width > 3840 || *height < 480 || *height > 2160)
                             return fail("window size outside 640x480..3840x2160");
                         o.modes.window_width = *width;
                         o.modes.window_height = *height;
                         o.modes.window_size_given = true;
                         return {};
                     }),
        switch_option(
            "--original-graphics",
            [](Options& o) { o.modes.graphics_overrides.emplace_back("--original-graphics", ""); }),
    };
    for (const std::string_view name : kGraphicsOptions) {
        table.push_back(value_option(
            name, std::string(name) + " needs a value",
            [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                o.modes.graphics_overrides.emplace_back(std::string(typed), std::move(v));
                return {};
            }));
    }
    return table;
}

} // namespace kerv_app::cli
