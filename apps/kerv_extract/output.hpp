#pragma once
// Output names and writing: every output lies below the output root at a portable, case-unique
// relative path; folders are created one level at a time and never entered through a link;
// a file is replaced only deliberately, through a temporary sibling renamed into place.

#include "kerv_extract/records.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_extract::output {

using records::ExtractError;

// The relative output directory of an archive, one UTF-8 name per component.
using RelativeDir = std::vector<std::string>;

// The lower-cased relative output paths planned so far in a run.
using OutputKeySet = std::set<std::string>;

enum class WriteOutcome : std::uint8_t { Unchanged, Written, Replaced };

inline constexpr std::string_view kUnsafeName =
    "resource/archive name is not a portable safe output path";
inline constexpr std::string_view kCollision = "output path collides with another archive/resource";
inline constexpr std::string_view kNotRegularFile = "output is not a regular file";
inline constexpr std::string_view kOutputDiffers =
    "output differs; use --overwrite to replace deliberately";

std::string_view outcome_text(WriteOutcome outcome);

// True when `name` may be used as one file or folder name on every common file system.
bool is_portable_output_name(std::string_view name);

// The relative output path of `name` in `dir`, "/"-separated.
std::string relative_output_path(const RelativeDir& dir, std::string_view name);
// ASCII A-Z to a-z.
std::string output_key(std::string_view relative_path);

// The plan checks of one resource: portable names, then a key not yet claimed (claimed on
// success). Returns the failure message.
std::optional<std::string_view> plan_output(const RelativeDir& dir, std::string_view name,
                                            OutputKeySet& keys);

// Creates what is missing of `dir` below `root`, one level at a time, refusing links and
// non-folders; returns the full folder path.
std::expected<std::filesystem::path, ExtractError>
prepare_output_directory(const std::filesystem::path& root, const RelativeDir& dir);

// Writes `bytes` to `target`: unchanged when identical content is already there, written when
// the target is new, replaced (only with `overwrite`) when it differs.
std::expected<WriteOutcome, ExtractError> write_output(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes,
                                                       bool overwrite);

// The next temporary name of this process.
std::string temporary_name();

} // namespace kerv_extract::output
