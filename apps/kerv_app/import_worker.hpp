#pragma once
// The first-run import worker without its thread: the messages it sends to the locate window,
// the body that runs the import and relays its progress, and the folding of the messages into
// the locate screen's status. The window owns the thread and the channel.

#include "kerv_import/import.hpp"
#include "kerv_import/media_source.hpp"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kerv_app::import_worker {

using kerv_import::import::ImportProgress;

struct ImportDone {
    std::vector<std::string> notes;
    bool operator==(const ImportDone&) const = default;
};
struct ImportFailed {
    std::string text;
    bool operator==(const ImportFailed&) const = default;
};
using ImportMessage = std::variant<ImportProgress, ImportDone, ImportFailed>;

// The sending end of the channel to the window; a send after the window has gone is dropped.
using Sender = std::function<void(ImportMessage)>;

// Logs the progress ("Import step: ", or "Import archive: " at an archive's start) and sends
// it on unchanged.
void relay_import_progress(const Sender& send, const ImportProgress& event);

// The retail builds the program's imports recognise: the reviewed builds, whose digests are
// the build settings. Defined in a file of its own (import_builds.cpp).
std::span<const kerv_formats::ui::fingerprint::ReviewedBuild> import_builds();

// This program's identity as importer, with the builds of import_builds().
kerv_import::import::ImportOptions own_import_options();

// The worker thread's body: runs the import with the imported-asset check, points the city and
// vegetation caches at the data directory on success, and sends Done or Failed.
void first_run_import_worker(const Sender& send, const kerv_import::media_source::MediaSource& source,
                             const std::filesystem::path& data_dir,
                             const kerv_import::import::ImportOptions& options);

// The part of the locate screen the worker's messages change.
struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Working {
    std::string text;
    bool operator==(const Working&) const = default;
};
using LocateStatus = std::variant<Idle, ImportProgress, Working, ImportDone, ImportFailed>;

struct WorkerView {
    LocateStatus status = Idle{};
    // Whether the Continue button holds the keyboard focus (else the folder field does).
    bool continue_focused = false;
};

// Folds one message into the view; true for a final message (Done or Failed).
bool apply_import_message(WorkerView& view, const ImportMessage& message);

// Opens the folder as a media source for a new import: the source, or the view set to Failed
// with the source error's text (logged at WARN).
std::optional<kerv_import::media_source::MediaSource> open_import_source(WorkerView& view,
                                                                         const std::string& folder);

} // namespace kerv_app::import_worker
