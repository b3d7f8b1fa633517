#pragma once
// Source discovery: archives are recognised by their content, found in a file, a folder tree or
// an installer container (read in place), and given their display name, label and relative
// output folder. Nothing here writes to the source.

#include "kerv_extract/console.hpp"
#include "kerv_extract/output.hpp"
#include "kerv_extract/records.hpp"
#include "kerv_formats/lib.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kerv_extract::discovery {

using records::ExtractError;
using records::ExtractOptions;

inline constexpr std::string_view kNoArchives =
    "No QXLIB archives found. Supply a loose archive, an installed/extracted media directory, or "
    "a disc folder containing SETUP.ESA; raw ISO images are not supported.";

// Where one archive lies: a file, and for an archive stored in an installer container the
// name of its entry there.
struct ArchiveLocator {
    std::filesystem::path path;
    std::optional<std::string> entry;
};

struct Discovery {
    std::vector<ArchiveLocator> locators;
    // The base of every source-relative name.
    std::filesystem::path source_root;
    std::filesystem::path canonical_source;
    bool source_is_directory = false;
};

// Finds the archives of `options.source`; with `options.list` prints each installer container's
// directory to `console.out`.
std::expected<Discovery, ExtractError> discover_archives(const ExtractOptions& options,
                                                         Console& console);

// Appends the files at or below `path` that may be archives or containers, in byte order of
// their names; links are never followed.
std::expected<void, ExtractError>
collect_archive_candidates(const std::filesystem::path& path,
                           std::vector<std::filesystem::path>& candidates);

kerv_formats::FormatResult<kerv_formats::lib::LibArchive>
open_archive(const ArchiveLocator& locator);

std::string archive_display_name(const ArchiveLocator& locator);
std::expected<std::string, ExtractError> archive_label(const ArchiveLocator& locator,
                                                       const std::filesystem::path& source_root);
std::expected<output::RelativeDir, ExtractError>
archive_output_dir(const ArchiveLocator& locator, const std::filesystem::path& source_root);

// The first exclude pattern that matches `label`, if any.
bool is_excluded(const ExtractOptions& options, std::string_view label);

} // namespace kerv_extract::discovery
