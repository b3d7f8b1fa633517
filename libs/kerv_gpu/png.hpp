// PNG files of read-back frames (test failures, captures).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "kerv_gpu/gpu.hpp"

namespace kerv_gpu {

// Writes an 8-bit RGBA PNG; the error is the PNG writer's or the file system's message.
std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image);

} // namespace kerv_gpu
