#pragma once
// The operating-system calls behind the data directory, the settings files and the session
// files: environment variables, the user's folders, files opened with exact creation rules,
// flushing to the storage device, whole-file locks that never wait, and renaming over a file.
// The POSIX form runs here; the Windows form sits behind _WIN32.

#include "kerv_formats/file.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_import::platform {

using IoError = kerv_formats::FormatError;
template <class T> using IoResult = std::expected<T, IoError>;

// The value of an environment variable as UTF-8, or nothing when it is unset (an empty value
// is returned as the empty text).
std::optional<std::string> env_var(const char* name);

// The user's roaming application-data folder (APPDATA on Windows; $XDG_DATA_HOME, else
// ~/.local/share here), or the reason it cannot be named.
std::expected<std::filesystem::path, std::string> roaming_data_folder();
// The user's local application-data folder (LOCALAPPDATA on Windows; $XDG_STATE_HOME, else
// ~/.local/state here), or nothing.
std::optional<std::filesystem::path> local_data_folder();
// The user's temporary folder (the system's temporary-path query; $TMPDIR, else /tmp here).
std::filesystem::path temp_folder();

std::uint64_t process_id();

// Paths to and from UTF-8 text, whatever the platform's own encoding of names.
using kerv_formats::file::path_from_utf8;
std::string path_to_utf8(const std::filesystem::path& path);

// The error for the system's last failure (errno here, GetLastError on Windows).
IoError last_os_error();
IoError other_error(std::string message);

enum class OpenMode : std::uint8_t {
    Read,          // existing file, reading only
    ReadWrite,     // reading and writing; created when missing, never truncated
    WriteExisting, // writing; the file must exist
    CreateNew,     // writing; fails when the file exists
    Append,        // appending; created when missing
};

enum class LockAttempt : std::uint8_t { Locked, Busy, Failed };

// An open file; closed when dropped. Every open file may be read, written or deleted by
// others at the same time (Windows sharing modes), as on POSIX. The handle is the retail
// readers' file handle, opened here with the mode's creation rules.
class File {
public:
    File() = default;

    static IoResult<File> open(const std::filesystem::path& path, OpenMode mode);

    bool is_open() const { return file_.is_open(); }
    IoResult<void> write_all(std::string_view bytes);
    // Reads up to `limit` bytes from the current position, stopping at the end of the file.
    IoResult<std::string> read_up_to(std::size_t limit);
    // Hands everything written to the storage device.
    IoResult<void> sync();
    // An exclusive lock of the whole file that never waits. The lock belongs to this open
    // file (not to the process), so another open of the same file in this process conflicts
    // with it, and closing the file releases it.
    LockAttempt try_lock_exclusive(IoError* error = nullptr);
    void close() noexcept { file_ = kerv_formats::file::File(); }

private:
    explicit File(kerv_formats::file::File file) : file_(std::move(file)) {}
    kerv_formats::file::File::NativeHandle native() const { return file_.native_handle(); }

    kerv_formats::file::File file_;
};

// Renames `from` to `to` in one step, replacing an existing file `to`.
IoResult<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kerv_import::platform
