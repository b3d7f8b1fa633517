#include "kerv_extract/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <system_error>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kerv_extract::platform {

using kerv_formats::ErrorKind;
using kerv_formats::FormatError;

namespace {

#ifdef _WIN32

std::unexpected<FormatError> last_error() {
    const std::error_code code(static_cast<int>(::GetLastError()), std::system_category());
    return std::unexpected(kerv_formats::resource::make_os_error(code));
}

#else

std::unexpected<FormatError> errno_error(int value) {
    return std::unexpected(
        kerv_formats::resource::make_os_error(std::error_code(value, std::generic_category())));
}

#endif

std::unexpected<FormatError> not_regular() {
    return std::unexpected(
        kerv_formats::resource::make_format_error(ErrorKind::InvalidInput, "not a regular file"));
}

} // namespace

#ifdef _WIN32

bool is_link(const std::filesystem::path& path, const std::filesystem::file_status& status) {
    if (std::filesystem::is_symlink(status))
        return true;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FormatResult<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path) {
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    struct Closer {
        HANDLE handle;
        ~Closer() { ::CloseHandle(handle); }
    } closer{handle};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return last_error();
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        ::GetFileType(handle) != FILE_TYPE_DISK)
        return not_regular();
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, bytes.data() + done, chunk, &got, nullptr))
            return last_error();
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

NewFile::~NewFile() {
    close();
}

NewFile::NewFile(NewFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void NewFile::close() noexcept {
    if (handle_ != nullptr)
        ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

FormatResult<NewFile> NewFile::create(const std::filesystem::path& path) {
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    NewFile file;
    file.handle_ = handle;
    return file;
}

FormatResult<void> NewFile::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(static_cast<HANDLE>(handle_), bytes.data(), chunk, &written, nullptr))
            return last_error();
        bytes = bytes.subspan(written);
    }
    return {};
}

FormatResult<void> NewFile::sync_and_close() {
    if (!::FlushFileBuffers(static_cast<HANDLE>(handle_)))
        return last_error();
    HANDLE handle = std::exchange(handle_, nullptr);
    if (!::CloseHandle(handle))
        return last_error();
    return {};
}

FormatResult<void> replace_file(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error();
    return {};
}

std::uint64_t process_id() {
    return ::GetCurrentProcessId();
}

std::error_code os_error_code(int os_code) {
    return std::error_code(os_code, std::system_category());
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (wide == nullptr) {
        for (int i = 1; i < argc; ++i)
            args.emplace_back(argv[i]);
        return args;
    }
    struct Freer {
        LPWSTR* list;
        ~Freer() { ::LocalFree(list); }
    } freer{wide};
    for (int i = 1; i < count; ++i) {
        const int length = static_cast<int>(std::wcslen(wide[i]));
        std::string text;
        if (length > 0) {
            // Unpaired surrogates become U+FFFD.
            const int size =
                ::WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
            if (size > 0) {
                text.resize(static_cast<std::size_t>(size));
                ::WideCharToMultiByte(CP_UTF8, 0, wide[i], length, text.data(), size, nullptr,
                                      nullptr);
            }
        }
        args.push_back(std::move(text));
    }
    return args;
}

void use_binary_console() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

#else

bool is_link(const std::filesystem::path&, const std::filesystem::file_status& status) {
    return std::filesystem::is_symlink(status);
}

FormatResult<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO put in place after the caller looked cannot stall the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno_error(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno_error(errno);
    if (!S_ISREG(info.st_mode))
        return not_regular();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno_error(errno);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

NewFile::~NewFile() {
    close();
}

NewFile::NewFile(NewFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

void NewFile::close() noexcept {
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
}

FormatResult<NewFile> NewFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno_error(errno);
    NewFile file;
    file.handle_ = fd;
    return file;
}

FormatResult<void> NewFile::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno_error(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

FormatResult<void> NewFile::sync_and_close() {
    if (::fsync(handle_) != 0)
        return errno_error(errno);
    const int fd = std::exchange(handle_, -1);
    if (::close(fd) != 0)
        return errno_error(errno);
    return {};
}

FormatResult<void> replace_file(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno_error(errno);
    return {};
}

std::uint64_t process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

std::error_code os_error_code(int os_code) {
    return std::error_code(os_code, std::generic_category());
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

void use_binary_console() {}

#endif

} // namespace kerv_extract::platform
