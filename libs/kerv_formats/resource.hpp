#pragma once
// The error value of every retail reader and the bounded reads that keep each reader inside
// its resource.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kerv_formats::resource {

// The kinds of the platform's I/O errors. Retail readers raise only InvalidData, NotFound and
// Other; file-system failures keep the kind the system reports.
enum class ErrorKind : std::uint8_t {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    InvalidData,
    UnexpectedEof,
    Interrupted,
    Unsupported,
    OutOfMemory,
    IsADirectory,
    Other,
};

// The I/O error value; raised by a retail reader it is called the format error. Its text, as
// shown to users, is the message alone.
struct FormatError {
    ErrorKind kind = ErrorKind::Other;
    std::string message;
    // The system error code for a failure of the operating system, 0 for a reader's own error.
    int os_code = 0;

    const std::string& text() const { return message; }
    bool operator==(const FormatError&) const = default;
};

template <class T> using FormatResult = std::expected<T, FormatError>;

// A read-only byte span of a resource; sub-spans borrow from it.
using Resource = std::span<const std::uint8_t>;

FormatError make_format_error(ErrorKind kind, std::string_view message);
FormatError make_format_error_owned(ErrorKind kind, std::string&& message);
// The error for a failure the operating system reported, with its kind and description.
FormatError make_os_error(std::error_code code);
std::unexpected<FormatError> invalid_data(std::string_view message);
// An InvalidData error whose message is `context` followed by `suffix`.
FormatError with_context(std::string_view context, std::string_view suffix);

FormatResult<Resource> resource_slice(Resource resource, std::uint64_t offset,
                                      std::uint64_t length);
FormatResult<std::uint16_t> read_u16_le_at(Resource resource, std::uint64_t offset);
FormatResult<std::uint32_t> read_u32_le_at(Resource resource, std::uint64_t offset);
FormatResult<std::int16_t> read_i16_le_at(Resource resource, std::uint64_t offset);
// Every run of `min_length` to `max_length` resource-name bytes (digits, ASCII letters and
// "$&-.^_~") in `bytes`, upper-cased, in byte order, repeats included: the names a record or
// a block of code can refer to.
std::vector<std::string> resource_name_runs(Resource bytes, std::size_t min_length,
                                            std::size_t max_length);

// Appends a value little-endian (for writers of the formats read here).
void append_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value);
void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value);
FormatResult<std::int32_t> read_i32_le_at(Resource resource, std::uint64_t offset);

} // namespace kerv_formats::resource

namespace kerv_formats {
using resource::ErrorKind;
using resource::FormatError;
using resource::FormatResult;
using resource::Resource;
} // namespace kerv_formats
