// Every option's value syntax and messages, through the parse loop.
#include "kerv_app/parse_loop.hpp"
#include "kerv_app/preview_modes.hpp"
#include "kerv_app/replay_values.hpp"
#include "kerv_app/value_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kerv_app::cli {
namespace {

std::string error_of(std::vector<std::string> arguments) {
    auto parsed = parse_arguments(std::move(arguments));
    return parsed ? std::string("(accepted)") : parsed.error();
}

Options options_of(std::vector<std::string> arguments) {
    auto parsed = parse_arguments(arguments);
    if (!parsed || !std::holds_alternative<Options>(*parsed)) {
        ADD_FAILURE() << "refused: " << (parsed ? "help/version" : parsed.error());
        return {};
    }
    return std::get<Options>(*parsed);
}

const std::string kAircraftList =
    "supported aircraft: f18, rafale, f14, a4e, x31, mig29, su27, mig21, su25, mig23, su35, f22, "
    "f22n, faxx, c130, ac130, e3, il76, e2, av8, yak141, v22, ah64, mi24, ch47, mig17, f4b, f4j, "
    "f4e, f4g, a7, f15, f16c, f104, a10, b747, a310";

struct Refusal {
    std::vector<std::string> arguments;
    std::string message;
};

// One row an option: its missing value, then the value errors that matter.
const std::vector<Refusal> kRefusals = {
    // Modes, selection, mission, window and graphics.
    {{"--import"}, "--import needs an installed folder or a disc folder"},
    {{"--aircraft"}, "--aircraft needs a supported aircraft ID (see --help)"},
    {{"--aircraft", "foo"}, kAircraftList},
    {{"--theater"}, "--theater needs a code"},
    {{"--ground-start"}, "--ground-start needs an airport number"},
    {{"--ground-start", "12x"}, "--ground-start needs a number, not '12x'"},
    {{"--ground-start", "-1"}, "--ground-start needs a number, not '-1'"},
    {{"--enemy-ground-start"}, "--enemy-ground-start needs an airport number"},
    {{"--enemy-ground-start", "+"}, "--enemy-ground-start needs a number, not '+'"},
    {{"--weather-condition"}, "--weather-condition needs 0..5"},
    {{"--weather-condition", "6"}, "--weather-condition needs one of the six source choices"},
    {{"--weather-condition", "x"},
     "--weather-condition needs a number (invalid digit found in string)"},
    {{"--weather-condition", " 5"},
     "--weather-condition needs a number (invalid digit found in string)"},
    {{"--weather-condition", ""},
     "--weather-condition needs a number (cannot parse integer from empty string)"},
    {{"--defenses", "2"}, "--defenses needs an AAA level and a SAM level, each 0 to 3"},
    {{"--defenses", "2", "4"}, "--defenses needs an AAA level and a SAM level, each 0 to 3"},
    {{"--defenses", " 1", "1"}, "--defenses needs an AAA level and a SAM level, each 0 to 3"},
    {{"--ai-mission"}, "--ai-mission needs a preset"},
    {{"--ai-mission", "Patrol"},
     "unknown AI mission preset \"Patrol\"; expected free, cap, intercept, escort, self-defense, "
     "hold"},
    {{"--background"}, "--background needs an asset name"},
    {{"--window-size"}, "--window-size needs WIDTHxHEIGHT"},
    {{"--window-size", "800X600"}, "--window-size needs WIDTHxHEIGHT"},
    {{"--window-size", "axb"}, "--window-size needs a number (invalid digit found in string)"},
    {{"--window-size", "800x"},
     "--window-size needs a number (cannot parse integer from empty string)"},
    {{"--window-size", "639x480"}, "window size outside 640x480..3840x2160"},
    {{"--window-size", "3840x2161"}, "window size outside 640x480..3840x2160"},
    {{"--shadows"}, "--shadows needs a value"},
    {{"--vegetation-texture-distance"}, "--vegetation-texture-distance needs a value"},
    // Captures, snapshots, previews and flight presentation.
    {{"--snapshot"}, "--snapshot needs a .ppm output path"},
    {{"--snapshot-state"}, "--snapshot-state needs a state name"},
    {{"--capture-flight"}, "--capture-flight needs a PPM path"},
    {{"--capture-terrain"}, "--capture-terrain needs a .ppm path"},
    {{"--hud-snapshot"}, "--hud-snapshot needs output path"},
    {{"--hud-snapshot-state"}, "--hud-snapshot-state needs forward, hover, converting or low"},
    {{"--panel-snapshot"}, "--panel-snapshot needs output path"},
    {{"--window-layout-preview"}, "--window-layout-preview needs a mode"},
    {{"--window-layout-preview", "Free"},
     "--window-layout-preview modes: before, launch, free, landed"},
    {{"--target-cam-preview"}, "--target-cam-preview needs a mode"},
    {{"--target-cam-preview", "zoom7"},
     "--target-cam-preview modes: free, pinned, tracked, outside, range, close, mask, nolos, "
     "empty, returning, gimbal (gimbal-text, gimbal-bitmap force an eye icon), zoom1 to zoom6, "
     "bloomN (the tracked page N ticks after a 105 mm shot, N from 0 to 40). Targeting page: "
     "lase, lase-off, lase-mask, lase-mask-range, lase-mask-terrain, lase-pin, ready, slew, "
     "limit, tti, impact, buddy, both, buddy-nosight, flir, flir-tracked, seeker, seeker-gbu, "
     "seeker-centre, seeker-static, seeker-ttg:AGM:2:490"},
    {{"--systems-preview"}, "--systems-preview needs comma-separated damage indices 1..35"},
    {{"--systems-preview", "12,,14"}, "cannot parse integer from empty string"},
    {{"--systems-preview", "0"}, "--systems-preview indices must be 1..35"},
    {{"--systems-preview", "36"}, "--systems-preview indices must be 1..35"},
    {{"--instrument-layout"}, "--instrument-layout needs large or small"},
    {{"--instrument-layout", "Small"}, "--instrument-layout needs large or small"},
    {{"--instrument-page"}, "--instrument-page needs 0..9"},
    {{"--instrument-page", "10"}, "--instrument-page needs 0..9"},
    {{"--instrument-page", "256"},
     "--instrument-page needs a number (number too large to fit in target type)"},
    {{"--countermeasure-preview"}, "--countermeasure-preview needs 1..7200"},
    {{"--countermeasure-preview", "0"}, "--countermeasure-preview needs 1..7200"},
    {{"--countermeasure-preview", "x"},
     "--countermeasure-preview needs a number (invalid digit found in string)"},
    {{"--damage-preview"}, "--damage-preview needs 0..1"},
    {{"--damage-preview", "nan"}, "--damage-preview needs 0..1"},
    {{"--damage-preview", "1.5"}, "--damage-preview needs 0..1"},
    {{"--damage-preview", "half"}, "--damage-preview needs a number (invalid float literal)"},
    {{"--damage-preview-ticks"}, "--damage-preview-ticks needs 1..7200"},
    {{"--damage-preview-ticks", "7201"}, "--damage-preview-ticks needs 1..7200"},
    {{"--damage-preview-section"},
     "--damage-preview-section needs nose|cockpit|core|left-wing|right-wing|tail"},
    {{"--damage-preview-section", "wing"},
     "--damage-preview-section needs nose|cockpit|core|left-wing|right-wing|tail"},
    {{"--sight-preview"},
     "--sight-preview needs heading,elevation,ticks (degrees from the AC-130's nose, 0..7200 "
     "ticks)"},
    {{"--sight-preview", "10,20"},
     "--sight-preview needs heading,elevation,ticks (degrees from the AC-130's nose, 0..7200 "
     "ticks)"},
    {{"--sight-preview", "10,90,5"},
     "--sight-preview needs heading,elevation,ticks (degrees from the AC-130's nose, 0..7200 "
     "ticks)"},
    {{"--sight-preview", "10,x,5"}, "invalid float literal"},
    {{"--hud-target-preview"}, "--hud-target-preview needs bearing,elevation,feet"},
    {{"--hud-target-preview", "0,0,99"},
     "--hud-target-preview needs bearing +/-180, elevation +/-90, range 100..60000 feet"},
    {{"--hud-target-preview", "0,0,100,1"},
     "--hud-target-preview needs bearing +/-180, elevation +/-90, range 100..60000 feet"},
    {{"--hud-target-preview", "0,,100"}, "cannot parse float from empty string"},
    {{"--ejection-preview"}, "--ejection-preview needs seat, freefall or chute"},
    {{"--ejection-preview", "Seat"}, "--ejection-preview needs seat, freefall or chute"},
    {{"--dummy-aircraft"}, "--dummy-aircraft needs ID,COUNT"},
    {{"--dummy-aircraft", "f16c"}, "--dummy-aircraft needs ID,COUNT"},
    {{"--dummy-aircraft", "f16c,2,3"},
     "--dummy-aircraft needs a number (invalid digit found in string)"},
    {{"--dummy-aircraft", "zz,2"}, kAircraftList},
    {{"--dummy-aircraft", "f16c,65"}, "--dummy-aircraft needs ID,COUNT"},
    {{"--dummy-aircraft", "f16c,40", "--dummy-aircraft", "mig29,25"},
     "--dummy-aircraft needs ID,COUNT"},
    {{"--dummy-aircraft", "f16c,18446744073709551615", "--dummy-aircraft", "f16c,2"},
     "--dummy-aircraft needs ID,COUNT"},
    {{"--flight-view"}, "--flight-view needs 0..11"},
    {{"--flight-view", "12"}, "--flight-view needs 0..11"},
    {{"--flight-view", "-1"}, "--flight-view needs a number (invalid digit found in string)"},
    {{"--flight-zoom"}, "--flight-zoom needs 0.5..4"},
    {{"--flight-zoom", "inf"}, "--flight-zoom needs a finite value in 0.5..4"},
    {{"--flight-zoom", "0.49"}, "--flight-zoom needs a finite value in 0.5..4"},
    {{"--flight-zoom", "wide"}, "--flight-zoom needs a number (invalid float literal)"},
    {{"--flight-look"}, "--flight-look needs YAW,PITCH in degrees"},
    {{"--flight-look", "10"}, "--flight-look needs YAW,PITCH in degrees"},
    {{"--flight-look", "10,5,3"}, "--flight-look needs a number (invalid float literal)"},
    {{"--flight-look", "361,0"}, "flight look angles must be finite and within -360..360 degrees"},
    {{"--flight-reference"}, "--flight-reference needs player, target or missile"},
    {{"--flight-reference", "wing"}, "--flight-reference needs player, target or missile"},
    {{"--flight-panels"}, "--flight-panels needs a list of panels"},
    {{"--flight-panels", "thought,radar"},
     "unknown replay panel radar: use thought, telemetry, guidance, comms or menu"},
    {{"--animation-probe"}, "--animation-probe needs an output directory"},
    // Replay viewer.
    {{"--watch-replay"}, "--watch-replay needs a recording"},
    {{"--capture-replay"}, "--capture-replay needs a .ppm or .png path"},
    {{"--replay-tick"}, "--replay-tick needs a tick"},
    {{"--replay-tick", "-3"}, "--replay-tick needs a number, not '-3'"},
    {{"--replay-aircraft"}, "--replay-aircraft needs an aircraft id"},
    {{"--replay-aircraft", "4294967296"}, "--replay-aircraft needs a number, not '4294967296'"},
    {{"--replay-speed"}, "--replay-speed needs a speed such as 16 or -2"},
    {{"--replay-speed", "fast"}, "--replay-speed needs a number, not 'fast'"},
    {{"--replay-speed", "inf"}, "--replay-speed needs a speed such as 16 or -2"},
    {{"--replay-speed", "NaN"}, "--replay-speed needs a speed such as 16 or -2"},
    {{"--replay-ui"}, "--replay-ui needs a list of parts"},
    {{"--replay-ui", "labels,hud"},
     "unknown replay interface part hud: use labels, timer, trails, marks, banner, comms or "
     "subtitles"},
    {{"--replay-menu"}, "--replay-menu needs ?, pref, time, help, graphics, sound or controls"},
    {{"--replay-menu", "Pref"},
     "unknown replay menu page Pref: use ?, pref, time, help, graphics, sound or controls"},
    {{"--replay-look-at"}, "--replay-look-at needs aircraft:ID, ground:ID or weapon:ID"},
    {{"--replay-look-at", "tank:3"},
     "tank:3 is not an object: use aircraft:ID, ground:ID or weapon:ID"},
    {{"--replay-look-at", "aircraft:-1"},
     "aircraft:-1 is not an object: use aircraft:ID, ground:ID or weapon:ID"},
    {{"--replay-look-at", "aircraft"},
     "aircraft is not an object: use aircraft:ID, ground:ID or weapon:ID"},
    {{"--replay-panels"}, "--replay-panels needs a list of panels"},
    {{"--replay-panels", "Menu"},
     "unknown replay panel Menu: use thought, telemetry, guidance, comms or menu"},
    // AI and encounter probes.
    {{"--ai-probe-ticks"}, "--ai-probe-ticks requires 1..288000"},
    {{"--ai-probe-ticks", "0"}, "--ai-probe-ticks needs 1 to 288000 ticks, not 0"},
    {{"--ai-probe-ticks", "288001"}, "--ai-probe-ticks needs 1 to 288000 ticks, not 288001"},
    {{"--ai-probe-ticks", "-5"}, "--ai-probe-ticks needs a number, not '-5'"},
    {{"--ai-roster-probe-ticks"}, "--ai-probe-ticks requires 1..288000"},
    {{"--ai-roster-probe-ticks", "0"}, "--ai-roster-probe-ticks needs 1 to 288000 ticks, not 0"},
    {{"--record-mission"}, "--record-mission needs a new path"},
    {{"--record-mission", ""}, "--record-mission needs a new path, not an empty one"},
    {{"--probe-matrix"}, "--probe-matrix needs a new output directory"},
    {{"--probe-track"}, "--probe-track needs an output file"},
    {{"--probe-render"}, "--probe-render needs DIR"},
    {{"--probe-render-view"}, "--probe-render-view needs a view"},
    {{"--probe-render-plane"}, "--probe-render-plane needs an aircraft id"},
    {{"--probe-render-plane", " 3"}, "--probe-render-plane needs an aircraft id"},
    {{"--probe-enemy-aircraft"}, "--probe-enemy-aircraft needs an aircraft"},
    {{"--probe-enemy-aircraft", "mig"}, kAircraftList},
    {{"--probe-friendly-aircraft"}, "--probe-friendly-aircraft needs an aircraft"},
    {{"--probe-enemy-skill"}, "--probe-enemy-skill needs novice|average|experienced|ace"},
    {{"--probe-enemy-skill", "Ace"}, "unknown probe skill"},
    {{"--probe-geometry"}, "--probe-geometry needs head|rear|side"},
    {{"--probe-geometry", "front"}, "unknown probe geometry"},
    {{"--probe-flight-model"}, "--probe-flight-model needs legacy|researched"},
    {{"--probe-flight-model", "hybrid"}, "unknown probe flight model"},
    {{"--probe-ai-flight-model"}, "--probe-ai-flight-model needs standard|all-hybrid"},
    {{"--probe-ai-flight-model", "hy\"b\nrid"},
     "unknown AI flight model \"hy\\\"b\\nrid\"; expected standard, all-hybrid"},
    {{"--probe-wing-size"}, "--probe-wing-size needs 1..5"},
    {{"--probe-wing-size", "6"}, "--probe-wing-size needs 1..5"},
    {{"--probe-wing-size", "x"},
     "--probe-wing-size needs a number (invalid digit found in string)"},
    {{"--probe-fight"}, "--probe-fight needs FRIENDLY:ENEMY, each 1..15"},
    {{"--probe-fight", "12"}, "--probe-fight needs FRIENDLY:ENEMY, each 1..15"},
    {{"--probe-fight", "16:3"}, "--probe-fight needs FRIENDLY:ENEMY, each 1..15"},
    {{"--probe-lose-player"}, "--probe-lose-player needs a tick"},
    {{"--probe-lose-player", "soon"}, "--probe-lose-player needs a number, not 'soon'"},
    {{"--probe-player-home"}, "--probe-player-home needs FROM:UNTIL ticks"},
    {{"--probe-player-home", "10"}, "--probe-player-home needs FROM:UNTIL ticks"},
    {{"--probe-player-home", "10:x"},
     "--probe-player-home needs a number (invalid digit found in string)"},
    {{"--probe-fuel"}, "--probe-fuel needs pounds of internal fuel"},
    {{"--probe-fuel", "100001"}, "--probe-fuel needs 0..100000 pounds"},
    {{"--probe-fuel", "lots"}, "--probe-fuel needs a number (invalid float literal)"},
    {{"--probe-missile-release"},
     "--probe-missile-release needs empty, close, head-ir, maddog, unlocked-ir or max-range"},
    {{"--probe-missile-release", "far"},
     "--probe-missile-release needs empty, close, head-ir, maddog, unlocked-ir or max-range"},
    {{"--probe-trace"}, "--probe-trace needs seconds"},
    {{"--probe-trace", "0"}, "--probe-trace needs 0..3600 seconds"},
    {{"--probe-trace", "3600.5"}, "--probe-trace needs 0..3600 seconds"},
    {{"--probe-trace", "nan"}, "--probe-trace needs 0..3600 seconds"},
    {{"--probe-fuel-trace", "x"}, "--probe-fuel-trace needs a number (invalid float literal)"},
    {{"--probe-rotor-trace"}, "--probe-rotor-trace needs seconds"},
    {{"--ai-observe-hz"}, "--ai-observe-hz needs 120, 60, 40, 30 or 20"},
    {{"--ai-observe-hz", "50"}, "--ai-observe-hz needs 120, 60, 40, 30 or 20"},
    {{"--ai-observe-hz", "x"}, "--ai-observe-hz needs 120, 60, 40, 30 or 20"},
    // Scripted probe events.
    {{"--probe-fault"}, "--probe-fault needs TICK:INDEX (0..44)"},
    {{"--probe-fault", "100"}, "--probe-fault needs TICK:INDEX"},
    {{"--probe-fault", "100:45"}, "fault index must be 0..44"},
    {{"--probe-fault", "x:45"}, "fault index must be 0..44"},
    {{"--probe-fault", "x:4"}, "--probe-fault needs a number (invalid digit found in string)"},
    {{"--probe-threat"}, "--probe-threat needs TICK:hit|gun|aaa"},
    {{"--probe-threat", "100"}, "--probe-threat needs TICK:hit|gun|aaa"},
    {{"--probe-threat", "100:HIT"}, "unknown probe threat"},
    {{"--probe-threat", "x:hit"}, "--probe-threat needs a number (invalid digit found in string)"},
    {{"--probe-wing-order"}, "--probe-wing-order needs TICK:ORDER"},
    {{"--probe-wing-order", "600"},
     "--probe-wing-order needs TICK:bug-out, TICK:land-selected, TICK:attack-on-contact, "
     "TICK:engage-my-target or TICK:sort, each optionally followed by @MEMBER"},
    {{"--probe-wing-order", "600:sort@5"}, "--probe-wing-order @MEMBER needs 1..4"},
    {{"--probe-wing-order", "600:sort@"},
     "--probe-wing-order needs TICK:bug-out, TICK:land-selected, TICK:attack-on-contact, "
     "TICK:engage-my-target or TICK:sort, each optionally followed by @MEMBER"},
    {{"--probe-wing-order", "600:Sort"},
     "--probe-wing-order needs TICK:bug-out, TICK:land-selected, TICK:attack-on-contact, "
     "TICK:engage-my-target or TICK:sort, each optionally followed by @MEMBER"},
    {{"--probe-wing-order", "x:sort"}, "--probe-wing-order needs a number, not 'x'"},
    {{"--probe-attack"}, "--probe-attack needs TICK or TICK:REPEAT_SECONDS"},
    {{"--probe-attack", "1200:0"}, "--probe-attack needs 0..3600 repeat seconds"},
    {{"--probe-attack", ":5"}, "--probe-attack needs TICK or TICK:REPEAT_SECONDS"},
    {{"--probe-attack", "x:5"}, "--probe-attack needs TICK or TICK:REPEAT_SECONDS"},
    {{"--probe-player-lock"}, "--probe-player-lock needs TICK:ID"},
    {{"--probe-player-lock", "600:"}, "--probe-player-lock needs TICK:ID"},
    {{"--probe-player-lock", "x:7"}, "--probe-player-lock needs a number, not 'x'"},
    {{"--probe-wing-route"}, "--probe-wing-route needs EAST_NM:NORTH_NM:ALTITUDE_FT"},
    {{"--probe-wing-route", "10:-5:60001"},
     "--probe-wing-route needs EAST_NM:NORTH_NM:ALTITUDE_FT"},
    {{"--probe-wing-route", "10:-5"}, "--probe-wing-route needs EAST_NM:NORTH_NM:ALTITUDE_FT"},
    {{"--probe-wing-route", "10:y:5"}, "--probe-wing-route needs a number (invalid float literal)"},
    {{"--probe-group"}, "--probe-group needs GROUP:CHOICE[:survive], group 1..6"},
    {{"--probe-group", "7:0"}, "--probe-group needs GROUP:CHOICE[:survive], group 1..6"},
    {{"--probe-group", "1:2:live"}, "--probe-group needs GROUP:CHOICE[:survive], group 1..6"},
    {{"--probe-render-at"}, "--probe-render-at needs TICK,..."},
    {{"--probe-render-at", "100,,200"}, "--probe-render-at needs TICK,..."},
    // AI flight and quick-mission options.
    {{"--enemy-skill"}, "--enemy-skill needs novice or average"},
    {{"--enemy-skill", "experienced"}, "--enemy-skill needs novice or average"},
    {{"--separation"}, "--separation needs a distance in nautical miles"},
    {{"--separation", "15"},
     "--separation needs one of [1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 75.0, 100.0, 150.0, 200.0, "
     "300.0] nautical miles"},
    {{"--separation", "far"}, "--separation needs a number (invalid float literal)"},
    {{"--surface-seed"}, "--surface-seed needs a number"},
    {{"--surface-seed", "4294967296"},
     "--surface-seed needs a number (number too large to fit in target type)"},
    {{"--ground-target"}, "--ground-target needs a template stem, for example QTAAA"},
    {{"--combat-command"},
     "--combat-command needs "
     "arm/jettison/clear/class/fail/next/target/designate/damage/incoming/target-jammer"},
    {{"--combat-command", "fire"}, "unknown combat setup command"},
    {{"--airport-probe"}, "--airport-probe needs ID,X,Y,Z,NAV,GEAR[,HEADING,PITCH]"},
    {{"--airport-probe", "3,1,2,3,1,0,0"},
     "--airport-probe needs ID,X,Y,Z,NAV,GEAR[,HEADING,PITCH]"},
    {{"--airport-probe", "3,1,2,inf,1,0"}, "airport probe position must be finite"},
    {{"--airport-probe", "3,1,2,3,1,2"}, "airport probe flags need 0 or 1"},
    {{"--airport-probe", "3,1,2,3,1,0,10,91"},
     "airport probe heading/pitch outside bounded degree range"},
    {{"--airport-probe", "3,x,2,3,1,0"}, "--airport-probe needs a number (invalid float literal)"},
    {{"--airport-probe", "x,1,2,3,7,0"},
     "--airport-probe needs a number (invalid digit found in string)"},
    // Flight diagnostics.
    {{"--flight-fault"}, "--flight-fault needs TICK:INDEX with a system fault index 0..44"},
    {{"--flight-fault", "600:45"},
     "--flight-fault needs TICK:INDEX with a system fault index 0..44"},
    {{"--flight-fault", "600"}, "--flight-fault needs TICK:INDEX with a system fault index 0..44"},
    {{"--flight-fault", "10:3:4"},
     "--flight-fault needs TICK:INDEX with a system fault index 0..44"},
    {{"--flight-start"},
     "--flight-start needs X,Z,HEADING_DEGREES,AGL_FEET (feet from the map's south-west corner)"},
    {{"--flight-start", "100,200,90,9.99"},
     "--flight-start needs X,Z,HEADING_DEGREES,AGL_FEET (feet from the map's south-west corner)"},
    {{"--flight-start", "100,200,90"},
     "--flight-start needs X,Z,HEADING_DEGREES,AGL_FEET (feet from the map's south-west corner)"},
    {{"--flight-start", "100, 200,90,10"},
     "--flight-start needs X,Z,HEADING_DEGREES,AGL_FEET (feet from the map's south-west corner)"},
    {{"--flight-fuel"}, "--flight-fuel needs internal fuel in pounds"},
    {{"--flight-fuel", "-0.5"}, "--flight-fuel needs 0..100000 pounds"},
    {{"--flight-fuel", "100000.5"}, "--flight-fuel needs 0..100000 pounds"},
    {{"--flight-fuel", "abc"}, "invalid float literal"},
    {{"--flight-cheat"},
     "--flight-cheat needs extra-g, no-g-effects, no-spins, no-crashes, unlimited-fuel, "
     "unlimited-ammo, easy-physics, invulnerable or realistic-damage"},
    {{"--flight-cheat", "god"},
     "--flight-cheat needs extra-g, no-g-effects, no-spins, no-crashes, unlimited-fuel, "
     "unlimited-ammo, easy-physics, invulnerable or realistic-damage"},
    {{"--flight-trace"}, "--flight-trace needs a tick count"},
    {{"--flight-trace", "x"}, "invalid digit found in string"},
    {{"--flight-bay"}, "missing bay fraction"},
    {{"--flight-bay", "1.5"}, "--flight-bay requires 0..1"},
    {{"--flight-bay", "open"}, "--flight-bay needs a number (invalid float literal)"},
    {{"--flight-devices"}, "animation preview needs comma-separated values"},
    {{"--flight-devices", "1,1,0,0"},
     "--flight-devices requires G,F,B,H,AB in 0..1; --flight-controls requires pitch,roll,rudder "
     "in -1..1"},
    {{"--flight-devices", "1,x,0,0,1"}, "--flight-devices needs a number, not 'x'"},
    {{"--flight-controls"}, "animation preview needs comma-separated values"},
    {{"--flight-controls", "0,0"},
     "--flight-devices requires G,F,B,H,AB in 0..1; --flight-controls requires pitch,roll,rudder "
     "in -1..1"},
    {{"--flight-controls", "0,0,1.5"},
     "--flight-devices requires G,F,B,H,AB in 0..1; --flight-controls requires pitch,roll,rudder "
     "in -1..1"},
    {{"--flight-throttle"}, "missing flight throttle"},
    {{"--flight-throttle", "1.0001"}, "--flight-throttle requires 0..1"},
    {{"--flight-throttle", "inf"}, "--flight-throttle requires 0..1"},
    {{"--flight-probe-ticks"}, "--flight-probe-ticks needs a tick count"},
    {{"--flight-probe-ticks", "7201"}, "rendered flight probe limited to one minute"},
    {{"--headless-flight"}, "--headless-flight needs tick count"},
    {{"--headless-flight", "1e3"},
     "--headless-flight needs a number (invalid digit found in string)"},
    {{"--maneuver"},
     "--maneuver needs level, takeoff, pull, loop, roll, stall, spin, bank-left, bank-right or "
     "hover"},
    {{"--maneuver", "Level"}, "unsupported maneuver"},
    {{"--native-flight-tables"},
     "--native-flight-tables needs a directory containing sine-q15.bin and atan-pa.bin"},
    {{"--native-flight-trig"}, "--native-flight-trig needs extracted sine-q15.bin path"},
    // Network.
    {{"--connect"}, "--connect needs HOST or HOST:PORT"},
    {{"--host"}, "--host needs a mission file"},
    {{"--callsign"}, "--callsign needs a name"},
    {{"--slot"}, "--slot needs a plane number"},
    {{"--password"}, "--password needs the password"},
    {{"--port"}, "--port needs a port number"},
    {{"--name"}, "--name needs a name"},
    {{"--open-planes"}, "--open-planes needs friendly, all or plane numbers"},
    {{"--master"}, "--master needs HOST or HOST:PORT"},
    {{"--find-games"}, "--find-games needs a number of seconds, 0.1 to 3600"},
    {{"--find-games", "0.05"}, "--find-games needs a number of seconds, 0.1 to 3600"},
    {{"--find-games", "nan"}, "--find-games needs a number of seconds, 0.1 to 3600"},
    {{"--map-port"}, "--map-port needs a number of seconds, 0 to 3600"},
    {{"--map-port", "3601"}, "--map-port needs a number of seconds, 0 to 3600"},
    {{"--browse"}, "--browse needs a number of seconds, 0.1 to 3600"},
    {{"--browse", " 5"}, "--browse needs a number of seconds, 0.1 to 3600"},
    // Recording tools.
    {{"--recording-info"}, "--recording-info needs a recording"},
    {{"--recording-log"}, "--recording-log needs a recording"},
    {{"--recording-acmi"}, "--recording-acmi needs a recording"},
    {{"--recording-diff", "a"}, "--recording-diff needs two recordings"},
    {{"--recording-diff"}, "--recording-diff needs two recordings"},
    {{"--convert-capture"}, "--convert-capture needs a capture"},
    {{"--out"}, "--out needs a path"},
    {{"--from"}, "--from needs seconds of mission time"},
    {{"--from", "-1"}, "--from needs seconds of mission time, 0 or more"},
    {{"--from", "x"}, "--from needs a number, not 'x'"},
    {{"--to", "inf"}, "--to needs seconds of mission time, 0 or more"},
    {{"--ids"}, "--ids needs aircraft ids such as 0,7"},
    {{"--ids", "0,,7"}, "--ids needs a number, not ''"},
    {{"--rate"}, "--rate needs samples per second"},
    {{"--rate", "0"}, "--rate needs samples per second above 0 and at most 120"},
    {{"--rate", "120.5"}, "--rate needs samples per second above 0 and at most 120"},
    {{"--rate", "x"}, "--rate needs a number, not 'x'"},
    // Input.
    {{"--record-input"}, "--record-input needs a new path"},
    {{"--replay-input"}, "--replay-input needs a tape path"},
    {{"--input-profile"}, "--input-profile needs a path"},
    {{"--input-script"}, "--input-script needs a script file"},
    {{"--monitor-inputs"}, "--monitor-inputs needs seconds"},
    {{"--monitor-inputs", "-5"}, "--monitor-inputs needs a number, not '-5'"},
    {{"--test-rumble"}, "--test-rumble needs a device id or only"},
    {{"--write-input-profile"}, "--write-input-profile needs a new path"},
    // Weapons and sensors.
    {{"--record-combat"}, "--record-combat requires a new path"},
    {{"--replay-combat"}, "--replay-combat requires a path"},
    {{"--combat-probe-ticks"}, "--combat-probe-ticks requires 1..7200"},
    {{"--combat-probe-ticks", "0"}, "combat probe tick limit exceeded"},
    {{"--combat-probe-ticks", "7201"}, "combat probe tick limit exceeded"},
    {{"--combat-probe-ticks", " 5"},
     "--combat-probe-ticks needs a number (invalid digit found in string)"},
    {{"--gunsight-probe"}, "--gunsight-probe needs a probe name"},
    {{"--gunsight-probe", "orbit"},
     "--gunsight-probe needs one of pin-orbit, fire-no-target, track-out-of-arc, splash-105"},
    {{"--gunsight-dump"}, "--gunsight-dump needs a CSV path"},
    {{"--loadout"}, "--loadout needs none or guns"},
    {{"--loadout", "all"},
     "--loadout needs none (every store off) or guns (everything but the gun off)"},
    {{"--weapon-slot"}, "--weapon-slot requires a 1-based PT weapon slot"},
    {{"--weapon-slot", "x"}, "--weapon-slot needs a number (invalid digit found in string)"},
    {{"--sensor-channel"}, "--sensor-channel needs radar or ir"},
    {{"--sensor-channel", "IR"}, "--sensor-channel needs radar or ir"},
    {{"--scope-range"}, "--scope-range needs a recovered scope setting in nautical miles"},
    {{"--scope-range", "30"}, "--scope-range needs 5, 10, 25, 50, 100 or 150"},
    {{"--scope-range", "x"}, "--scope-range needs a number (invalid float literal)"},
    // Validation.
    {{"--validate-wing-loadout"}, "--validate-wing-loadout needs an output directory"},
};

TEST(OptionValues, EveryRefusalHasItsOwnMessage) {
    for (const Refusal& row : kRefusals) {
        std::string label;
        for (const std::string& a : row.arguments)
            label += "[" + a + "] ";
        EXPECT_EQ(error_of(row.arguments), row.message) << label;
    }
}

TEST(OptionValues, TheLoopKnowsEveryOption) {
    // 206 names, four of them --help, -h, --version and -V.
    EXPECT_EQ(known_option_count(), 202u);
}

TEST(OptionValues, AValueIsTheNextArgumentWhateverItLooksLike) {
    EXPECT_EQ(options_of({"--snapshot", "--help"}).captures.snapshot, Path("--help"));
    EXPECT_EQ(options_of({"--callsign", "-V"}).network.callsign, "-V");
    EXPECT_EQ(options_of({"--theater", "~ukr1"}).modes.theater, "~UKR1");
}

// Accepted values and what they store.
struct Acceptance {
    std::vector<std::string> arguments;
    std::function<bool(const Options&)> holds;
};

const std::vector<Acceptance> kAcceptances = {
    {{"--ground-start", " 12 "}, [](const Options& o) { return o.modes.ground_start == 12u; }},
    {{"--ground-start", "+12"}, [](const Options& o) { return o.modes.ground_start == 12u; }},
    {{"--aircraft", "MIG29"},
     [](const Options& o) { return o.modes.aircraft == AircraftId::Mig29; }},
    {{"--weather-condition", "+5"},
     [](const Options& o) { return o.modes.weather_condition == 5; }},
    {{"--defenses", "+1", "0"},
     [](const Options& o) { return o.modes.aaa_level == 1 && o.modes.sam_level == 0; }},
    {{"--window-size", "3840x2160"},
     [](const Options& o) { return o.modes.window_width == 3840 && o.modes.window_size_given; }},
    {{"--ai-mission", " Self_Defense "},
     [](const Options& o) { return o.modes.ai_mission == mission::MissionIntent::SelfDefense; }},
    {{"--render-scale", "110", "--original-graphics", "--shadows", "high"},
     [](const Options& o) {
         return o.modes.graphics_overrides ==
                std::vector<std::pair<std::string, std::string>>{
                    {"--render-scale", "110"}, {"--original-graphics", ""}, {"--shadows", "high"}};
     }},
    {{"--quick-mission", "--free-flight"},
     [](const Options& o) { return o.modes.launch_mode == LaunchMode::FreeFlight; }},
    {{"--capture-terrain", "a.ppm", "--free-flight"},
     [](const Options& o) {
         return o.modes.launch_mode == LaunchMode::FreeFlight && o.captures.capture_run;
     }},
    {{"--controls-menu"},
     [](const Options& o) {
         return o.modes.flight_menu && o.modes.controls_menu &&
                o.modes.launch_mode == LaunchMode::FreeFlight;
     }},
    {{"--systems-preview", "+12,13", "--systems-preview", "14"},
     [](const Options& o) { return o.captures.systems_preview == std::vector<std::uint64_t>{14}; }},
    {{"--sight-preview", "-360,89,100.5"},
     [](const Options& o) {
         return o.captures.sight_preview && o.captures.sight_preview->ticks == 101.0 &&
                o.modes.live_fire;
     }},
    {{"--hud-target-preview", "-180,90,60000"},
     [](const Options& o) { return o.captures.hud_target_preview.has_value(); }},
    {{"--dummy-aircraft", "f16c,2", "--dummy-aircraft", "MIG29,62"},
     [](const Options& o) {
         return o.captures.dummy_aircraft ==
                    std::vector<std::pair<AircraftId, std::uint64_t>>{{AircraftId::F16C, 2},
                                                                      {AircraftId::Mig29, 62}} &&
                o.modes.launch_mode == LaunchMode::FreeFlight;
     }},
    {{"--flight-view", "13"}, [](const Options& o) { return o.captures.flight_view == 13; }},
    {{"--flight-zoom", "4", "--flight-zoom", "0.5"},
     [](const Options& o) { return o.captures.flight_zoom == 0.5f; }},
    {{"--flight-look", "-360,45"},
     [](const Options& o) {
         return o.captures.look_yaw_deg == -360.0f && o.captures.look_pitch_deg == 45.0f;
     }},
    {{"--flight-panels", "thought, ,menu"},
     [](const Options& o) {
         return o.captures.open_panels == std::vector{replay_viewer::PanelKind::Thought,
                                                      replay_viewer::PanelKind::Menu} &&
                o.captures.debug_panels;
     }},
    {{"--replay-tick", " 40 "}, [](const Options& o) { return o.replay.viewer.start_tick == 40u; }},
    {{"--replay-speed", " -2 "},
     [](const Options& o) { return o.replay.viewer.playback_speed == -2.0; }},
    {{"--replay-speed", "0"},
     [](const Options& o) { return o.replay.viewer.playback_speed == 0.0; }},
    {{"--replay-clean", "--replay-ui", "labels"},
     [](const Options& o) {
         return !o.replay.viewer.ui.clean && o.replay.viewer.ui.labels && !o.replay.viewer.ui.timer;
     }},
    {{"--replay-ui", "none", "--replay-clean"},
     [](const Options& o) { return o.replay.viewer.ui.clean && !o.replay.viewer.ui.labels; }},
    {{"--replay-ui", "labels,timer,subtitles,marks,banner"},
     [](const Options& o) { return o.replay.viewer == replay_viewer::ViewerSettings{}; }},
    {{"--replay-menu", "?"}, [](const Options& o) { return o.replay.viewer.menu_page == 0; }},
    {{"--replay-look-at", "weapon : +7"},
     [](const Options& o) {
         return o.replay.viewer.look_at ==
                replay_viewer::LookAt{replay_viewer::SubjectKind::Weapon, 7};
     }},
    {{"--ai-probe-ticks", " +600 "},
     [](const Options& o) {
         return o.probes.ai_probe_ticks == 600u && !o.probes.ai_roster_probe && o.modes.ai_wings;
     }},
    {{"--ai-probe-ticks", "5", "--ai-roster-probe-ticks", "7"},
     [](const Options& o) { return o.probes.ai_probe_ticks == 7u && o.probes.ai_roster_probe; }},
    {{"--probe-trace", "0.001", "--probe-fuel-trace", "3600"},
     [](const Options& o) {
         return o.probes.probe.trace_ticks == 1u && o.probes.probe.fuel_trace_ticks == 432000u;
     }},
    {{"--ai-lean-sensors", "--probe-guns"},
     [](const Options& o) {
         return o.probes.probe.test_settings.lean_sensors && o.probes.probe.player_guns;
     }},
    {{"--ai-lean-sensors", "off"},
     [](const Options& o) { return !o.probes.probe.test_settings.lean_sensors; }},
    {{"--ai-observe-hz", "40"},
     [](const Options& o) { return o.probes.probe.test_settings.observe_every == 3u; }},
    {{"--probe-ai-flight-model", "ALL_Hybrid"},
     [](const Options& o) {
         return o.probes.probe.ai_flight_model == ai::AiFlightModel::AllHybrid;
     }},
    {{"--probe-wing-order", "600:sort@+2"},
     [](const Options& o) {
         return o.probes.probe.wing_orders ==
                std::vector<ProbeWingOrder>{{600, WingOrder::Sort, 2}};
     }},
    {{"--probe-attack", "1200"},
     [](const Options& o) {
         return o.probes.probe.attack == std::pair<std::uint64_t, std::uint64_t>{1200, 0};
     }},
    {{"--probe-attack", "1200:0.001"},
     [](const Options& o) {
         return o.probes.probe.attack == std::pair<std::uint64_t, std::uint64_t>{1200, 1};
     }},
    {{"--probe-player-lock", "600:7"},
     [](const Options& o) {
         return o.probes.probe.data_link && o.probes.probe.player_locks.size() == 1;
     }},
    {{"--probe-wing-route", "10:-5:0"},
     [](const Options& o) { return o.probes.probe.wing_route.size() == 1; }},
    {{"--probe-group", "1:3:survive:more"},
     [](const Options& o) {
         return o.probes.probe.groups.size() == 1 && o.probes.probe.groups[0].group == 0 &&
                o.probes.probe.groups[0].choice == 3 && o.probes.probe.groups[0].survive;
     }},
    {{"--probe-render-at", "100,200", "--probe-render-at", "300"},
     [](const Options& o) {
         return o.probes.probe.render_ticks == std::vector<std::uint64_t>{300};
     }},
    {{"--separation", "20.0"}, [](const Options& o) { return o.ai.separation_nm == 20.0; }},
    {{"--airport-probe", "3,1,2,3,1,0,-720,-90"},
     [](const Options& o) {
         return o.ai.airport_probe && o.ai.airport_probe->id == 3 && o.ai.airport_probe->nav &&
                !o.ai.airport_probe->gear && o.ai.airport_probe->attitude;
     }},
    {{"--combat-command", "chaff"},
     [](const Options& o) {
         return o.modes.live_fire && o.modes.launch_mode == LaunchMode::FreeFlight &&
                o.ai.combat_setup.size() == 1;
     }},
    {{"--flight-fault", "600:44", "--flight-cheat", "unlimited-fuel", "--flight-cheat",
      "unlimited-fuel"},
     [](const Options& o) {
         return o.flight.flight_faults.size() == 1 && o.flight.flight_cheats.size() == 2;
     }},
    {{"--flight-start", "100,200,90,10"},
     [](const Options& o) {
         return o.flight.flight_start && o.flight.flight_start->agl_ft == 10.0;
     }},
    {{"--flight-devices", " 1 , 1,0,0,1"},
     [](const Options& o) {
         return o.flight.flight_devices && o.flight.flight_devices->size() == 5;
     }},
    {{"--flight-controls", "-1,0,1"},
     [](const Options& o) {
         return o.flight.flight_controls && o.flight.flight_controls->front() == -1.0;
     }},
    {{"--flight-probe-ticks", "0"},
     [](const Options& o) { return o.flight.flight_probe_ticks == 0u; }},
    {{"--maneuver", "settle:anything"},
     [](const Options& o) { return o.flight.maneuver == "settle:anything"; }},
    {{"--native-flight-trig", "s.bin"},
     [](const Options& o) { return o.flight.native_flight_report; }},
    {{"--retail-stall-speeds"}, [](const Options& o) { return o.flight.retail_stall_speeds; }},
    {{"--map-port", "0", "--find-games", "0.1", "--browse", "3600"},
     [](const Options& o) {
         return o.network.map_port_seconds == 0.0 && o.network.find_games_seconds == 0.1 &&
                o.network.browse_seconds == 3600.0;
     }},
    {{"--from", "-0", "--rate", " 60 ", "--ids", "0, 7"},
     [](const Options& o) {
         return o.recordings.export_from_s == 0.0 && o.recordings.export_rate_hz == 60.0 &&
                o.recordings.export_ids == std::vector<std::uint32_t>{0, 7};
     }},
    {{"--recording-diff", "a", "b"},
     [](const Options& o) { return o.recordings.recording_diff.has_value(); }},
    {{"--monitor-inputs", "30", "--list-inputs"},
     [](const Options& o) { return o.input.device_tool->monitor_seconds == 2u; }},
    {{"--list-inputs", "--monitor-inputs", " 30"},
     [](const Options& o) { return o.input.device_tool->monitor_seconds == 30u; }},
    {{"--monitor-inputs", "30", "--test-rumble", "only"},
     [](const Options& o) { return o.input.device_tool->monitor_seconds == 30u; }},
    {{"--test-rumble", "only"},
     [](const Options& o) {
         return o.input.device_tool->monitor_seconds == 2u &&
                o.input.device_tool->rumble_device == "only";
     }},
    {{"--no-controllers"}, [](const Options& o) { return !o.input.controllers_enabled; }},
    {{"--combat-probe-ticks", "7200"},
     [](const Options& o) { return o.weapons.combat_probe_ticks == 7200u && o.modes.live_fire; }},
    {{"--scope-range", "25.0"}, [](const Options& o) { return o.weapons.scope_range == 2; }},
    {{"--missile-sag"},
     [](const Options& o) { return o.weapons.missile_sag && o.weapons.missile_acceptance; }},
    {{"--validate-maps", "--validate-ils"},
     [](const Options& o) { return o.validation.validate_maps && o.validation.validate_ils; }},
};

TEST(OptionValues, AcceptedValuesAreStored) {
    for (const Acceptance& row : kAcceptances) {
        std::string label;
        for (const std::string& a : row.arguments)
            label += "[" + a + "] ";
        EXPECT_TRUE(row.holds(options_of(row.arguments))) << label;
    }
}

TEST(OptionValues, ListsHaveTheirLimits) {
    std::vector<std::string> arguments;
    for (int i = 0; i < 64; ++i) {
        arguments.push_back("--flight-fault");
        arguments.push_back("10:1");
    }
    EXPECT_EQ(options_of(arguments).flight.flight_faults.size(), 64u);
    arguments.push_back("--flight-fault");
    arguments.push_back("10:1");
    EXPECT_EQ(error_of(arguments),
              "--flight-fault needs TICK:INDEX with a system fault index 0..44");

    std::vector<std::string> events;
    for (int i = 0; i < 40; ++i)
        events.insert(events.end(), {"--probe-fault", "1:1"});
    for (int i = 0; i < 24; ++i)
        events.insert(events.end(), {"--probe-threat", "1:gun"});
    EXPECT_EQ(options_of(events).probes.probe.controlled_events.size(), 64u);
    auto threat = events;
    threat.push_back("--probe-threat");
    EXPECT_EQ(error_of(threat), "at most 64 controlled threats per probe");
    events.push_back("--probe-fault");
    EXPECT_EQ(error_of(events), "at most 64 controlled threats/faults per probe");

    std::vector<std::string> commands;
    for (int i = 0; i < 32; ++i)
        commands.insert(commands.end(), {"--combat-command", "arm"});
    auto compatibility_after = commands;
    compatibility_after.push_back("--compatibility-weapons");
    EXPECT_EQ(options_of(compatibility_after).ai.combat_setup.size(), 33u);
    auto compatibility_before = commands;
    compatibility_before.insert(compatibility_before.begin(), "--compatibility-weapons");
    EXPECT_EQ(options_of(compatibility_before).ai.combat_setup.size(), 33u);
    commands.insert(commands.end(), {"--combat-command", "arm"});
    EXPECT_EQ(error_of(commands), "too many combat setup commands");
}

TEST(OptionValues, InputScriptIsReadThroughTheSettingsReader) {
    const auto dir = std::filesystem::temp_directory_path() / "kerv-cli-script-test";
    std::filesystem::create_directories(dir);
    const auto small = dir / "small.txt";
    std::ofstream(small) << "wait 10\n";
    EXPECT_EQ(options_of({"--input-script", small.string()}).input.input_script, "wait 10\n");
    const auto large = dir / "large.txt";
    std::ofstream(large) << std::string(262'145, 'x');
    EXPECT_EQ(error_of({"--input-script", large.string()}),
              large.string() + ": settings file exceeds 256 KiB");
    const std::string missing = (dir / "missing.txt").string();
    EXPECT_TRUE(error_of({"--input-script", missing}).starts_with(missing + ": "));
    std::filesystem::remove_all(dir);
}

TEST(ValueText, UnlabelledNumbersDoNotTrim) {
    EXPECT_EQ(read_u64("+12"), 12u);
    EXPECT_EQ(read_u64(" 12").error(), kInvalidDigit);
    EXPECT_EQ(read_u64("+").error(), kInvalidDigit);
    EXPECT_EQ(read_u64("").error(), kEmptyInteger);
    EXPECT_EQ(read_u64("18446744073709551616").error(), kIntegerTooLarge);
    EXPECT_EQ(read_u8("255"), 255);
    EXPECT_EQ(read_u8("256").error(), kIntegerTooLarge);
    EXPECT_EQ(read_f64("-1.5e2"), -150.0);
    EXPECT_TRUE(std::isinf(*read_f64("-Infinity")));
    EXPECT_TRUE(std::isnan(*read_f64("NaN")));
    EXPECT_EQ(read_f64("nan(1)").error(), kInvalidFloat);
    EXPECT_EQ(read_f64("+-1").error(), kInvalidFloat);
    EXPECT_EQ(read_f64(" 1").error(), kInvalidFloat);
    EXPECT_EQ(read_f64("").error(), kEmptyFloat);
    EXPECT_EQ(read_f64("1e999"), std::numeric_limits<double>::infinity());
}

TEST(ValueText, InvalidUnicodeBecomesReplacementCharacters) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF", "a\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD"}, // an encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lossy_utf8(c.in), c.out);
    EXPECT_EQ(lossy_utf16(u"a\xD800"
                          u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(lossy_utf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(PreviewModes, BloomAndSeekerTimesTakeTheirNumbers) {
    EXPECT_TRUE(cockpit::is_gunsight_preview_mode("bloom12"));
    EXPECT_FALSE(cockpit::is_gunsight_preview_mode("bloom"));
    EXPECT_TRUE(cockpit::is_targeting_preview_mode("seeker-ttg:AGM:2:490"));
    EXPECT_FALSE(cockpit::is_targeting_preview_mode("seeker-ttg:AGM:2"));
    EXPECT_FALSE(cockpit::is_gunsight_preview_mode("lase"));
}

} // namespace
} // namespace kerv_app::cli
