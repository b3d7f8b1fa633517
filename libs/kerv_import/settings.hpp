#pragma once
// Reading and atomic writing of every settings file and small state file: at most 256 KiB of
// UTF-8 text; a save goes to a temporary file in the same folder, flushed to the storage
// device, which is then renamed over the old file, so a file is always either its old or its
// complete new content.

#include "kerv_import/platform.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kerv_import::settings {

using platform::IoError;
using platform::IoResult;

inline constexpr std::size_t kSettingsFileLimit = 262'144;

// The whole text of the file, or the platform's error ("settings file exceeds 256 KiB" of kind
// Other for a file over the limit; invalid data for text that is not UTF-8).
IoResult<std::string> load_settings(const std::filesystem::path& path);

IoResult<void> save_settings(const std::filesystem::path& path, std::string_view text);

// ".kerv-settings-<pid>-<ns>.tmp", where ns is the wall-clock time in whole nanoseconds since
// the Unix epoch (0 before it).
std::string temporary_name(std::uint64_t process_id, std::chrono::system_clock::time_point now);

} // namespace kerv_import::settings

namespace kerv_import {
using settings::load_settings;
using settings::save_settings;
} // namespace kerv_import
