#include "kerv_import/media_source.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_import/settings.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace kerv_import::media_source {

namespace fs = std::filesystem;
using kerv_formats::ErrorKind;
using kerv_formats::resource::make_os_error;

namespace {

constexpr std::string_view kAdvice =
    " Choose an installed game folder, or the folder of a mounted disc 1.";
// The retail publisher's folder under the program-files folders, and the installer's default
// folder.
constexpr std::string_view kPublisherFolder = "Brelmark Studio";
constexpr std::string_view kInstallerDefault = "C:\\Varnholm";

std::string display(const fs::path& path) { return platform::path_to_utf8(path); }

std::string extension_of(const fs::path& file) {
    std::string ext = platform::path_to_utf8(file.extension());
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    return ext;
}

std::string file_name(const fs::path& file) { return platform::path_to_utf8(file.filename()); }

bool is_missing_error(std::error_code code) {
    return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

MediaSourceError io_error(std::error_code code) {
    MediaSourceError error;
    error.kind = MediaSourceError::Kind::Io;
    error.io = make_os_error(code);
    return error;
}

const fs::path* find_file(const std::vector<fs::path>& files, std::string_view name) {
    for (const auto& file : files)
        if (same_file_name(file_name(file), name))
            return &file;
    return nullptr;
}

std::vector<std::string> read_mount_lines() {
    std::ifstream mounts("/proc/self/mounts");
    std::vector<std::string> lines;
    for (std::string line; std::getline(mounts, line);)
        lines.push_back(line);
    return lines;
}

// "\040" and its siblings in the mount table stand for the byte they code.
std::string unescape_mount(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto octal = field.substr(i + 1, 3);
            if (octal.size() == 3 && std::all_of(octal.begin(), octal.end(),
                                                 [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>((octal[0] - '0') * 64 + (octal[1] - '0') * 8 +
                                                (octal[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool is_network_file_system(std::string_view type) {
    constexpr std::array<std::string_view, 12> kNetwork{
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
        "fuse.sshfs", "davfs"};
    return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

// Kernel file systems hold no media, and some of their files block or fail when read.
bool is_pseudo_file_system(std::string_view type) {
    constexpr std::array<std::string_view, 15> kPseudo{
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs",
        "securityfs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs"};
    return std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end();
}

bool under(const fs::path& folder, const fs::path& mount) {
    auto f = folder.begin();
    for (auto m = mount.begin(); m != mount.end(); ++m, ++f) {
        if (m->empty())
            continue;
        if (f == folder.end() || *f != *m)
            return false;
    }
    return true;
}

void append_unique(std::vector<fs::path>& list, const fs::path& candidate) {
    if (std::find(list.begin(), list.end(), candidate) == list.end())
        list.push_back(candidate);
}

struct DiscoveryState {
    std::mutex mutex;
    std::condition_variable done_signal;
    std::vector<MediaSource> found;
    bool done = false;
};

void walk(const std::vector<fs::path>& candidates, const DiscoveryPlaces& places,
          std::chrono::steady_clock::time_point deadline, DiscoveryState& state) {
    std::set<fs::path> considered;
    auto expired = [&] { return std::chrono::steady_clock::now() >= deadline; };
    auto on_network = [&](const fs::path& folder) {
        for (const auto& mount : places.network_mounts)
            if (under(folder, mount))
                return true;
        return false;
    };
    auto consider = [&](const fs::path& folder) {
        std::error_code code;
        fs::path canonical = fs::canonical(folder, code);
        if (code)
            canonical = folder;
        if (!considered.insert(canonical).second || on_network(canonical))
            return;
        if (auto source = probe_media_folder(folder); source && !expired()) {
            std::lock_guard lock(state.mutex);
            state.found.push_back(std::move(*source));
        }
    };
    for (const auto& candidate : candidates) {
        if (expired())
            break;
        if (on_network(candidate))
            continue;
        std::error_code code;
        if (!fs::is_directory(candidate, code))
            continue;
        consider(candidate);
        std::vector<fs::path> children;
        for (fs::directory_iterator it(candidate, code), end; !code && it != end;
             it.increment(code)) {
            std::error_code entry_code;
            const auto status = it->symlink_status(entry_code);
            if (!entry_code && fs::is_directory(status))
                children.push_back(it->path());
        }
        std::sort(children.begin(), children.end());
        for (const auto& child : children) {
            if (expired())
                break;
            consider(child);
        }
    }
}

} // namespace

std::string_view kind_text(SourceKind kind) {
    return kind == SourceKind::Disc ? "disc" : "installed";
}

std::string MediaSourceError::text() const {
    switch (kind) {
    case Kind::Missing:
        return display(path) + " does not exist";
    case Kind::NotSource:
        return display(path) + " is not a Varnholm source." + std::string(kAdvice);
    case Kind::FileInNonSource:
        return display(path) + " is a file, and its folder " + display(folder) +
               " is not a Varnholm source either." + std::string(kAdvice);
    case Kind::DiscImage:
        return display(path) +
               " is a disc image. Mount the image and choose the mounted folder: double-click it "
               "on Windows and macOS, or use the file manager or udisksctl loop-setup on Linux.";
    case Kind::Io:
        break;
    }
    return io.message;
}

bool same_file_name(std::string_view a, std::string_view b) {
    return kerv_codec::text::ascii_equal_ignoring_case(a, b);
}

IoResult<std::vector<fs::path>> list_folder_files(const fs::path& folder) {
    std::error_code code;
    std::vector<fs::path> files;
    fs::directory_iterator it(folder, code);
    if (code)
        return std::unexpected(make_os_error(code));
    for (fs::directory_iterator end; it != end; it.increment(code)) {
        if (code)
            return std::unexpected(make_os_error(code));
        const auto status = it->symlink_status(code);
        if (code)
            return std::unexpected(make_os_error(code));
        if (fs::is_regular_file(status))
            files.push_back(it->path());
    }
    if (code)
        return std::unexpected(make_os_error(code));
    std::sort(files.begin(), files.end());
    return files;
}

bool is_installer_container(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::array<std::uint8_t, 64> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.bad())
        return false;
    const auto got = static_cast<std::size_t>(in.gcount());
    return got > 28 && kerv_formats::esa::is_esa_container(std::span(head).first(got));
}

SourceResult<MediaSource> probe_media_folder(const fs::path& folder) {
    auto files = list_folder_files(folder);
    if (!files) {
        MediaSourceError error;
        error.io = std::move(files).error();
        return std::unexpected(std::move(error));
    }
    if (find_file(*files, "VH_1.LIB") && find_file(*files, "VH_2.LIB") && find_file(*files, "VH.EXE"))
        return MediaSource{folder, std::nullopt, SourceKind::Installed};
    auto disc = [&](const fs::path& container) {
        return MediaSource{folder, container, SourceKind::Disc};
    };
    if (const auto* setup = find_file(*files, "SETUP.ESA"); setup && is_installer_container(*setup))
        return disc(*setup);
    for (const auto& file : *files)
        if (same_file_name(extension_of(file), "esa") && is_installer_container(file))
            return disc(file);
    std::size_t tested = 0;
    for (const auto& file : *files) {
        if (same_file_name(extension_of(file), "esa"))
            continue;
        if (tested++ == 32)
            break;
        if (is_installer_container(file))
            return disc(file);
    }
    MediaSourceError error;
    error.kind = MediaSourceError::Kind::NotSource;
    error.path = folder;
    return std::unexpected(std::move(error));
}

SourceResult<MediaSource> open_media_source(const fs::path& path) {
    std::error_code code;
    const auto status = fs::status(path, code);
    if (code || !fs::exists(status)) {
        if (!code || is_missing_error(code)) {
            MediaSourceError error;
            error.kind = MediaSourceError::Kind::Missing;
            error.path = path;
            return std::unexpected(std::move(error));
        }
        return std::unexpected(io_error(code));
    }
    if (fs::is_directory(status))
        return probe_media_folder(path);
    if (fs::is_regular_file(status)) {
        const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path();
        if (is_installer_container(path))
            return MediaSource{parent.empty() ? fs::path(".") : parent, path, SourceKind::Disc};
        const std::string ext = extension_of(path);
        for (const std::string_view image : {"iso", "img", "bin", "cue"})
            if (same_file_name(ext, image)) {
                MediaSourceError error;
                error.kind = MediaSourceError::Kind::DiscImage;
                error.path = path;
                return std::unexpected(std::move(error));
            }
        if (!parent.empty()) {
            auto probed = probe_media_folder(parent);
            if (!probed && probed.error().kind == MediaSourceError::Kind::NotSource) {
                MediaSourceError error;
                error.kind = MediaSourceError::Kind::FileInNonSource;
                error.path = path;
                error.folder = parent;
                return std::unexpected(std::move(error));
            }
            return probed;
        }
    }
    MediaSourceError error;
    error.kind = MediaSourceError::Kind::NotSource;
    error.path = path;
    return std::unexpected(std::move(error));
}

DiscoveryPlaces system_discovery_places() {
    DiscoveryPlaces places;
    std::error_code code;
#ifdef _WIN32
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const fs::path root = std::string{letter, ':', '\\'};
        if (fs::is_directory(root, code))
            places.drive_roots.push_back(root);
    }
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)"})
        if (const auto value = platform::env_var(name))
            places.program_folders.push_back(platform::path_from_utf8(*value) /
                                             platform::path_from_utf8(kPublisherFolder));
    places.installer_default = platform::path_from_utf8(kInstallerDefault);
#else
    // "/" and the mount points of removable and optical media stand for the drive roots.
    places.drive_roots.push_back("/");
    const auto user = platform::env_var("USER");
    std::vector<fs::path> media_parents{"/mnt"};
    if (user && !user->empty()) {
        media_parents.insert(media_parents.begin(), fs::path("/run/media") / *user);
        media_parents.insert(media_parents.begin(), fs::path("/media") / *user);
    }
    for (const auto& parent : media_parents) {
        std::vector<fs::path> mounts;
        for (fs::directory_iterator it(parent, code), end; !code && it != end; it.increment(code))
            mounts.push_back(it->path());
        code.clear();
        std::sort(mounts.begin(), mounts.end());
        for (const auto& mount : mounts)
            append_unique(places.drive_roots, mount);
    }
    for (const auto& line : read_mount_lines()) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type))
            continue;
        if (type == "iso9660" || type == "udf")
            append_unique(places.drive_roots, unescape_mount(point));
        if (is_network_file_system(type) || is_pseudo_file_system(type))
            places.network_mounts.push_back(unescape_mount(point));
    }
    // The program-files folders: the system-wide and the user's own application folders.
    places.program_folders.push_back(fs::path("/opt") / std::string(kPublisherFolder));
    if (auto data = platform::roaming_data_folder())
        places.program_folders.push_back(*data / std::string(kPublisherFolder));
#endif
    return places;
}

std::vector<MediaSource> find_media_source(std::chrono::nanoseconds budget) {
    std::vector<fs::path> leading;
    std::error_code code;
    const fs::path program = fs::read_symlink("/proc/self/exe", code);
    if (!code && program.has_parent_path()) {
        leading.push_back(program.parent_path());
        leading.push_back(program.parent_path() / "gameassets" / "varnholm");
    }
    const fs::path working = fs::current_path(code);
    if (!code)
        leading.push_back(working / "gameassets" / "varnholm");
    return find_media_source(budget, std::move(leading), system_discovery_places());
}

std::vector<MediaSource> find_media_source(std::chrono::nanoseconds budget,
                                           std::vector<fs::path> leading_candidates,
                                           DiscoveryPlaces places) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    if (budget <= std::chrono::nanoseconds::zero())
        return {};
    std::vector<fs::path> candidates;
    for (const auto& list : {leading_candidates, places.drive_roots, places.program_folders})
        for (const auto& candidate : list)
            append_unique(candidates, candidate);
    if (places.installer_default)
        append_unique(candidates, *places.installer_default);

    auto state = std::make_shared<DiscoveryState>();
    try {
        std::thread([state, candidates = std::move(candidates), places = std::move(places),
                     deadline] {
            walk(candidates, places, deadline, *state);
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->done_signal.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {};
    }
    std::unique_lock lock(state->mutex);
    state->done_signal.wait_until(lock, deadline, [&] { return state->done; });
    // A walk still stuck in a hanging folder is left behind; it adds nothing after the deadline.
    return state->found;
}

std::optional<RememberedSource> read_media_source_file(const fs::path& data_dir) {
    const auto text = load_settings(data_dir / "media-source.txt");
    if (!text)
        return std::nullopt;
    std::optional<std::string> path;
    std::optional<SourceKind> kind;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() < 5)
            continue;
        if (line.starts_with("path=")) {
            path = std::string(line.substr(5));
        } else if (line.starts_with("kind=")) {
            std::string_view value = line.substr(5);
            const auto first = value.find_first_not_of(" \t\r\n\f\v");
            value = first == std::string_view::npos ? std::string_view() : value.substr(first);
            value = value.substr(0, value.find_last_not_of(" \t\r\n\f\v") + 1);
            kind = value == "disc"        ? std::optional(SourceKind::Disc)
                   : value == "installed" ? std::optional(SourceKind::Installed)
                                          : std::nullopt;
        }
    }
    if (!path || !kind)
        return std::nullopt;
    return RememberedSource{platform::path_from_utf8(*path), *kind};
}

IoResult<void> write_media_source_file(const fs::path& data_dir, const MediaSource& source) {
    fs::path folder = source.path;
    if (folder.is_relative()) {
        std::error_code code;
        const fs::path working = fs::current_path(code);
        if (code)
            return std::unexpected(make_os_error(code));
        folder = working / folder;
    }
    const std::string text = "path=" + display(folder) + "\nkind=" +
                             std::string(kind_text(source.kind)) + "\n";
    return save_settings(data_dir / "media-source.txt", text);
}

// Reading the files of a source.

namespace {

std::string archive_error(std::string_view name, const fs::path& folder, std::string_view why) {
    return std::string(name) + " could not be read (" + std::string(why) + ") at " +
           display(folder) +
           ". The file looks damaged or incomplete. Copy it again from your disc or reinstall "
           "the game, then import again.";
}

std::expected<std::vector<std::uint8_t>, std::string>
read_bounded(const fs::path& file, std::uint64_t limit, const std::string& too_big) {
    auto handle = kerv_formats::file::open_file_for_reading(file);
    if (!handle)
        return std::unexpected(handle.error().message);
    auto size = kerv_formats::file::file_length(*handle);
    if (!size)
        return std::unexpected(size.error().message);
    if (*size > limit)
        return std::unexpected(too_big);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size) + 1);
    auto got = kerv_formats::file::read_up_to_at(*handle, 0, bytes);
    if (!got)
        return std::unexpected(got.error().message);
    if (*got > limit)
        return std::unexpected(too_big);
    bytes.resize(*got);
    return bytes;
}

} // namespace

std::expected<kerv_formats::esa::EsaContainer, std::string>
open_installer_container(const MediaSource& source) {
    if (source.kind != SourceKind::Disc || !source.container)
        return std::unexpected(std::string("this source has no installer container"));
    auto container = kerv_formats::esa::open_esa_container(*source.container);
    if (!container)
        return std::unexpected(std::move(container).error().message);
    return std::move(*container);
}

std::expected<std::vector<std::uint8_t>, std::string> read_retail_executable(const MediaSource& source) {
    if (source.kind == SourceKind::Disc) {
        auto container = open_installer_container(source);
        if (!container)
            return std::unexpected(std::move(container).error());
        auto bytes = kerv_formats::esa::read_esa_entry(*container, "VH.EXE", kExecutableLimit);
        if (!bytes)
            return std::unexpected(std::move(bytes).error().message);
        return std::move(*bytes);
    }
    auto files = list_folder_files(source.path);
    if (!files)
        return std::unexpected(files.error().message);
    const fs::path* file = find_file(*files, "VH.EXE");
    if (!file)
        return std::unexpected(display(source.path) +
                               ": missing VH.EXE, which the importer reads for inert tables");
    return read_bounded(*file, kExecutableLimit, "VH.EXE exceeds input bound");
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string>
read_optional_source_file(const MediaSource& source, std::string_view name, std::uint64_t limit) {
    if (source.kind == SourceKind::Disc) {
        auto container = open_installer_container(source);
        if (!container)
            return std::unexpected(std::move(container).error());
        if (!kerv_formats::esa::esa_find_entry(*container, name))
            return std::nullopt;
        auto bytes = kerv_formats::esa::read_esa_entry(*container, name, limit);
        if (!bytes)
            return std::unexpected(std::move(bytes).error().message);
        return std::optional(std::move(*bytes));
    }
    auto files = list_folder_files(source.path);
    if (!files)
        return std::unexpected(files.error().message);
    const fs::path* file = find_file(*files, name);
    if (!file)
        return std::nullopt;
    auto bytes = read_bounded(*file, limit,
                              std::string(name) + " exceeds its " + std::to_string(limit) +
                                  " byte bound");
    if (!bytes)
        return std::unexpected(std::move(bytes).error());
    return std::optional(std::move(*bytes));
}

namespace {

// Nothing when the source lacks the archive and `optional` is set.
std::expected<std::optional<kerv_formats::lib::LibArchive>, std::string>
open_archive(const MediaSource& source, std::string_view name, bool optional) {
    if (source.kind == SourceKind::Disc) {
        auto container = open_installer_container(source);
        if (!container)
            return std::unexpected(std::move(container).error());
        if (optional && !kerv_formats::esa::esa_find_entry(*container, name))
            return std::nullopt;
        auto archive = kerv_formats::esa::open_archive_in_container(*container, name);
        if (!archive)
            return std::unexpected(archive_error(name, source.path, archive.error().message));
        return std::optional(std::move(*archive));
    }
    auto files = list_folder_files(source.path);
    if (!files)
        return std::unexpected(files.error().message);
    const fs::path* file = find_file(*files, name);
    if (!file) {
        if (optional)
            return std::nullopt;
        return std::unexpected(display(source.path) + ": missing " + std::string(name));
    }
    auto archive = kerv_formats::lib::open_lib_archive(*file);
    if (!archive)
        return std::unexpected(archive_error(name, source.path, archive.error().message));
    return std::optional(std::move(*archive));
}

} // namespace

std::expected<std::optional<kerv_formats::lib::LibArchive>, std::string>
open_optional_archive(const MediaSource& source, std::string_view name) {
    return open_archive(source, name, true);
}

std::expected<kerv_formats::lib::LibArchive, std::string>
open_required_archive(const MediaSource& source, std::string_view name) {
    auto archive = open_archive(source, name, false);
    if (!archive)
        return std::unexpected(std::move(archive).error());
    return std::move(**archive);
}

} // namespace kerv_import::media_source
