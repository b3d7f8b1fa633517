#include "kerv_formats/resource.hpp"

#include "kerv_codec/text.hpp"

#include <cerrno>
#include <limits>

namespace kerv_formats::resource {

namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

ErrorKind kind_of_errno(int value) {
    switch (value) {
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
        return ErrorKind::PermissionDenied;
    case EEXIST:
        return ErrorKind::AlreadyExists;
    case EINVAL:
        return ErrorKind::InvalidInput;
    case EINTR:
        return ErrorKind::Interrupted;
    case ENOMEM:
        return ErrorKind::OutOfMemory;
    case EISDIR:
        return ErrorKind::IsADirectory;
    case ENOSYS:
    case ENOTSUP:
        return ErrorKind::Unsupported;
    default:
        return ErrorKind::Other;
    }
}

// Checks the span [offset, offset + length) against the resource in the order every bounded
// read uses: overflow first, then truncation.
std::expected<void, FormatError> check_span(Resource resource, std::uint64_t offset,
                                            std::uint64_t length) {
    if (offset > kU64Max - length)
        return std::unexpected(make_format_error(ErrorKind::InvalidData, "offset overflow"));
    if (offset + length > resource.size())
        return std::unexpected(make_format_error(ErrorKind::InvalidData, "resource truncated"));
    return {};
}

} // namespace

FormatError make_format_error(ErrorKind kind, std::string_view message) {
    return FormatError{kind, std::string(message), 0};
}

FormatError make_format_error_owned(ErrorKind kind, std::string&& message) {
    return FormatError{kind, std::move(message), 0};
}

FormatError make_os_error(std::error_code code) {
    // The portable condition maps the system's own codes (errno values here, Win32 codes on
    // Windows) onto the generic errno values that the kinds are defined by.
    const std::error_condition condition = code.default_error_condition();
    const ErrorKind kind = condition.category() == std::generic_category()
                               ? kind_of_errno(condition.value())
                               : ErrorKind::Other;
    return FormatError{kind, code.message(), code.value()};
}

std::unexpected<FormatError> invalid_data(std::string_view message) {
    return std::unexpected(make_format_error(ErrorKind::InvalidData, message));
}

FormatResult<Resource> resource_slice(Resource resource, std::uint64_t offset,
                                      std::uint64_t length) {
    if (auto checked = check_span(resource, offset, length); !checked)
        return std::unexpected(std::move(checked).error());
    return resource.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

FormatResult<std::uint16_t> read_u16_le_at(Resource resource, std::uint64_t offset) {
    if (auto checked = check_span(resource, offset, 2); !checked)
        return std::unexpected(std::move(checked).error());
    const auto* p = resource.data() + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

FormatResult<std::int16_t> read_i16_le_at(Resource resource, std::uint64_t offset) {
    auto value = read_u16_le_at(resource, offset);
    if (!value)
        return std::unexpected(std::move(value).error());
    return static_cast<std::int16_t>(*value);
}

FormatResult<std::int32_t> read_i32_le_at(Resource resource, std::uint64_t offset) {
    auto value = read_u32_le_at(resource, offset);
    if (!value)
        return std::unexpected(std::move(value).error());
    return static_cast<std::int32_t>(*value);
}

std::vector<std::string> resource_name_runs(Resource bytes, std::size_t min_length,
                                            std::size_t max_length) {
    const auto is_name_byte = [](std::uint8_t byte) {
        return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
               (byte >= 'a' && byte <= 'z') || byte == '$' || byte == '&' || byte == '-' ||
               byte == '.' || byte == '^' || byte == '_' || byte == '~';
    };
    std::vector<std::string> runs;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!is_name_byte(bytes[pos])) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < bytes.size() && is_name_byte(bytes[pos]))
            ++pos;
        const std::size_t length = pos - start;
        if (length < min_length || length > max_length)
            continue;
        runs.push_back(kerv_codec::text::ascii_upper(
            std::string_view(reinterpret_cast<const char*>(bytes.data() + start), length)));
    }
    return runs;
}

void append_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    append_u16_le(out, static_cast<std::uint16_t>(value));
    append_u16_le(out, static_cast<std::uint16_t>(value >> 16));
}

FormatError with_context(std::string_view context, std::string_view suffix) {
    std::string message(context);
    message += suffix;
    return make_format_error_owned(ErrorKind::InvalidData, std::move(message));
}

FormatResult<std::uint32_t> read_u32_le_at(Resource resource, std::uint64_t offset) {
    if (auto checked = check_span(resource, offset, 4); !checked)
        return std::unexpected(std::move(checked).error());
    const auto* p = resource.data() + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace kerv_formats::resource
