#pragma once
// The application shell's operating-system calls: backtraces, the program's own path, thread
// names, the error message box and the system event log. The Linux form runs here (glibc
// backtraces, SDL's message box, syslog); the Windows form sits behind _WIN32.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_app::shell_platform {

// A backtrace of the calling thread, one frame a line.
std::string capture_backtrace();

std::expected<std::filesystem::path, std::string> executable_path();

// Names the calling thread for the system's thread lists (Linux keeps 15 bytes of it).
void set_os_thread_name(const std::string& name);

// Shows a modal error box; on failure the reason, beginning with the failing call's name.
std::expected<void, std::string> show_error_box(std::string_view caption, std::string_view text);

// Writes one error entry to the system event log (event source "Kerv", event id 1000 on
// Windows; syslog with the ident "Kerv" here).
std::expected<void, std::string> report_to_event_log(std::string_view text);

// The process arguments after the program name as UTF-8 (on Windows from the wide command
// line); an argument that is not valid Unicode is absent.
std::vector<std::optional<std::string>> program_arguments(int argc, char** argv);

// The longest prefix of the UTF-8 `text` that holds at most `units` UTF-16 code units
// without splitting a character.
std::string_view cut_to_utf16_units(std::string_view text, std::size_t units);

// The text for a system call: at most 30,000 UTF-16 units, each U+0000 replaced by U+FFFD.
std::u16string to_wide_nul(std::string_view text); // UTF-16 with one terminating 0 unit
std::string to_native_text(std::string_view text); // the same cut and replacement, in UTF-8

inline constexpr std::size_t kNativeTextUnits = 30'000;

} // namespace kerv_app::shell_platform
