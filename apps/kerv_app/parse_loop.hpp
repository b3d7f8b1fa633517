#pragma once
// The command-line parse loop: every argument into the options record, `--help` and
// `--version`, and "Unknown argument: " for anything else.

#include "kerv_app/options.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kerv_app::cli {

struct ShowHelp {};
struct ShowVersion {};
using ParseOutcome = std::variant<Options, ShowHelp, ShowVersion>;

// Parses the arguments after the program path; the error is the run's message.
std::expected<ParseOutcome, std::string> parse_arguments(std::vector<std::string> arguments);

// Any argument exactly "--version" or "-V".
bool has_version_argument(const std::vector<std::string>& arguments);
// Any argument exactly "--browse", "--map-port" or "--find-games".
bool has_console_argument(const std::vector<std::string>& arguments);

// The number of options the loop knows besides --help, -h, --version and -V.
std::size_t known_option_count();

// The text printed by --help and -h.
std::string_view help_text();

} // namespace kerv_app::cli
