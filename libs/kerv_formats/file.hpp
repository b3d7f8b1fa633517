#pragma once
// Read-only file access for the retail archive readers: open, length, and exact reads at an
// offset, with the operating system's failures carried as the format error. A file shared by
// several threads reads under one lock that is poisoned when a read throws while holding it.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kerv_formats::file {

// A path from UTF-8 text, whatever the platform's own encoding of names.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// An open read-only file handle; closed when dropped. Move-only.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const;

#ifdef _WIN32
    using NativeHandle = void*;
#else
    using NativeHandle = int;
#endif
    explicit File(NativeHandle handle) : handle_(handle) {}
    NativeHandle native_handle() const {
        return handle_;
    }

private:
    void close() noexcept;
#ifdef _WIN32
    NativeHandle handle_ = nullptr;
#else
    NativeHandle handle_ = -1;
#endif
};

FormatResult<File> open_file_for_reading(const std::filesystem::path& path);
// The file's length as the file system reports it.
FormatResult<std::uint64_t> file_length(const File& file);
// Reads exactly `out.size()` bytes at `offset`; a file that ends first fails with kind
// UnexpectedEof.
FormatResult<void> read_exact_at(const File& file, std::uint64_t offset,
                                 std::span<std::uint8_t> out);
// Reads at `offset` until `out` is full or the file ends; returns the count read.
FormatResult<std::size_t> read_up_to_at(const File& file, std::uint64_t offset,
                                        std::span<std::uint8_t> out);

// A file handle that several threads read through: each positioned read is one critical
// section. A read that throws while holding the lock poisons it; every later locked access
// then fails with kind Other and the owner's message.
class SharedFile {
public:
    explicit SharedFile(File file) : file_(std::move(file)) {}

    // Runs `body(const File&)` under the lock. `body` returns a FormatResult<T>.
    template <class Body>
    auto with_lock(std::string_view poisoned_message, Body&& body) const
        -> std::invoke_result_t<Body, const File&> {
        std::lock_guard guard(mutex_);
        if (poisoned_)
            return std::unexpected(make_format_error(ErrorKind::Other, poisoned_message));
        try {
            return std::forward<Body>(body)(file_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    FormatResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out,
                                     std::string_view poisoned_message) const {
        return with_lock(poisoned_message,
                         [&](const File& file) { return file::read_exact_at(file, offset, out); });
    }

    bool poisoned() const {
        std::lock_guard guard(mutex_);
        return poisoned_;
    }

private:
    File file_;
    mutable std::mutex mutex_;
    mutable bool poisoned_ = false;
};

} // namespace kerv_formats::file
