#include "kerv_app/import_worker.hpp"

#include "kerv_app/assets.hpp"
#include "kerv_app/build_info.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_import/data_caches.hpp"

namespace kerv_app::import_worker {

namespace {

using diagnostics::Level;
constexpr std::string_view kTarget = "kerv_app";

void move_focus_off_continue(WorkerView& view) { view.continue_focused = false; }

} // namespace

kerv_import::import::ImportOptions own_import_options() {
    return kerv_import::import::ImportOptions{
        {std::string(build_info::kVersion), std::string(build_info::kCommit)}, import_builds()};
}

void relay_import_progress(const Sender& send, const ImportProgress& event) {
    if (event.kind == ImportProgress::Kind::Stage)
        diagnostics::log(Level::Info, kTarget, "Import step: " + event.text);
    else if (event.done == 0)
        diagnostics::log(Level::Info, kTarget, "Import archive: " + event.text);
    send(event);
}

void first_run_import_worker(const Sender& send, const kerv_import::media_source::MediaSource& source,
                             const std::filesystem::path& data_dir,
                             const kerv_import::import::ImportOptions& options) {
    diagnostics::log(Level::Info, kTarget, "Import worker started");
    auto imported = kerv_import::import::run_media_import(
        source, data_dir, [&](const ImportProgress& event) { relay_import_progress(send, event); },
        assets::required_retail_assets, options);
    if (!imported) {
        diagnostics::log(Level::Error, kTarget, "Import failed: " + imported.error());
        send(ImportFailed{imported.error()});
        return;
    }
    kerv_app::vegetation_cache::configure_vegetation_cache(data_dir);
    kerv_world::city::cache::set_city_cache_root(data_dir);
    diagnostics::log(Level::Info, kTarget, "Import worker completed successfully");
    send(ImportDone{std::move(imported->notes)});
}

bool apply_import_message(WorkerView& view, const ImportMessage& message) {
    if (const auto* progress = std::get_if<ImportProgress>(&message)) {
        move_focus_off_continue(view);
        if (progress->kind == ImportProgress::Kind::Stage)
            view.status = Working{progress->text};
        else
            view.status = *progress;
        return false;
    }
    if (const auto* done = std::get_if<ImportDone>(&message)) {
        view.continue_focused = true;
        view.status = *done;
        return true;
    }
    move_focus_off_continue(view);
    view.status = std::get<ImportFailed>(message);
    return true;
}

std::optional<kerv_import::media_source::MediaSource> open_import_source(WorkerView& view,
                                                                         const std::string& folder) {
    diagnostics::log(Level::Info, kTarget, "Import source: " + folder);
    auto source = kerv_import::media_source::open_media_source(kerv_import::platform::path_from_utf8(folder));
    move_focus_off_continue(view);
    if (!source) {
        const std::string text = source.error().text();
        diagnostics::log(Level::Warn, kTarget, "Import source detection failed: " + text);
        view.status = ImportFailed{text};
        return std::nullopt;
    }
    view.status = Working{"Opening the game files"};
    return std::move(*source);
}

} // namespace kerv_app::import_worker
