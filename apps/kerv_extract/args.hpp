#pragma once
// The command line of kerv-extract: options, usage text, the final checks, and the entry
// routine that runs the extraction and turns its outcome into the exit status.

#include "kerv_extract/console.hpp"
#include "kerv_extract/records.hpp"

#include <array>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kerv_extract::args {

using records::ExtractError;
using records::ExtractOptions;

extern const std::string_view kUsage;

inline constexpr std::array<std::string_view, 16> kTheaterCodes = {
    "APA", "BAL", "CUB", "EGY", "FRA",   "GRE", "IRA", "KURILE",
    "LFA", "NSK", "PGU", "SPA", "TVIET", "UKR", "VLA", "WTA"};

// The outcome of reading the arguments: the usage text was asked for, or the options of a run.
struct ParsedArgs {
    bool help = false;
    ExtractOptions options;
};

// Reads the arguments after the program name and makes the final checks; never touches the
// file system.
std::expected<ParsedArgs, ExtractError> parse_extract_args(std::span<const std::string> args);

// An unsigned 64-bit decimal with one optional leading "+".
std::expected<std::uint64_t, ExtractError> parse_u64(std::string_view text);

// The program: parses, prints the usage text or runs the extraction, and returns the exit
// status. The failure line goes to `console.err`.
int extract_parse_args(std::span<const std::string> args, Console& console);

} // namespace kerv_extract::args
