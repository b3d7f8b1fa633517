#include "kerv_formats/file.hpp"

#include <cerrno>
#include <limits>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kerv_formats::file {

namespace {

std::unexpected<FormatError> unexpected_eof() {
    return std::unexpected(make_format_error(ErrorKind::UnexpectedEof, "unexpected end of file"));
}

std::unexpected<FormatError> errno_error(int value) {
    return std::unexpected(
        resource::make_os_error(std::error_code(value, std::generic_category())));
}

#ifdef _WIN32

// Win32 codes carry their own text; the kind comes from the portable condition they map to.
std::unexpected<FormatError> last_os_error() {
    const std::error_code code(static_cast<int>(::GetLastError()), std::system_category());
    return std::unexpected(resource::make_os_error(code));
}

HANDLE as_handle(File::NativeHandle handle) {
    return static_cast<HANDLE>(handle);
}

constexpr File::NativeHandle kClosed = nullptr;

#else

constexpr File::NativeHandle kClosed = -1;

#endif

} // namespace

File::~File() {
    close();
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

#ifdef _WIN32

bool File::is_open() const {
    return handle_ != kClosed;
}

void File::close() noexcept {
    if (handle_ != kClosed) {
        ::CloseHandle(as_handle(handle_));
        handle_ = kClosed;
    }
}

FormatResult<File> open_file_for_reading(const std::filesystem::path& path) {
    // Other programs may still write, rename or delete the file, as on POSIX systems; the
    // readers check every read against what they were told at opening.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_os_error();
    return File(static_cast<File::NativeHandle>(handle));
}

FormatResult<std::uint64_t> file_length(const File& file) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(as_handle(file.native_handle()), &size))
        return last_os_error();
    return static_cast<std::uint64_t>(size.QuadPart);
}

FormatResult<std::size_t> read_up_to_at(const File& file, std::uint64_t offset,
                                        std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t position = offset + done;
        if (position < offset ||
            position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return errno_error(EOVERFLOW);
        OVERLAPPED overlapped{};
        overlapped.Offset = static_cast<DWORD>(position);
        overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
        const std::size_t want = out.size() - done;
        const DWORD chunk = want > 0x40000000u ? 0x40000000u : static_cast<DWORD>(want);
        DWORD got = 0;
        if (!::ReadFile(as_handle(file.native_handle()), out.data() + done, chunk, &got,
                        &overlapped)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            return last_os_error();
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

#else

bool File::is_open() const {
    return handle_ != kClosed;
}

void File::close() noexcept {
    if (handle_ != kClosed) {
        ::close(handle_);
        handle_ = kClosed;
    }
}

FormatResult<File> open_file_for_reading(const std::filesystem::path& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno_error(errno);
    return File(fd);
}

FormatResult<std::uint64_t> file_length(const File& file) {
    struct stat info {};
    if (::fstat(file.native_handle(), &info) != 0)
        return errno_error(errno);
    if (S_ISDIR(info.st_mode))
        return errno_error(EISDIR);
    return static_cast<std::uint64_t>(info.st_size);
}

FormatResult<std::size_t> read_up_to_at(const File& file, std::uint64_t offset,
                                        std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t position = offset + done;
        if (position < offset ||
            position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return errno_error(EOVERFLOW);
        const std::size_t want = out.size() - done;
        const std::size_t chunk = want > 0x40000000u ? 0x40000000u : want;
        const ssize_t got =
            ::pread(file.native_handle(), out.data() + done, chunk, static_cast<off_t>(position));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno_error(errno);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

#endif

FormatResult<void> read_exact_at(const File& file, std::uint64_t offset,
                                 std::span<std::uint8_t> out) {
    auto got = read_up_to_at(file, offset, out);
    if (!got)
        return std::unexpected(std::move(got).error());
    if (*got != out.size())
        return unexpected_eof();
    return {};
}

} // namespace kerv_formats::file
