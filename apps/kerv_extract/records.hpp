#pragma once
// The records every part of kerv-extract shares: the options of one run, the entry of one
// selected resource, the error of a run, the name pattern test and the JSON text rules.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/file.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_extract::records {

inline constexpr std::uint64_t kMiB = 1024 * 1024;
inline constexpr std::uint64_t kDefaultMaxEntryBytes = 256 * kMiB;

// The parsed command line.
struct ExtractOptions {
    std::filesystem::path source;
    std::filesystem::path out = ".local/extracted";
    std::vector<std::string> include;
    std::vector<std::string> exclude_archive;
    std::vector<kerv_formats::aircraft::AircraftId> aircraft;
    // ASCII upper case: a theater code or "ALL".
    std::optional<std::string> theater;
    std::uint64_t max_entry_bytes = kDefaultMaxEntryBytes;
    bool weapons = false;
    bool music = false;
    bool creator = false;
    bool wav_previews = false;
    bool list = false;
    bool dry_run = false;
    bool overwrite = false;
};

// One selected resource and what became of it.
struct ExtractionEntry {
    // Display name of the archive.
    std::string archive;
    std::string name;
    // Relative output path, "/"-separated.
    std::string output;
    std::uint64_t offset = 0;
    std::uint64_t stored_bytes = 0;
    // 0 when the resource was not read.
    std::uint64_t decoded_bytes = 0;
    // "planned", "error", "unchanged", "written" or "replaced".
    std::string status;
    // Empty when the entry did not fail.
    std::string error;
    // JSON text of the resource analysis.
    std::string analysis = "null";
    std::optional<std::string> preview_output;
};

// A failure of the tool. Its own messages are shown as quoted text; errors of the operating
// system, of the archive readers and of the number parser keep their kind.
struct ExtractError {
    enum class Origin : std::uint8_t { Message, Io, Number };
    Origin origin = Origin::Message;
    std::string kind;
    std::string message;

    // What the report and the entry lines show: the message alone.
    const std::string& text() const { return message; }
};

ExtractError own_error(std::string message);
ExtractError io_error(const kerv_formats::FormatError& error);
// An error about `path`: an error of the operating system names the path in its message; a
// reader's own error is kept as it is.
ExtractError io_error(const kerv_formats::FormatError& error, const std::filesystem::path& path);
ExtractError io_error(std::error_code code, const std::filesystem::path& path);
std::string_view error_kind_name(kerv_formats::ErrorKind kind);
// The text after "Error: " on a failure line.
std::string render_error(const ExtractError& error);
// `text` as a double-quoted string with backslash escapes.
std::string quoted_text(std::string_view text);
// `text` as it may be shown on a console: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 escaped as in `quoted_text`, everything else unchanged.
std::string console_text(std::string_view text);

// Case-insensitive (ASCII) whole-text match with "?" for one byte and "*" for any run.
bool glob_match(std::string_view pattern, std::string_view text);

// `text` as a JSON string literal, quotation marks included.
std::string json_string(std::string_view text);

// A path as UTF-8 text in its platform form; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);
// Replaces every invalid UTF-8 sequence of `bytes` with U+FFFD.
std::string valid_utf8(std::string_view bytes);
// A path from UTF-8 text.
using kerv_formats::file::path_from_utf8;

} // namespace kerv_extract::records
