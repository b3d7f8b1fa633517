// AI and encounter probe options, and the scripted events of a probe.
#include "kerv_app/number_text.hpp"
#include "kerv_app/option_table.hpp"
#include "kerv_app/value_text.hpp"

#include <array>
#include <cmath>

namespace kerv_app::cli {

namespace {

ProbeOptions& probe(Options& o) {
    return o.probes.probe;
}

OptionSpec probe_ticks_option(std::string_view name, bool roster) {
    return value_option(name, "--ai-probe-ticks requires 1..288000",
                        [roster](Options& o, std::string v, std::string_view typed) -> ParseResult {
                            auto n = parse_u64_text(typed, v);
                            if (!n)
                                return fail(n.error());
                            if (*n < 1 || *n > 288000)
                                return fail(std::string(typed) + " needs 1 to 288000 ticks, not " +
                                            std::to_string(*n));
                            o.probes.ai_probe_ticks = *n;
                            o.probes.ai_roster_probe = roster;
                            o.modes.ai_wings = true;
                            return {};
                        });
}

OptionSpec aircraft_option(std::string_view name, std::string missing,
                           std::optional<AircraftId> ProbeOptions::*field) {
    return value_option(name, std::move(missing),
                        [field](Options& o, std::string v, std::string_view) -> ParseResult {
                            auto id = kerv_formats::aircraft::parse_aircraft_id(v);
                            if (!id)
                                return fail(id.error().message);
                            probe(o).*field = *id;
                            return {};
                        });
}

// Seconds converted to ticks (0 < S <= 3600).
OptionSpec trace_option(std::string_view name, std::uint64_t ProbeOptions::*field) {
    const std::string typed(name);
    return value_option(name, typed + " needs seconds",
                        [typed, field](Options& o, std::string v, std::string_view) -> ParseResult {
                            auto seconds = read_f64(v);
                            if (!seconds)
                                return fail(number_error(typed, seconds.error()));
                            auto ticks = seconds_to_ticks(*seconds);
                            if (!ticks)
                                return fail(typed + " needs 0..3600 seconds");
                            probe(o).*field = *ticks;
                            return {};
                        });
}

// "A:B", two unlabelled unsigned numbers.
std::optional<std::pair<std::string_view, std::string_view>> at_first(std::string_view v,
                                                                      char separator) {
    const std::size_t at = v.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{v.substr(0, at), v.substr(at + 1)};
}

constexpr std::string_view kWingOrderSyntax =
    "--probe-wing-order needs TICK:bug-out, TICK:land-selected, TICK:attack-on-contact, "
    "TICK:engage-my-target or TICK:sort, each optionally followed by @MEMBER";
constexpr std::string_view kAttackSyntax = "--probe-attack needs TICK or TICK:REPEAT_SECONDS";
constexpr std::string_view kRouteSyntax = "--probe-wing-route needs EAST_NM:NORTH_NM:ALTITUDE_FT";
constexpr std::string_view kGroupSyntax = "--probe-group needs GROUP:CHOICE[:survive], group 1..6";

} // namespace

std::vector<OptionSpec> probe_options() {
    return {
        probe_ticks_option("--ai-probe-ticks", false),
        probe_ticks_option("--ai-roster-probe-ticks", true),
        value_option("--record-mission", "--record-mission needs a new path",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v.empty())
                             return fail("--record-mission needs a new path, not an empty one");
                         o.probes.record_mission = Path(v);
                         return {};
                     }),
        switch_option("--verify-render", [](Options& o) { o.probes.verify_render = true; }),
        text_option("--probe-matrix", "--probe-matrix needs a new output directory",
                    [](Options& o, std::string v) { probe(o).matrix_dir = Path(v); }),
        text_option("--probe-track", "--probe-track needs an output file",
                    [](Options& o, std::string v) { probe(o).track_file = Path(v); }),
        text_option("--probe-render", "--probe-render needs DIR",
                    [](Options& o, std::string v) { probe(o).render_dir = Path(v); }),
        text_option("--probe-render-view", "--probe-render-view needs a view",
                    [](Options& o, std::string v) { probe(o).render_view = std::move(v); }),
        value_option("--probe-render-plane", "--probe-render-plane needs an aircraft id",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto id = read_u32(v);
                         if (!id)
                             return fail("--probe-render-plane needs an aircraft id");
                         probe(o).render_plane = *id;
                         return {};
                     }),
        aircraft_option("--probe-enemy-aircraft", "--probe-enemy-aircraft needs an aircraft",
                        &ProbeOptions::enemy_aircraft),
        aircraft_option("--probe-friendly-aircraft", "--probe-friendly-aircraft needs an aircraft",
                        &ProbeOptions::friendly_aircraft),
        word_option(
            "--probe-enemy-skill", "--probe-enemy-skill needs novice|average|experienced|ace",
            "unknown probe skill", {"novice", "average", "experienced", "ace"},
            [](Options& o, std::size_t i) { probe(o).enemy_skill = static_cast<ProbeSkill>(i); }),
        word_option(
            "--probe-geometry", "--probe-geometry needs head|rear|side", "unknown probe geometry",
            {"head", "rear", "side"},
            [](Options& o, std::size_t i) { probe(o).geometry = static_cast<ProbeGeometry>(i); }),
        switch_option("--probe-guns", [](Options& o) { probe(o).player_guns = true; }),
        switch_option("--probe-ai-guns-only", [](Options& o) { probe(o).ai_guns_only = true; }),
        switch_option("--probe-blind-wing", [](Options& o) { probe(o).blind_wing = true; }),
        word_option("--probe-flight-model", "--probe-flight-model needs legacy|researched",
                    "unknown probe flight model", {"legacy", "researched"},
                    [](Options& o, std::size_t i) {
                        probe(o).flight_model = static_cast<ProbeFlightModel>(i);
                    }),
        value_option("--probe-ai-flight-model", "--probe-ai-flight-model needs standard|all-hybrid",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto model = ai::parse_ai_flight_model(v);
                         if (!model)
                             return fail(model.error());
                         probe(o).ai_flight_model = *model;
                         return {};
                     }),
        value_option("--probe-wing-size", "--probe-wing-size needs 1..5",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto n = read_u64(v);
                         if (!n)
                             return fail(number_error(typed, n.error()));
                         if (*n < 1 || *n > 5)
                             return fail("--probe-wing-size needs 1..5");
                         probe(o).wing_size = *n;
                         return {};
                     }),
        value_option("--probe-fight", "--probe-fight needs FRIENDLY:ENEMY, each 1..15",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         constexpr std::string_view kMessage =
                             "--probe-fight needs FRIENDLY:ENEMY, each 1..15";
                         const auto parts = at_first(v, ':');
                         if (!parts)
                             return fail(std::string(kMessage));
                         const auto friendly = read_u64(parts->first);
                         const auto enemy = read_u64(parts->second);
                         if (!friendly || !enemy || *friendly < 1 || *friendly > 15 || *enemy < 1 ||
                             *enemy > 15)
                             return fail(std::string(kMessage));
                         probe(o).fight = std::pair{*friendly, *enemy};
                         return {};
                     }),
        switch_option("--probe-wing-only", [](Options& o) { probe(o).wing_only = true; }),
        switch_option("--probe-redfor", [](Options& o) { probe(o).redfor = true; }),
        switch_option("--probe-data-link", [](Options& o) { probe(o).data_link = true; }),
        value_option("--probe-lose-player", "--probe-lose-player needs a tick",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         auto n = parse_u64_text("--probe-lose-player", v);
                         if (!n)
                             return fail(n.error());
                         probe(o).lose_player_tick = *n;
                         return {};
                     }),
        value_option("--probe-player-home", "--probe-player-home needs FROM:UNTIL ticks",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         const auto parts = at_first(v, ':');
                         if (!parts)
                             return fail("--probe-player-home needs FROM:UNTIL ticks");
                         const auto from = read_u64(parts->first);
                         if (!from)
                             return fail(number_error(typed, from.error()));
                         const auto until = read_u64(parts->second);
                         if (!until)
                             return fail(number_error(typed, until.error()));
                         probe(o).player_home = std::pair{*from, *until};
                         return {};
                     }),
        value_option("--probe-fuel", "--probe-fuel needs pounds of internal fuel",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         auto f = read_f64(v);
                         if (!f)
                             return fail(number_error(typed, f.error()));
                         if (!std::isfinite(*f) || *f < 0.0 || *f > 100000.0)
                             return fail("--probe-fuel needs 0..100000 pounds");
                         probe(o).fuel_lbs = *f;
                         return {};
                     }),
        word_option("--probe-missile-release",
                    "--probe-missile-release needs empty, close, head-ir, maddog, unlocked-ir or "
                    "max-range",
                    "--probe-missile-release needs empty, close, head-ir, maddog, unlocked-ir or "
                    "max-range",
                    {"empty", "close", "head-ir", "maddog", "unlocked-ir", "max-range"},
                    [](Options& o, std::size_t i) {
                        probe(o).missile_release = static_cast<MissileRelease>(i);
                    }),
        trace_option("--probe-trace", &ProbeOptions::trace_ticks),
        trace_option("--probe-fuel-trace", &ProbeOptions::fuel_trace_ticks),
        trace_option("--probe-rotor-trace", &ProbeOptions::rotor_trace_ticks),
        switch_option("--probe-pavement", [](Options& o) { probe(o).pavement = true; }),
        value_option("--ai-observe-hz", "--ai-observe-hz needs 120, 60, 40, 30 or 20",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         const auto hz = read_u32(v);
                         const auto every = hz ? ai::observe_every_for_rate(*hz) : std::nullopt;
                         if (!every)
                             return fail("--ai-observe-hz needs 120, 60, 40, 30 or 20");
                         probe(o).test_settings.observe_every = *every;
                         return {};
                     }),
        {"--ai-lean-sensors",
         [](ArgumentCursor& cursor, Options& o, std::string_view) -> ParseResult {
             const std::string* next = cursor.peek();
             bool on = true;
             if (next && (*next == "on" || *next == "off")) {
                 on = *next == "on";
                 cursor.take();
             }
             probe(o).test_settings.lean_sensors = on;
             return {};
         }},
    };
}

std::vector<OptionSpec> probe_event_options() {
    return {
        {"--probe-fault",
         [](ArgumentCursor& cursor, Options& o, std::string_view typed) -> ParseResult {
             if (probe(o).controlled_events.size() >= kMaxProbeEvents)
                 return fail("at most 64 controlled threats/faults per probe");
             const auto value = cursor.take();
             if (!value)
                 return fail("--probe-fault needs TICK:INDEX (0..44)");
             const auto parts = at_first(*value, ':');
             if (!parts)
                 return fail("--probe-fault needs TICK:INDEX");
             const auto index = read_u64(parts->second);
             if (!index)
                 return fail(number_error(typed, index.error()));
             if (*index > 44)
                 return fail("fault index must be 0..44");
             const auto tick = read_u64(parts->first);
             if (!tick)
                 return fail(number_error(typed, tick.error()));
             probe(o).controlled_events.push_back({*tick, ProbeEventKind::Fault, *index});
             return {};
         }},
        {"--probe-threat",
         [](ArgumentCursor& cursor, Options& o, std::string_view typed) -> ParseResult {
             if (probe(o).controlled_events.size() >= kMaxProbeEvents)
                 return fail("at most 64 controlled threats per probe");
             const auto value = cursor.take();
             const auto parts = value ? at_first(*value, ':') : std::nullopt;
             if (!parts)
                 return fail("--probe-threat needs TICK:hit|gun|aaa");
             ProbeEventKind kind{};
             if (parts->second == "hit")
                 kind = ProbeEventKind::Hit;
             else if (parts->second == "gun")
                 kind = ProbeEventKind::Gun;
             else if (parts->second == "aaa")
                 kind = ProbeEventKind::Aaa;
             else
                 return fail("unknown probe threat");
             const auto tick = read_u64(parts->first);
             if (!tick)
                 return fail(number_error(typed, tick.error()));
             probe(o).controlled_events.push_back({*tick, kind, 0});
             return {};
         }},
        value_option("--probe-wing-order", "--probe-wing-order needs TICK:ORDER",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         const auto parts = at_first(v, ':');
                         if (!parts)
                             return fail(std::string(kWingOrderSyntax));
                         std::string_view word = parts->second;
                         std::optional<std::uint8_t> member;
                         if (const std::size_t at = word.find('@'); at != std::string_view::npos) {
                             const auto number = read_u8(word.substr(at + 1));
                             if (!number)
                                 return fail(std::string(kWingOrderSyntax));
                             if (*number < 1 || *number > 4)
                                 return fail("--probe-wing-order @MEMBER needs 1..4");
                             member = *number;
                             word = word.substr(0, at);
                         }
                         static constexpr std::array<std::string_view, 5> kOrders{
                             "engage-my-target", "attack-on-contact", "bug-out", "land-selected",
                             "sort"};
                         std::optional<WingOrder> order;
                         for (std::size_t i = 0; i < kOrders.size(); ++i) {
                             if (word == kOrders[i])
                                 order = static_cast<WingOrder>(i);
                         }
                         if (!order)
                             return fail(std::string(kWingOrderSyntax));
                         auto tick = parse_u64_text("--probe-wing-order", parts->first);
                         if (!tick)
                             return fail(tick.error());
                         probe(o).wing_orders.push_back({*tick, *order, member});
                         return {};
                     }),
        value_option("--probe-attack", std::string(kAttackSyntax),
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         std::string_view head = v;
                         std::uint64_t repeat = 0;
                         if (const auto parts = at_first(v, ':')) {
                             const auto seconds = read_f64(parts->second);
                             if (!seconds)
                                 return fail(std::string(kAttackSyntax));
                             const auto ticks = seconds_to_ticks(*seconds);
                             if (!ticks)
                                 return fail("--probe-attack needs 0..3600 repeat seconds");
                             repeat = *ticks;
                             head = parts->first;
                         }
                         if (head.empty())
                             return fail(std::string(kAttackSyntax));
                         const auto tick = read_u64(head);
                         if (!tick)
                             return fail(std::string(kAttackSyntax));
                         probe(o).attack = std::pair{*tick, repeat};
                         return {};
                     }),
        value_option("--probe-player-lock", "--probe-player-lock needs TICK:ID",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         const auto parts = at_first(v, ':');
                         if (!parts)
                             return fail("--probe-player-lock needs TICK:ID");
                         auto tick = parse_u64_text("--probe-player-lock", parts->first);
                         if (!tick)
                             return fail(tick.error());
                         const auto id = read_u32(parts->second);
                         if (!id)
                             return fail("--probe-player-lock needs TICK:ID");
                         probe(o).player_locks.emplace_back(*tick, *id);
                         probe(o).data_link = true;
                         return {};
                     }),
        value_option("--probe-wing-route", std::string(kRouteSyntax),
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         std::vector<double> values;
                         for (const std::string_view piece : split_all(v, ':')) {
                             const auto f = read_f64(piece);
                             if (!f)
                                 return fail(number_error(typed, f.error()));
                             values.push_back(*f);
                         }
                         if (values.size() != 3 || !std::isfinite(values[0]) ||
                             !std::isfinite(values[1]) ||
                             !(values[2] >= 0.0 && values[2] <= 60000.0))
                             return fail(std::string(kRouteSyntax));
                         probe(o).wing_route.push_back({values[0], values[1], values[2]});
                         return {};
                     }),
        value_option("--probe-group", std::string(kGroupSyntax),
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         const auto pieces = split_all(v, ':');
                         if (pieces.size() < 2)
                             return fail(std::string(kGroupSyntax));
                         const auto group = read_u64(pieces[0]);
                         const auto choice = read_u64(pieces[1]);
                         if (!group || !choice || (pieces.size() >= 3 && pieces[2] != "survive"))
                             return fail(std::string(kGroupSyntax));
                         if (*group < 1 || *group > 6)
                             return fail(std::string(kGroupSyntax));
                         probe(o).groups.push_back(
                             {static_cast<std::uint8_t>(*group - 1), *choice, pieces.size() >= 3});
                         return {};
                     }),
        value_option("--probe-render-at", "--probe-render-at needs TICK,...",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         std::vector<std::uint64_t> ticks;
                         for (const std::string_view piece : split_all(v, ',')) {
                             const auto tick = read_u64(piece);
                             if (!tick)
                                 return fail("--probe-render-at needs TICK,...");
                             ticks.push_back(*tick);
                         }
                         probe(o).render_ticks = std::move(ticks);
                         return {};
                     }),
    };
}

} // namespace kerv_app::cli
