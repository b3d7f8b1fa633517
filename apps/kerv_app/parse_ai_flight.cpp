// Options of the AI side of ordinary flights and quick missions.
#include "kerv_app/option_table.hpp"
#include "kerv_app/value_text.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace kerv_app::cli {

namespace {

constexpr std::array<double, 11> kSeparations{1, 2, 5, 10, 20, 50, 75, 100, 150, 200, 300};

std::string separation_message() {
    std::string message = "--separation needs one of [";
    for (std::size_t i = 0; i < kSeparations.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%.1f", kSeparations[i]);
        message += (i ? ", " : "") + std::string(number);
    }
    return message + "] nautical miles";
}

constexpr std::string_view kProbeSyntax = "--airport-probe needs ID,X,Y,Z,NAV,GEAR[,HEADING,PITCH]";

ParseResult read_airport_probe(Options& o, const std::string& v) {
    const auto pieces = split_all(v, ',');
    if (pieces.size() != 6 && pieces.size() != 8)
        return fail(std::string(kProbeSyntax));
    std::array<double, 3> position{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto f = read_f64(pieces[1 + i]);
        if (!f)
            return fail(number_error("--airport-probe", f.error()));
        position[i] = *f;
    }
    for (const double p : position) {
        if (!std::isfinite(p))
            return fail("airport probe position must be finite");
    }
    AirportProbe probe{0, position[0], position[1], position[2], false, false, std::nullopt};
    if (pieces.size() == 8) {
        const auto heading = read_f64(pieces[6]);
        const auto pitch = read_f64(pieces[7]);
        if (!heading || !pitch || !std::isfinite(*heading) || !std::isfinite(*pitch) ||
            std::abs(*pitch) > 90.0 || std::abs(*heading) > 360000.0)
            return fail("airport probe heading/pitch outside bounded degree range");
        probe.attitude = std::pair{*heading, *pitch};
    }
    const auto id = read_u32(pieces[0]);
    if (!id)
        return fail(number_error("--airport-probe", id.error()));
    probe.id = *id;
    for (const auto& [piece, flag] : {std::pair{pieces[4], &probe.nav}, {pieces[5], &probe.gear}}) {
        if (piece != "0" && piece != "1")
            return fail("airport probe flags need 0 or 1");
        *flag = piece == "1";
    }
    o.ai.airport_probe = probe;
    return {};
}

} // namespace

std::vector<OptionSpec> ai_flight_options() {
    return {
        value_option("--enemy-skill", "--enemy-skill needs novice or average",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (v == "novice")
                             o.ai.forced_enemy_skill = EnemySkill::Novice;
                         else if (v == "average")
                             o.ai.forced_enemy_skill = EnemySkill::Average;
                         else
                             return fail("--enemy-skill needs novice or average");
                         return {};
                     }),
        switch_option("--fixture-wings", [](Options& o) { o.ai.fixture_wings = true; }),
        value_option("--separation", "--separation needs a distance in nautical miles",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         const auto f = read_f64(v);
                         if (!f)
                             return fail(number_error(typed, f.error()));
                         for (const double choice : kSeparations) {
                             if (*f == choice) {
                                 o.ai.separation_nm = choice;
                                 return {};
                             }
                         }
                         return fail(separation_message());
                     }),
        value_option("--surface-seed", "--surface-seed needs a number",
                     [](Options& o, std::string v, std::string_view typed) -> ParseResult {
                         const auto n = read_u32(v);
                         if (!n)
                             return fail(number_error(typed, n.error()));
                         o.ai.surface_seed = *n;
                         return {};
                     }),
        text_option("--ground-target", "--ground-target needs a template stem, for example QTAAA",
                    [](Options& o, std::string v) { o.ai.ground_target = std::move(v); }),
        value_option("--combat-command",
                     "--combat-command needs arm/jettison/clear/class/fail/next/target/designate/"
                     "damage/incoming/target-jammer",
                     [](Options& o, std::string v, std::string_view) -> ParseResult {
                         if (o.ai.combat_commands_given >= kMaxCombatCommands)
                             return fail("too many combat setup commands");
                         const auto command = combat::parse_combat_command(v);
                         if (command.kind == combat::CombatKind::None)
                             return fail("unknown combat setup command");
                         o.ai.combat_setup.push_back(command);
                         ++o.ai.combat_commands_given;
                         o.modes.live_fire = true;
                         o.modes.launch_mode = LaunchMode::FreeFlight;
                         return {};
                     }),
        switch_option("--jammer-on",
                      [](Options& o) {
                          o.ai.jammer_on = true;
                          o.modes.live_fire = true;
                          o.modes.launch_mode = LaunchMode::FreeFlight;
                      }),
        value_option(
            "--airport-probe", std::string(kProbeSyntax),
            [](Options& o, std::string v, std::string_view) { return read_airport_probe(o, v); }),
        switch_option("--rotor-probe", [](Options& o) { o.ai.rotor_probe = true; }),
    };
}

} // namespace kerv_app::cli
