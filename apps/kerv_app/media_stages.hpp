#pragma once
// The start-up stages that make the imported retail assets available: the data directory, the
// loading of an earlier import or the import of --import DIR, the discovery of a media source,
// its import, and the loading of the assets a locate window imported. They run in front of the
// program's other stages, which they leave to the services they wrap.

#include "kerv_app/assets.hpp"
#include "kerv_app/run.hpp"
#include "kerv_import/media_source.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kerv_app::media_stages {

inline constexpr std::string_view kImportAdvice =
    "Import your own Varnholm media with --import <directory>: an installed Varnholm folder, or "
    "the folder of a mounted disc 1 holding SETUP.ESA.";
inline constexpr std::string_view kLocateUnavailable =
    "the first-run media-locate window is not part of this build yet; import with --import "
    "<directory>";

// What the media stages keep between them.
struct MediaState {
    std::filesystem::path data_dir;
    bool locate_allowed = false;
    // The error of the asset loading stage, for the message of a run that cannot import.
    std::string unavailable;
    std::optional<kerv_import::media_source::MediaSource> located;
    std::vector<kerv_import::media_source::MediaSource> discovered;
    std::optional<assets::ImportedAssets> assets;
};

// Whether the first-run locate window may be used: no non-interactive option is given and the
// environment probe is not set.
bool locate_allowed(const cli::Options& options,
                    const std::function<std::optional<std::string>(std::string_view)>& environment);

// The ground-start rules, run in the data directory stage when --ground-start is given: the
// message of the first broken rule, else nothing; a launch mode still Menus becomes FreeFlight.
std::optional<std::string> apply_ground_start_rules(cli::Options& options);

// Stage services that run the media stages and pass every other call on.
class MediaStageServices final : public run::StageServices {
public:
    explicit MediaStageServices(run::StageServices& inner,
                                std::function<std::optional<std::string>(std::string_view)> environment);

    void set_startup_stage(const char* text) override { inner_.set_startup_stage(text); }
    void flush_startup_log() override { inner_.flush_startup_log(); }
    std::optional<std::uint32_t> content_code() override { return inner_.content_code(); }
    std::uint32_t empty_content_code() override { return inner_.empty_content_code(); }
    void set_retail_stall_speeds(bool on) override { inner_.set_retail_stall_speeds(on); }
    run::StageStep after_parsing(cli::Options& options) override;
    run::StageStep run_stage(run::Stage stage, run::StageContext& context) override;
    std::expected<std::unique_ptr<startup::EventLoop>, startup::AppError>
    create_platform_event_loop() override {
        return inner_.create_platform_event_loop();
    }
    run::GameLoopEnd run_game_loop(startup::EventLoop& loop, run::StageContext& context) override {
        return inner_.run_game_loop(loop, context);
    }

    const MediaState& state() const { return state_; }

private:
    run::StageStep assets_ready(run::StageContext& context);

    run::StageServices& inner_;
    std::function<std::optional<std::string>(std::string_view)> environment_;
    MediaState state_;
};

// kerv-app's application: the command line's run function with the media stages in place.
class ImportingApplication final : public startup::Application {
public:
    ImportingApplication(int argc, char** argv) : argc_(argc), argv_(argv) {}
    startup::RunOutcome
    run_application(startup::EventLoopSlot& slot,
                    std::optional<std::vector<std::uint8_t>> restart_picture) override;

private:
    int argc_;
    char** argv_;
    run::ProgramStageServices program_;
};

} // namespace kerv_app::media_stages
