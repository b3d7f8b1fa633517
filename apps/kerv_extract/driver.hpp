#pragma once
// The extraction driver: discovery, output root, selection profile, the plan of every selected
// resource, and either the plan's listing or the extraction with its report.

#include "kerv_extract/console.hpp"
#include "kerv_extract/records.hpp"

#include <expected>
#include <filesystem>

namespace kerv_extract::driver {

using records::ExtractError;
using records::ExtractOptions;

inline constexpr std::string_view kNothingMatched = "No resources matched the requested filters";
inline constexpr std::string_view kInsideSource =
    "output directory must be outside the source media tree";

// Runs one extraction. The value tells whether the run was free of errors; an error value is
// a failure that ended the run.
std::expected<bool, ExtractError> run_extraction(const ExtractOptions& options, Console& console);

// The output folder as the run compares it with the source: absolute, lexically normalised, and
// with its longest existing leading part made canonical. Creates nothing.
std::expected<std::filesystem::path, ExtractError>
resolve_output_root(const std::filesystem::path& out);

// Whether `path` is `folder` or lies below it, by path components.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace kerv_extract::driver
