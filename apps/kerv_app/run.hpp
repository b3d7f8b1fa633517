#pragma once
// The run function of kerv-app: the command line, the start-up stages and the game loop.

#include "kerv_app/options.hpp"
#include "kerv_app/startup.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace kerv_app::run {

// The start-up stages after argument parsing, in walk order.
enum class Stage : std::uint8_t {
    DataDirectory,
    AssetLoading,
    MediaDiscovery,
    MediaImport,
    NewlyImportedAssets,
    AircraftLoading,
    AudioInitialization,
    TerrainConstruction,
    MenuConstruction,
    MenuAndFlightSetup,
    ReplayLoading,
    InputInitialization,
    ApplicationState,
    SavedPreferences,
};

inline constexpr const char* kArgumentStage = "argument parsing and startup options";
inline constexpr const char* kEventLoopStage = "event loop creation";

// The text the failure report names for a stage.
const char* stage_text(Stage stage);

// What the stages hand on to each other.
struct StageContext {
    cli::Options& options;
    // The re-import picture, until a media stage consumes it.
    std::optional<std::vector<std::uint8_t>> reimport_picture;
    // Set by asset loading when imported assets could be loaded.
    bool assets_available = false;
    // Set by the media stage when the locate window imported the media.
    bool imported_in_window = false;
};

// A stage either lets the walk go on or ends the run with an outcome.
struct Continue {};
using StageStep = std::variant<Continue, startup::RunOutcome>;

// What the run function reads of the application state once the event loop has returned.
struct GameLoopEnd {
    // The loop's own error (it ended with a non-zero exit code).
    std::optional<startup::AppError> loop_error;
    std::optional<std::thread> pending_loading_job;
    std::vector<std::thread> background_threads;
    // The error the game's handler stored.
    std::optional<startup::AppError> handler_error;
    // The menu picture of "Re-import media...".
    std::optional<std::vector<std::uint8_t>> reimport_picture;
};

// The services the stages and the event loop need; the program's form and the tests' fakes.
class StageServices {
public:
    virtual ~StageServices() = default;
    virtual void set_startup_stage(const char* text) = 0;
    virtual void flush_startup_log() = 0;
    // The content code of the data directory's imported content, when it can be had.
    virtual std::optional<std::uint32_t> content_code() = 0;
    // The content code of an empty content list.
    virtual std::uint32_t empty_content_code() = 0;
    // The process-wide retail stall-speed switch of the flight models.
    virtual void set_retail_stall_speeds(bool on) = 0;
    // The combination rules and the one-shot commands that need no imported assets; an
    // outcome ends the run.
    virtual StageStep after_parsing(cli::Options& options) = 0;
    // Runs one stage after it was recorded.
    virtual StageStep run_stage(Stage stage, StageContext& context) = 0;
    virtual std::expected<std::unique_ptr<startup::EventLoop>, startup::AppError>
    create_platform_event_loop() = 0;
    // Builds nothing itself: runs the game loop on the loop with what the stages built.
    virtual GameLoopEnd run_game_loop(startup::EventLoop& loop, StageContext& context) = 0;
};

// The process's side of one run: its arguments (raw bytes, possibly not UTF-8), environment
// and standard streams.
struct RunIo {
    std::function<std::vector<std::string>()> arguments;
    std::function<std::optional<std::string>(std::string_view name)> environment;
    std::ostream* out;
    std::ostream* err;
};

// The loop in the slot, creating it (stage "event loop creation") when the slot is empty.
std::expected<startup::EventLoop*, startup::AppError>
create_event_loop(startup::EventLoopSlot& slot, StageServices& services);

// The outcome once the event loop has returned: waits for the pending job and the background
// threads (not when the loop itself failed), then the handler's error, the re-import picture
// or Finished.
startup::RunOutcome finish_after_event_loop(GameLoopEnd end);

// One run: the banner, the parse loop, the rules, the stage walk and the game loop.
startup::RunOutcome run_application(startup::EventLoopSlot& slot,
                                    std::optional<std::vector<std::uint8_t>> reimport_picture,
                                    const RunIo& io, StageServices& services);

// The program's stage services: the session log's stage record; the stages whose owners are
// not built end the run naming the stage.
class ProgramStageServices final : public StageServices {
public:
    void set_startup_stage(const char* text) override;
    void flush_startup_log() override;
    std::optional<std::uint32_t> content_code() override;
    std::uint32_t empty_content_code() override;
    void set_retail_stall_speeds(bool on) override;
    StageStep after_parsing(cli::Options& options) override;
    StageStep run_stage(Stage stage, StageContext& context) override;
    std::expected<std::unique_ptr<startup::EventLoop>, startup::AppError>
    create_platform_event_loop() override;
    GameLoopEnd run_game_loop(startup::EventLoop& loop, StageContext& context) override;

    bool retail_stall_speeds() const { return retail_stall_speeds_; }

private:
    bool retail_stall_speeds_ = false;
};

// The process's arguments after the program name as UTF-8, invalid sequences (or lone
// surrogates on Windows) replaced by U+FFFD.
std::vector<std::string> process_argument_texts(int argc, char** argv);

// A variable of the process environment, absent when it is not set.
std::optional<std::string> process_environment(std::string_view name);

} // namespace kerv_app::run
