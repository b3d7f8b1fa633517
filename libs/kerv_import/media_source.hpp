#pragma once
// Media sources: finding the user's copy of the retail game (an installed folder, or a
// mounted disc holding the installer container), remembering the one used last, and reading
// its files. A source is only ever read.

#include "kerv_formats/esa.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_import/platform.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_import::media_source {

using platform::IoError;
using platform::IoResult;

enum class SourceKind : std::uint8_t { Installed, Disc };
std::string_view kind_text(SourceKind kind); // "installed" / "disc"

struct MediaSource {
    std::filesystem::path path;
    // Present exactly for a disc.
    std::optional<std::filesystem::path> container;
    SourceKind kind = SourceKind::Installed;
    bool operator==(const MediaSource&) const = default;
};

struct MediaSourceError {
    enum class Kind : std::uint8_t { Missing, NotSource, FileInNonSource, DiscImage, Io };
    Kind kind = Kind::Io;
    std::filesystem::path path;   // the chosen path, file or folder
    std::filesystem::path folder; // FileInNonSource: the file's folder
    IoError io;                   // Io
    std::string text() const;
};

template <class T> using SourceResult = std::expected<T, MediaSourceError>;

struct RememberedSource {
    std::filesystem::path path;
    SourceKind kind = SourceKind::Installed;
    bool operator==(const RememberedSource&) const = default;
};

// The plain files of a folder as full paths in path order; folders and symbolic links are
// left out.
IoResult<std::vector<std::filesystem::path>> list_folder_files(const std::filesystem::path& folder);
// Whether the file's first bytes carry the installer-container signature; any error is "no".
bool is_installer_container(const std::filesystem::path& file);
// ASCII letters compared without case, other bytes exactly.
bool same_file_name(std::string_view a, std::string_view b);

SourceResult<MediaSource> probe_media_folder(const std::filesystem::path& folder);
SourceResult<MediaSource> open_media_source(const std::filesystem::path& path);

// Where discovery looks beside its fixed candidates; tests replace them.
struct DiscoveryPlaces {
    std::vector<std::filesystem::path> drive_roots;
    std::vector<std::filesystem::path> program_folders; // already joined with the publisher
    std::optional<std::filesystem::path> installer_default;
    // Folders on network and kernel file systems are never probed: they can hang.
    std::vector<std::filesystem::path> network_mounts;
};
DiscoveryPlaces system_discovery_places();
// The sources found within `budget`, in the order found; never fails. The walk runs on a
// worker thread that is abandoned at the deadline, so a hanging mount cannot hold the caller.
std::vector<MediaSource> find_media_source(std::chrono::nanoseconds budget);
std::vector<MediaSource> find_media_source(std::chrono::nanoseconds budget,
                                           std::vector<std::filesystem::path> leading_candidates,
                                           DiscoveryPlaces places);

std::optional<RememberedSource> read_media_source_file(const std::filesystem::path& data_dir);
IoResult<void> write_media_source_file(const std::filesystem::path& data_dir,
                                       const MediaSource& source);

// Reading the files of a source. Errors are texts shown to the user.
inline constexpr std::uint64_t kExecutableLimit = 16'777'216;
std::expected<kerv_formats::esa::EsaContainer, std::string>
open_installer_container(const MediaSource& source);
std::expected<std::vector<std::uint8_t>, std::string> read_retail_executable(const MediaSource& source);
std::expected<std::optional<std::vector<std::uint8_t>>, std::string>
read_optional_source_file(const MediaSource& source, std::string_view name, std::uint64_t limit);
std::expected<std::optional<kerv_formats::lib::LibArchive>, std::string>
open_optional_archive(const MediaSource& source, std::string_view name);
std::expected<kerv_formats::lib::LibArchive, std::string>
open_required_archive(const MediaSource& source, std::string_view name);

} // namespace kerv_import::media_source
