#pragma once
// The options record of one run: every command-line option with its default, filled by the
// parse loop and read by every later phase.

#include "kerv_app/mission_intent.hpp"
#include "kerv_app/replay_values.hpp"
#include "kerv_formats/aircraft.hpp"
#include "kerv_sim/ai/test_settings.hpp"
#include "kerv_sim/combat/command_text.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kerv_app::cli {

namespace ai = kerv_sim::ai;
namespace combat = kerv_sim::combat;

using kerv_formats::aircraft::AircraftId;
using Path = std::filesystem::path;

enum class LaunchMode : std::uint8_t { Menus, QuickMission, Viewer, FreeFlight, WatchedReplay };

// Modes, selection, mission, window and graphics.
struct ModeOptions {
    LaunchMode launch_mode = LaunchMode::Menus;
    bool launch_quick_mission = false;
    bool smoke_test = false;
    std::optional<Path> import_source;
    bool import_only = false;
    std::optional<AircraftId> aircraft;
    std::string theater = "UKR";
    std::optional<std::uint32_t> ground_start;
    std::optional<std::uint32_t> enemy_ground_start;
    std::optional<std::uint8_t> weather_condition;
    std::uint8_t aaa_level = 3;
    std::uint8_t sam_level = 3;
    bool ai_wings = false;
    mission::MissionIntent ai_mission = mission::MissionIntent::Free;
    bool live_fire = false;
    bool mission_brief = false;
    bool flight_map = false;
    bool flight_menu = false;
    bool controls_menu = false;
    std::optional<std::string> background;
    bool no_audio = false;
    bool windowed = false;
    std::uint32_t window_width = 960;
    std::uint32_t window_height = 720;
    bool window_size_given = false;
    std::vector<std::pair<std::string, std::string>> graphics_overrides;
};

enum class DamageSection : std::uint8_t { Nose, Cockpit, Core, LeftWing, RightWing, Tail };
enum class FlightReference : std::uint8_t { Player, Target, Missile };

struct SightPreview {
    double heading_deg = 0;
    double elevation_deg = 0;
    double ticks = 0;
};
struct HudTargetPreview {
    double bearing_deg = 0;
    double elevation_deg = 0;
    double range_ft = 0;
};

// Captures, snapshots, previews and flight presentation.
struct CaptureOptions {
    std::optional<Path> snapshot;
    std::string snapshot_state = "normal";
    std::optional<Path> scene_capture;
    bool scene_capture_requested = false;
    bool capture_run = false;
    std::optional<Path> hud_snapshot;
    std::string hud_snapshot_state = "forward";
    std::optional<Path> panel_snapshot;
    std::optional<std::string> window_layout_state;
    std::optional<std::string> target_cam_preview;
    std::vector<std::uint64_t> systems_preview;
    bool small_instrument_layout = false;
    std::optional<std::uint8_t> instrument_page;
    std::optional<std::uint64_t> countermeasure_preview;
    std::optional<double> damage_preview;
    std::uint64_t damage_preview_ticks = 240;
    DamageSection damage_preview_section = DamageSection::Nose;
    std::optional<SightPreview> sight_preview;
    std::optional<HudTargetPreview> hud_target_preview;
    std::optional<std::string> ejection_preview;
    std::vector<std::pair<AircraftId, std::uint64_t>> dummy_aircraft;
    std::uint8_t flight_view = 0;
    float flight_zoom = 1.0f;
    float look_yaw_deg = 0.0f;
    float look_pitch_deg = 0.0f;
    FlightReference flight_reference = FlightReference::Player;
    std::vector<replay_viewer::PanelKind> open_panels;
    bool debug_panels = false;
    bool weapon_diagnostics = false;
    std::optional<Path> animation_probe;
};

// Replay viewer.
struct ReplayOptions {
    std::optional<Path> recording;
    std::optional<Path> capture;
    bool capture_requested = false;
    replay_viewer::ViewerSettings viewer;
};

enum class ProbeSkill : std::uint8_t { Novice, Average, Experienced, Ace };
enum class ProbeGeometry : std::uint8_t { Head, Rear, Side };
enum class ProbeFlightModel : std::uint8_t { Legacy, Researched };
enum class MissileRelease : std::uint8_t { Empty, Close, HeadIr, Maddog, UnlockedIr, MaxRange };
enum class ProbeEventKind : std::uint8_t { Fault, Hit, Gun, Aaa };
enum class WingOrder : std::uint8_t {
    EngageMyTarget,
    AttackOnContact,
    BugOut,
    LandAtSelected,
    Sort
};

struct ProbeEvent {
    std::uint64_t tick = 0;
    ProbeEventKind kind = ProbeEventKind::Fault;
    std::uint64_t fault_index = 0;
    bool operator==(const ProbeEvent&) const = default;
};
struct ProbeWingOrder {
    std::uint64_t tick = 0;
    WingOrder order = WingOrder::Sort;
    std::optional<std::uint8_t> member;
    bool operator==(const ProbeWingOrder&) const = default;
};
struct WingWaypoint {
    double east_nm = 0, north_nm = 0, altitude_ft = 0;
};
struct GroupChoice {
    std::uint8_t group = 0;
    std::uint64_t choice = 0;
    bool survive = false;
};

inline constexpr std::size_t kMaxProbeEvents = 64;

struct ProbeOptions {
    std::optional<ProbeSkill> enemy_skill;
    std::optional<std::uint64_t> wing_size;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> fight;
    std::optional<double> fuel_lbs;
    std::optional<std::uint64_t> lose_player_tick;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> player_home;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> attack;
    std::vector<std::uint64_t> render_ticks;
    std::string render_view;
    std::vector<ProbeEvent> controlled_events;
    std::vector<ProbeWingOrder> wing_orders;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> player_locks;
    std::vector<WingWaypoint> wing_route;
    std::vector<GroupChoice> groups;
    std::optional<Path> render_dir;
    std::optional<Path> matrix_dir;
    std::optional<Path> track_file;
    ai::AiTestSettings test_settings;
    std::uint64_t fuel_trace_ticks = 0;
    std::uint64_t rotor_trace_ticks = 0;
    std::uint64_t trace_ticks = 0;
    std::uint32_t render_plane = 0;
    std::optional<MissileRelease> missile_release;
    bool player_guns = false;
    bool ai_guns_only = false;
    ProbeFlightModel flight_model = ProbeFlightModel::Legacy;
    ai::AiFlightModel ai_flight_model = ai::AiFlightModel::Standard;
    bool takeoff = false;
    bool wing_only = false;
    bool blind_wing = false;
    bool data_link = false;
    bool pavement = false;
    bool redfor = false;
    ProbeGeometry geometry = ProbeGeometry::Head;
    std::optional<AircraftId> enemy_aircraft;
    std::optional<AircraftId> friendly_aircraft;
};

struct AiProbeOptions {
    ProbeOptions probe;
    std::optional<std::uint64_t> ai_probe_ticks;
    bool ai_roster_probe = false;
    std::optional<Path> record_mission;
    bool verify_render = false;
};

enum class EnemySkill : std::uint8_t { Novice, Average };

struct AirportProbe {
    std::uint32_t id = 0;
    double x = 0, y = 0, z = 0;
    bool nav = false;
    bool gear = false;
    std::optional<std::pair<double, double>> attitude; // heading, pitch in degrees
};

inline constexpr std::size_t kMaxCombatCommands = 32;

// AI flight and quick-mission options.
struct AiFlightOptions {
    std::optional<EnemySkill> forced_enemy_skill;
    bool fixture_wings = false;
    std::optional<double> separation_nm;
    std::uint32_t surface_seed = 1;
    std::optional<std::string> ground_target;
    std::optional<AirportProbe> airport_probe;
    bool rotor_probe = false;
    std::vector<combat::CombatCommand> combat_setup;
    // Entries of combat_setup that count against the --combat-command limit.
    std::size_t combat_commands_given = 0;
    bool jammer_on = false;
};

enum class FlightModelChoice : std::uint8_t { Legacy, Researched };

struct FlightStart {
    double x_ft = 0, z_ft = 0, heading_deg = 0, agl_ft = 0;
};

inline constexpr std::size_t kMaxFlightFaults = 64;

// Flight diagnostics.
struct FlightOptions {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> flight_faults;
    std::optional<FlightStart> flight_start;
    std::optional<double> flight_fuel_lbs;
    std::vector<std::string> flight_cheats;
    std::uint64_t flight_trace_ticks = 0;
    std::optional<double> flight_bay;
    std::optional<std::vector<double>> flight_devices;
    std::optional<std::vector<double>> flight_controls;
    std::optional<double> flight_throttle;
    std::optional<std::uint64_t> flight_probe_ticks;
    std::optional<std::uint64_t> headless_flight_ticks;
    std::string maneuver = "level";
    std::optional<FlightModelChoice> flight_model_choice;
    bool native_flight_report = false;
    std::optional<Path> native_tables_dir;
    std::optional<Path> native_trig_path;
    // Retail stall speeds: applied to the process once parsing and the rules have passed.
    bool retail_stall_speeds = false;
};

// Network options and the network one-shot commands.
struct NetworkOptions {
    std::optional<std::string> connect;
    std::optional<Path> host;
    std::optional<std::string> callsign;
    std::optional<std::string> slot;
    std::optional<std::string> password;
    std::optional<std::string> port;
    std::optional<std::string> name;
    std::optional<std::string> open_planes;
    std::optional<std::string> master;
    bool list = false;
    std::optional<double> find_games_seconds;
    std::optional<double> map_port_seconds;
    std::optional<double> browse_seconds;
};

// Recording and capture tools.
struct RecordingOptions {
    std::optional<Path> recording_info;
    std::optional<Path> recording_log;
    std::optional<Path> recording_acmi;
    std::optional<std::pair<Path, Path>> recording_diff;
    std::optional<Path> capture_to_convert;
    std::optional<Path> export_out;
    std::optional<double> export_from_s;
    std::optional<double> export_to_s;
    std::optional<std::vector<std::uint32_t>> export_ids;
    std::optional<double> export_rate_hz;
    bool export_guns = false;
};

struct DeviceToolRequest {
    std::uint64_t monitor_seconds = 2;
    std::optional<std::string> rumble_device;
    std::optional<Path> new_profile_path;
};

// Input options and device tools.
struct InputOptions {
    std::optional<Path> record_input;
    std::optional<Path> replay_input;
    std::optional<Path> input_profile;
    // The script file's text, read through the settings reader; its steps are parsed by the
    // controls configuration when the window run starts.
    std::optional<std::string> input_script;
    std::optional<Path> input_script_path;
    std::optional<DeviceToolRequest> device_tool;
    bool controllers_enabled = true;
};

enum class GunsightProbe : std::uint8_t { PinOrbit, FireNoTarget, TrackOutOfArc, Splash105 };
enum class SensorChannel : std::uint8_t { Radar, Infrared };

// Weapons and sensors.
struct WeaponOptions {
    std::optional<Path> record_combat;
    std::optional<Path> replay_combat;
    bool combat_smoke = false;
    std::optional<std::uint64_t> combat_probe_ticks;
    std::optional<GunsightProbe> gunsight_probe;
    std::optional<Path> gunsight_dump;
    std::optional<std::string> loadout;
    std::optional<std::uint64_t> weapon_slot;
    bool missile_sag = false;
    bool missile_acceptance = false;
    bool sensor_summary = false;
    std::optional<SensorChannel> sensor_channel;
    std::optional<std::uint8_t> scope_range;
    bool scope_history = false;
};

// Validation commands.
struct ValidationOptions {
    std::optional<Path> validate_wing_loadout;
    bool validate_ordnance = false;
    bool validate_tanks = false;
    bool validate_text = false;
    bool airport_allegiance = false;
    bool validate_ils = false;
    bool validate_maps = false;
    bool validate_creator = false;
    bool validate_weather = false;
};

struct Options {
    ModeOptions modes;
    CaptureOptions captures;
    ReplayOptions replay;
    AiProbeOptions probes;
    AiFlightOptions ai;
    FlightOptions flight;
    NetworkOptions network;
    RecordingOptions recordings;
    InputOptions input;
    WeaponOptions weapons;
    ValidationOptions validation;
};

} // namespace kerv_app::cli
