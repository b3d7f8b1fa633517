#include "kerv_app/run.hpp"

#include "kerv_app/parse_loop.hpp"
#include "kerv_app/startup_stage.hpp"
#include "kerv_app/value_text.hpp"
#include "kerv_app/version_text.hpp"
#include "kerv_sim/flight/timing.hpp"

#include <cstdlib>
#include <iostream>
#include <ostream>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace kerv_app::run {

using startup::AppError;
using startup::Failed;
using startup::Finished;
using startup::ReimportMedia;
using startup::RunOutcome;

const char* stage_text(Stage stage) {
    switch (stage) {
    case Stage::DataDirectory:
        return "data directory and preferences";
    case Stage::AssetLoading:
        return "asset loading or import";
    case Stage::MediaDiscovery:
        return "media source discovery";
    case Stage::MediaImport:
        return "media availability and import";
    case Stage::NewlyImportedAssets:
        return "loading newly imported assets";
    case Stage::AircraftLoading:
        return "aircraft loading";
    case Stage::AudioInitialization:
        return "audio initialization";
    case Stage::TerrainConstruction:
        return "terrain construction";
    case Stage::MenuConstruction:
        return "menu construction";
    case Stage::MenuAndFlightSetup:
        return "menu and flight state setup";
    case Stage::ReplayLoading:
        return "replay loading";
    case Stage::InputInitialization:
        return "controller and input initialization";
    case Stage::ApplicationState:
        return "application state construction";
    case Stage::SavedPreferences:
        return "saved preferences";
    }
    return "startup";
}

std::expected<startup::EventLoop*, AppError> create_event_loop(startup::EventLoopSlot& slot,
                                                               StageServices& services) {
    if (!slot.loop) {
        services.set_startup_stage(kEventLoopStage);
        auto loop = services.create_platform_event_loop();
        if (!loop)
            return std::unexpected(std::move(loop.error()));
        slot.loop = std::move(*loop);
        services.flush_startup_log();
    }
    return slot.loop.get();
}

RunOutcome finish_after_event_loop(GameLoopEnd end) {
    if (end.loop_error)
        return Failed{std::move(*end.loop_error)};
    if (end.pending_loading_job && end.pending_loading_job->joinable())
        end.pending_loading_job->join();
    for (std::thread& thread : end.background_threads) {
        if (thread.joinable())
            thread.join();
    }
    if (end.handler_error)
        return Failed{std::move(*end.handler_error)};
    if (end.reimport_picture)
        return ReimportMedia{std::move(*end.reimport_picture)};
    return Finished{};
}

namespace {

// The arguments that follow "--password": they never go into a message of the run.
std::vector<std::string> secret_values(const std::vector<std::string>& arguments) {
    std::vector<std::string> secrets;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--password" && !arguments[i + 1].empty())
            secrets.push_back(arguments[i + 1]);
    }
    return secrets;
}

std::string withhold_secrets(std::string message, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        for (std::size_t at = message.find(secret); at != std::string::npos;
             at = message.find(secret, at + 1))
            message.replace(at, secret.size(), "(password withheld)");
    }
    return message;
}

RunOutcome withhold_in_outcome(RunOutcome outcome, const std::vector<std::string>& secrets) {
    if (auto* failed = std::get_if<Failed>(&outcome)) {
        failed->error.text = withhold_secrets(std::move(failed->error.text), secrets);
        for (std::string& cause : failed->error.causes)
            cause = withhold_secrets(std::move(cause), secrets);
    }
    return outcome;
}

RunOutcome failed(std::string message) {
    return Failed{AppError{std::move(message), {}}};
}

// The stages, the event loop and what follows it.
RunOutcome walk_stages(startup::EventLoopSlot& slot, StageContext& context,
                       StageServices& services) {
    const auto run = [&](Stage stage) -> std::optional<RunOutcome> {
        services.set_startup_stage(stage_text(stage));
        StageStep step = services.run_stage(stage, context);
        if (auto* outcome = std::get_if<RunOutcome>(&step))
            return std::move(*outcome);
        return std::nullopt;
    };
    for (const Stage stage : {Stage::DataDirectory, Stage::AssetLoading}) {
        if (auto outcome = run(stage))
            return std::move(*outcome);
    }
    if (!context.assets_available) {
        for (const Stage stage : {Stage::MediaDiscovery, Stage::MediaImport}) {
            if (auto outcome = run(stage))
                return std::move(*outcome);
        }
        if (context.imported_in_window) {
            if (auto outcome = run(Stage::NewlyImportedAssets))
                return std::move(*outcome);
        }
    }
    for (const Stage stage :
         {Stage::AircraftLoading, Stage::AudioInitialization, Stage::TerrainConstruction,
          Stage::MenuConstruction, Stage::MenuAndFlightSetup}) {
        if (auto outcome = run(stage))
            return std::move(*outcome);
    }
    if (context.options.replay.recording) {
        if (auto outcome = run(Stage::ReplayLoading))
            return std::move(*outcome);
    }
    for (const Stage stage :
         {Stage::InputInitialization, Stage::ApplicationState, Stage::SavedPreferences}) {
        if (auto outcome = run(stage))
            return std::move(*outcome);
    }
    auto loop = create_event_loop(slot, services);
    if (!loop)
        return Failed{std::move(loop.error())};
    return finish_after_event_loop(services.run_game_loop(**loop, context));
}

} // namespace

RunOutcome run_application(startup::EventLoopSlot& slot,
                           std::optional<std::vector<std::uint8_t>> reimport_picture,
                           const RunIo& io, StageServices& services) {
    std::vector<std::string> arguments;
    for (const std::string& raw : io.arguments())
        arguments.push_back(cli::lossy_utf8(raw));
    const std::vector<std::string> secrets = secret_values(arguments);

    services.set_startup_stage(kArgumentStage);
    if (!reimport_picture && !cli::has_version_argument(arguments)) {
        std::ostream& banner = cli::has_console_argument(arguments) ? *io.err : *io.out;
        banner << replay_screens::version_title() << '\n';
        banner.flush();
    }

    auto parsed = cli::parse_arguments(arguments);
    if (!parsed)
        return failed(withhold_secrets(std::move(parsed.error()), secrets));
    if (std::holds_alternative<cli::ShowHelp>(*parsed)) {
        *io.out << cli::help_text();
        io.out->flush();
        return Finished{};
    }
    if (std::holds_alternative<cli::ShowVersion>(*parsed)) {
        *io.out << replay_screens::version_line(services.content_code(),
                                                services.empty_content_code())
                << '\n';
        io.out->flush();
        return Finished{};
    }
    cli::Options& options = std::get<cli::Options>(*parsed);

    StageStep rules = services.after_parsing(options);
    if (auto* outcome = std::get_if<RunOutcome>(&rules))
        return withhold_in_outcome(std::move(*outcome), secrets);
    // Only a run whose options all passed turns the process-wide switch on.
    if (options.flight.retail_stall_speeds)
        services.set_retail_stall_speeds(true);

    StageContext context{options, std::move(reimport_picture)};
    return withhold_in_outcome(walk_stages(slot, context, services), secrets);
}

// The program's services.

void ProgramStageServices::set_startup_stage(const char* text) {
    diagnostics::set_startup_stage(text);
}

void ProgramStageServices::flush_startup_log() {
    diagnostics::flush_startup_log();
}

std::optional<std::uint32_t> ProgramStageServices::content_code() {
    // The session lobby's content check is not built: no content code can be had.
    return std::nullopt;
}

std::uint32_t ProgramStageServices::empty_content_code() {
    return 0;
}

void ProgramStageServices::set_retail_stall_speeds(bool on) {
    retail_stall_speeds_ = on;
    kerv_sim::flight::timing::set_retail_stall_speeds(on);
}

StageStep ProgramStageServices::after_parsing(cli::Options&) {
    return Continue{};
}

StageStep ProgramStageServices::run_stage(Stage stage, StageContext&) {
    return RunOutcome(failed(std::string("this build of kerv-app cannot do the stage \"") +
                             stage_text(stage) + "\" yet"));
}

std::expected<std::unique_ptr<startup::EventLoop>, AppError>
ProgramStageServices::create_platform_event_loop() {
    return std::unexpected(AppError{"this build of kerv-app cannot open a window yet", {}});
}

GameLoopEnd ProgramStageServices::run_game_loop(startup::EventLoop&, StageContext&) {
    GameLoopEnd end;
    end.loop_error = AppError{"this build of kerv-app cannot run the game loop yet", {}};
    return end;
}

std::vector<std::string> process_argument_texts(int argc, char** argv) {
    std::vector<std::string> texts;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return texts;
    for (int i = 1; i < count; ++i) {
        const std::wstring_view argument(wide[i]);
        texts.push_back(cli::lossy_utf16(
            std::u16string(reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
    }
    ::LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        texts.emplace_back(argv[i]);
#endif
    return texts;
}

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace kerv_app::run
