#include "kerv_extract/records.hpp"

#include "kerv_extract/platform.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/utf8.hpp"

#include <optional>

namespace kerv_extract::records {

namespace {

void append_hex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

} // namespace

ExtractError own_error(std::string message) {
    return ExtractError{ExtractError::Origin::Message, {}, std::move(message)};
}

std::string_view error_kind_name(kerv_formats::ErrorKind kind) {
    using kerv_formats::ErrorKind;
    switch (kind) {
    case ErrorKind::NotFound:
        return "NotFound";
    case ErrorKind::PermissionDenied:
        return "PermissionDenied";
    case ErrorKind::AlreadyExists:
        return "AlreadyExists";
    case ErrorKind::InvalidInput:
        return "InvalidInput";
    case ErrorKind::InvalidData:
        return "InvalidData";
    case ErrorKind::UnexpectedEof:
        return "UnexpectedEof";
    case ErrorKind::Interrupted:
        return "Interrupted";
    case ErrorKind::Unsupported:
        return "Unsupported";
    case ErrorKind::OutOfMemory:
        return "OutOfMemory";
    case ErrorKind::IsADirectory:
        return "IsADirectory";
    case ErrorKind::Other:
        break;
    }
    return "Other";
}

namespace {

// The kind shown for an error; a path step that is not a folder is no missing file.
std::string kind_text(kerv_formats::ErrorKind kind, std::error_code code) {
    if (code && code.default_error_condition() == std::errc::not_a_directory)
        return "NotADirectory";
    return std::string(error_kind_name(kind));
}

std::string path_prefix(const std::filesystem::path& path) {
    return path_text(path) + ": ";
}

} // namespace

ExtractError io_error(const kerv_formats::FormatError& error) {
    const std::error_code code =
        error.os_code != 0 ? platform::os_error_code(error.os_code) : std::error_code();
    return ExtractError{ExtractError::Origin::Io, kind_text(error.kind, code), error.message};
}

ExtractError io_error(const kerv_formats::FormatError& error, const std::filesystem::path& path) {
    ExtractError result = io_error(error);
    if (error.os_code != 0)
        result.message = path_prefix(path) + result.message;
    return result;
}

ExtractError io_error(std::error_code code, const std::filesystem::path& path) {
    const kerv_formats::FormatError error = kerv_formats::resource::make_os_error(code);
    return ExtractError{ExtractError::Origin::Io, kind_text(error.kind, code),
                        path_prefix(path) + error.message};
}

namespace {

// Appends `text` with every control character (C0, DEL and C1) and every byte that is not
// part of a valid UTF-8 sequence escaped; backslashes and quotation marks too when `quoting`.
void append_escaped(std::string& out, std::string_view text, bool quoting) {
    static constexpr char kDigits[] = "0123456789abcdef";
    while (!text.empty()) {
        const std::size_t length = kerv_codec::utf8::valid_sequence_length(text);
        const auto byte = static_cast<unsigned char>(text.front());
        if (length == 0) {
            out += "\\x";
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0xF]);
            text.remove_prefix(1);
            continue;
        }
        // The code point of a control character: a single byte, or C2 80..C2 9F for C1.
        unsigned control = 0x100;
        if (length == 1 && (byte < 0x20 || byte == 0x7F))
            control = byte;
        else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F)
            control = static_cast<unsigned char>(text[1]);
        const char c = text.front();
        if (control == '\t') {
            out += "\\t";
        } else if (control == '\n') {
            out += "\\n";
        } else if (control == '\r') {
            out += "\\r";
        } else if (control == 0) {
            out += "\\0";
        } else if (control != 0x100) {
            out += "\\u{";
            if (control >= 0x10)
                out.push_back(kDigits[control >> 4]);
            out.push_back(kDigits[control & 0xF]);
            out += "}";
        } else if (quoting && (c == '\\' || c == '"')) {
            out.push_back('\\');
            out.push_back(c);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

} // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    append_escaped(out, text, true);
    out += "\"";
    return out;
}

std::string console_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, false);
    return out;
}

std::string render_error(const ExtractError& error) {
    if (error.origin == ExtractError::Origin::Message)
        return quoted_text(error.message);
    return error.kind + ": " + quoted_text(error.message);
}

bool glob_match(std::string_view pattern, std::string_view text) {
    const auto pat = [&](std::size_t i) { return kerv_codec::text::ascii_upper(pattern[i]); };
    const auto txt = [&](std::size_t i) { return kerv_codec::text::ascii_upper(text[i]); };
    std::size_t t = 0;
    std::size_t p = 0;
    std::optional<std::size_t> star;
    std::size_t mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pat(p) == '?' || pat(p) == txt(t))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pat(p) == '*') {
            star = p;
            mark = t;
            ++p;
        } else if (star) {
            ++mark;
            t = mark;
            p = *star + 1;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u";
                append_hex4(out, byte);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = kerv_codec::utf8::valid_sequence_length(bytes);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return out;
}

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    try {
        const std::u8string text = path.u8string();
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    } catch (const std::exception&) {
        std::string out;
        for (const wchar_t c : path.native()) {
            if (c < 0x80)
                out.push_back(static_cast<char>(c));
            else
                out += "\xEF\xBF\xBD";
        }
        return out;
    }
#else
    return valid_utf8(path.native());
#endif
}

} // namespace kerv_extract::records
