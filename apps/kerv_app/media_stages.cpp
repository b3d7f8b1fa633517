#include "kerv_app/media_stages.hpp"

#include "kerv_app/import_worker.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_import/data_caches.hpp"
#include "kerv_import/data_dir.hpp"
#include "kerv_import/import.hpp"
#include "kerv_import/platform.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace kerv_app::media_stages {

namespace {

namespace fs = std::filesystem;
using diagnostics::Level;
using kerv_import::media_source::MediaSource;
using run::Continue;
using run::Stage;
using run::StageStep;
using startup::AppError;
using startup::Failed;
using startup::Finished;
using startup::RunOutcome;

constexpr std::string_view kTarget = "kerv_app";

StageStep fail(std::string text) { return RunOutcome(Failed{AppError{std::move(text), {}}}); }

void point_caches_at(const fs::path& data_dir) {
    kerv_app::vegetation_cache::configure_vegetation_cache(data_dir);
    kerv_world::city::cache::set_city_cache_root(data_dir);
}

// Imports a folder without a window; the assets as read back, or the import's error.
std::expected<assets::ImportedAssets, std::string> import_media_from(const fs::path& folder,
                                                                     const fs::path& data_dir) {
    auto source = kerv_import::media_source::open_media_source(folder);
    if (!source)
        return std::unexpected(source.error().text());
    auto imported = kerv_import::import::run_media_import(*source, data_dir, nullptr,
                                                          assets::required_retail_assets,
                                                          import_worker::own_import_options());
    if (!imported)
        return std::unexpected(std::move(imported).error());
    point_caches_at(data_dir);
    return std::move(imported->assets);
}

std::expected<assets::ImportedAssets, std::string> load_imported_assets(const fs::path& data_dir) {
    auto loaded = assets::load_imported_pack(data_dir);
    if (!loaded)
        return std::unexpected(std::move(loaded).error());
    point_caches_at(data_dir);
    return std::move(loaded->assets);
}

} // namespace

bool locate_allowed(const cli::Options& o,
                    const std::function<std::optional<std::string>(std::string_view)>& environment) {
    const bool non_interactive =
        o.captures.snapshot || o.weapons.replay_combat || o.modes.import_only ||
        o.captures.panel_snapshot || o.captures.hud_snapshot || o.flight.headless_flight_ticks ||
        o.input.replay_input || o.probes.ai_probe_ticks || o.probes.ai_roster_probe ||
        o.weapons.sensor_summary || o.weapons.missile_acceptance || o.weapons.missile_sag ||
        o.weapons.combat_smoke || o.weapons.gunsight_probe || o.flight.native_flight_report ||
        o.flight.native_trig_path || o.validation.validate_creator || o.validation.validate_tanks ||
        o.validation.validate_wing_loadout || o.validation.validate_ordnance ||
        o.captures.animation_probe || o.validation.validate_weather || o.validation.validate_maps ||
        o.validation.validate_ils || o.validation.airport_allegiance || o.validation.validate_text;
    if (non_interactive)
        return false;
    if (o.ai.airport_probe &&
        !(o.modes.launch_mode == cli::LaunchMode::FreeFlight && o.modes.smoke_test))
        return false;
    return !environment("KERV_ENVIRONMENT_PROBE").has_value();
}

std::optional<std::string> apply_ground_start_rules(cli::Options& o) {
    if (!o.modes.ground_start)
        return std::nullopt;
    if (o.flight.flight_model_choice == cli::FlightModelChoice::Legacy || o.flight.native_tables_dir)
        return "Ground start requires the researched flight model; choose Airborne for this adapter.";
    // A probe of a fixed number of ticks fits a ground start only in a free-flight capture
    // that starts level, takes off or sits on its nose wheel.
    const bool free_flight_capture = o.captures.scene_capture_requested &&
                                     o.modes.launch_mode == cli::LaunchMode::FreeFlight;
    const bool probe_allowed = free_flight_capture && (o.flight.maneuver == "level" ||
                                                       o.flight.maneuver == "takeoff" ||
                                                       o.flight.maneuver == "nosewheel");
    if (o.captures.damage_preview || o.ai.airport_probe || o.flight.flight_devices ||
        o.flight.flight_controls || o.flight.flight_throttle || o.flight.flight_bay ||
        (o.flight.flight_probe_ticks && !probe_allowed))
        return "ground start cannot combine with other pose overrides";
    if (o.modes.launch_mode == cli::LaunchMode::Viewer)
        return "ground start is for flight or the Quick Mission creator";
    if (o.modes.launch_mode == cli::LaunchMode::Menus)
        o.modes.launch_mode = cli::LaunchMode::FreeFlight;
    return std::nullopt;
}

MediaStageServices::MediaStageServices(
    run::StageServices& inner, std::function<std::optional<std::string>(std::string_view)> environment)
    : inner_(inner), environment_(std::move(environment)) {}

StageStep MediaStageServices::after_parsing(cli::Options& options) {
    return inner_.after_parsing(options);
}

StageStep MediaStageServices::assets_ready(run::StageContext& context) {
    context.assets_available = true;
    inner_.flush_startup_log();
    if (context.options.modes.import_only)
        return RunOutcome(Finished{});
    return Continue{};
}

StageStep MediaStageServices::run_stage(Stage stage, run::StageContext& context) {
    switch (stage) {
    case Stage::DataDirectory: {
        auto dir = kerv_import::data_dir();
        if (!dir)
            return fail(std::move(dir).error());
        state_.data_dir = std::move(*dir);
        diagnostics::log(Level::Info, kTarget,
                         "Data directory: " + kerv_import::platform::path_to_utf8(state_.data_dir));
        if (auto broken = apply_ground_start_rules(context.options))
            return fail(std::move(*broken));
        state_.locate_allowed = locate_allowed(context.options, environment_);
        inner_.flush_startup_log();
        return Continue{};
    }
    case Stage::AssetLoading: {
        std::expected<assets::ImportedAssets, std::string> loaded =
            std::unexpected(std::string("Re-import media"));
        if (!context.reimport_picture) {
            if (context.options.modes.import_source) {
                loaded = import_media_from(*context.options.modes.import_source, state_.data_dir);
                if (!loaded)
                    return fail(std::move(loaded).error());
            } else {
                loaded = load_imported_assets(state_.data_dir);
            }
        }
        if (!loaded) {
            state_.unavailable = loaded.error();
            diagnostics::log(Level::Warn, kTarget, "Imported assets unavailable: " + loaded.error());
            return Continue{};
        }
        state_.assets = std::move(*loaded);
        return assets_ready(context);
    }
    case Stage::MediaDiscovery: {
        std::vector<fs::path> tries;
        if (auto remembered = kerv_import::media_source::read_media_source_file(state_.data_dir))
            tries.push_back(remembered->path);
        tries.push_back(fs::path("gameassets") / "varnholm");
        for (const auto& path : tries)
            if (auto source = kerv_import::media_source::open_media_source(path)) {
                state_.located = std::move(*source);
                break;
            }
        if (state_.locate_allowed)
            state_.discovered = kerv_import::media_source::find_media_source(std::chrono::seconds(2));
        inner_.flush_startup_log();
        return Continue{};
    }
    case Stage::MediaImport: {
        if (!state_.located && !state_.locate_allowed)
            return fail(state_.unavailable + "\n" + std::string(kImportAdvice));
        if (state_.located && !state_.locate_allowed) {
            auto imported = import_media_from(state_.located->path, state_.data_dir);
            if (!imported)
                return fail(std::move(imported).error());
            state_.assets = std::move(*imported);
            return assets_ready(context);
        }
        return fail(std::string(kLocateUnavailable));
    }
    case Stage::NewlyImportedAssets: {
        auto loaded = load_imported_assets(state_.data_dir);
        if (!loaded)
            return fail(std::move(loaded).error());
        state_.assets = std::move(*loaded);
        return assets_ready(context);
    }
    default:
        return inner_.run_stage(stage, context);
    }
}

RunOutcome ImportingApplication::run_application(startup::EventLoopSlot& slot,
                                                 std::optional<std::vector<std::uint8_t>> restart_picture) {
    const auto environment = run::process_environment;
    run::RunIo io{[this] { return run::process_argument_texts(argc_, argv_); }, environment,
                  &std::cout, &std::cerr};
    MediaStageServices services(program_, environment);
    return run::run_application(slot, std::move(restart_picture), io, services);
}

} // namespace kerv_app::media_stages
