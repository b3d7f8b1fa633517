#include "kerv_import/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <cstdlib>
#include <windows.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kerv_import::platform {

using kerv_formats::ErrorKind;

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

IoError other_error(std::string message) {
    return kerv_formats::resource::make_format_error_owned(ErrorKind::Other, std::move(message));
}

#ifdef _WIN32

namespace {

std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    const int count =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          count);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                            nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          count, nullptr, nullptr);
    return text;
}

} // namespace

std::optional<std::string> env_var(const char* name) {
    const std::wstring wide_name = widen(name);
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0)
        return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                          : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(written);
    return narrow(value);
}

std::expected<std::filesystem::path, std::string> roaming_data_folder() {
    const auto value = env_var("APPDATA");
    if (!value)
        return std::unexpected(std::string("APPDATA is unset"));
    return std::filesystem::path(widen(*value));
}

std::optional<std::filesystem::path> local_data_folder() {
    const auto value = env_var("LOCALAPPDATA");
    if (!value)
        return std::nullopt;
    return std::filesystem::path(widen(*value));
}

std::filesystem::path temp_folder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1)
        return std::filesystem::path(L".");
    return std::filesystem::path(std::wstring(buffer, length));
}

std::uint64_t process_id() {
    return ::GetCurrentProcessId();
}

IoError last_os_error() {
    const std::error_code code(static_cast<int>(::GetLastError()), std::system_category());
    return kerv_formats::resource::make_os_error(code);
}

IoResult<File> File::open(const std::filesystem::path& path, OpenMode mode) {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case OpenMode::Read:
        break;
    case OpenMode::ReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        break;
    case OpenMode::WriteExisting:
        access = GENERIC_WRITE;
        break;
    case OpenMode::CreateNew:
        access = GENERIC_WRITE;
        disposition = CREATE_NEW;
        break;
    case OpenMode::Append:
        // Plain write access (flushing needs it), with every write placed at the end below.
        access = GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        break;
    }
    HANDLE handle =
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(last_os_error());
    File file(
        kerv_formats::file::File(static_cast<kerv_formats::file::File::NativeHandle>(handle)));
    if (mode == OpenMode::Append && !::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END))
        return std::unexpected(last_os_error());
    return file;
}

IoResult<void> File::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(native(), bytes.data(), chunk, &written, nullptr))
            return std::unexpected(last_os_error());
        if (written == 0)
            return std::unexpected(other_error("failed to write whole buffer"));
        bytes.remove_prefix(written);
    }
    return {};
}

IoResult<std::string> File::read_up_to(std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(limit - done, 1u << 30));
        DWORD read = 0;
        if (!::ReadFile(native(), bytes.data() + done, chunk, &read, nullptr))
            return std::unexpected(last_os_error());
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

IoResult<void> File::sync() {
    if (!::FlushFileBuffers(native()))
        return std::unexpected(last_os_error());
    return {};
}

LockAttempt File::try_lock_exclusive(IoError* error) {
    OVERLAPPED overlapped{};
    if (::LockFileEx(native(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &overlapped))
        return LockAttempt::Locked;
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return LockAttempt::Busy;
    if (error)
        *error = kerv_formats::resource::make_os_error(
            std::error_code(static_cast<int>(code), std::system_category()));
    return LockAttempt::Failed;
}

IoResult<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return std::unexpected(last_os_error());
    return {};
}

#else

namespace {

// A folder named by an environment variable counts only when it is set, non-empty and
// absolute (a relative value is to be ignored).
std::optional<std::filesystem::path> absolute_env_folder(const char* name) {
    const auto value = env_var(name);
    if (!value || value->empty() || value->front() != '/')
        return std::nullopt;
    return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> home_folder() {
    return absolute_env_folder("HOME");
}

} // namespace

std::optional<std::string> env_var(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::expected<std::filesystem::path, std::string> roaming_data_folder() {
    if (auto folder = absolute_env_folder("XDG_DATA_HOME"))
        return *folder;
    if (auto home = home_folder())
        return *home / ".local" / "share";
    return std::unexpected(std::string("XDG_DATA_HOME and HOME are unset"));
}

std::optional<std::filesystem::path> local_data_folder() {
    if (auto folder = absolute_env_folder("XDG_STATE_HOME"))
        return *folder;
    if (auto home = home_folder())
        return *home / ".local" / "state";
    return std::nullopt;
}

std::filesystem::path temp_folder() {
    if (auto folder = absolute_env_folder("TMPDIR"))
        return *folder;
    return std::filesystem::path("/tmp");
}

std::uint64_t process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

IoError last_os_error() {
    return kerv_formats::resource::make_os_error(std::error_code(errno, std::generic_category()));
}

IoResult<File> File::open(const std::filesystem::path& path, OpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::Read:
        flags |= O_RDONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
    case OpenMode::WriteExisting:
        flags |= O_WRONLY;
        break;
    case OpenMode::CreateNew:
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    case OpenMode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    int handle;
    do {
        handle = ::open(path.c_str(), flags, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return std::unexpected(last_os_error());
    return File(kerv_formats::file::File(handle));
}

IoResult<void> File::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(native(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_os_error());
        }
        if (written == 0)
            return std::unexpected(other_error("failed to write whole buffer"));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

IoResult<std::string> File::read_up_to(std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t read = ::read(native(), bytes.data() + done, limit - done);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_os_error());
        }
        if (read == 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

IoResult<void> File::sync() {
    if (::fsync(native()) != 0)
        return std::unexpected(last_os_error());
    return {};
}

LockAttempt File::try_lock_exclusive(IoError* error) {
    // flock locks belong to the open file description, unlike POSIX record locks, which
    // belong to the process and would let this process take a lock it already holds.
    for (;;) {
        if (::flock(native(), LOCK_EX | LOCK_NB) == 0)
            return LockAttempt::Locked;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockAttempt::Busy;
        if (error)
            *error = last_os_error();
        return LockAttempt::Failed;
    }
}

IoResult<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(last_os_error());
    return {};
}

#endif

} // namespace kerv_import::platform
