#pragma once
// The few calls that differ between operating systems: files opened without following links,
// create-new files flushed to stable storage, the atomic replace of a file, the process id and
// binary console streams. Everything else uses std::filesystem.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace kerv_extract::platform {

using kerv_formats::FormatResult;

// True for a symbolic link or any other object that stands for another name (a junction).
bool is_link(const std::filesystem::path& path, const std::filesystem::file_status& status);

// Reads a regular file whole, refusing to follow a link at its last component or to read
// anything that is not a regular file.
FormatResult<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path);

// A file created for writing only; it must not exist before. Closed (without flushing) when
// dropped.
class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    static FormatResult<NewFile> create(const std::filesystem::path& path);
    FormatResult<void> write_all(std::span<const std::uint8_t> bytes);
    // Flushes the content to stable storage and closes the file.
    FormatResult<void> sync_and_close();

private:
    void close() noexcept;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int handle_ = -1;
#endif
};

// Renames `from` to `to` in one step, replacing an existing `to`.
FormatResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

std::uint64_t process_id();

// The error code of a system error number as `FormatError::os_code` holds it (errno values
// here, Win32 error codes on Windows).
std::error_code os_error_code(int os_code);

// The process arguments after the program name as UTF-8 text (on Windows taken from the wide
// command line, since `argv` there is in the local code page).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Standard output and error write line feeds unchanged.
void use_binary_console();

} // namespace kerv_extract::platform
