#include "kerv_app/shell_platform.hpp"

#include "kerv_codec/utf8.hpp"
#include "kerv_workers/platform.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#else
#include <SDL.h>
#include <execinfo.h>
#include <syslog.h>
#endif

namespace kerv_app::shell_platform {

namespace {

// Decodes one UTF-8 character of valid text at `at`; returns its length and code point.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code_point) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (byte >= 0xF0)
        length = 4;
    else if (byte >= 0xE0)
        length = 3;
    else if (byte >= 0xC0)
        length = 2;
    if (at + length > text.size())
        length = 1;
    if (length == 1) {
        code_point = byte < 0x80 ? byte : 0xFFFD;
        return 1;
    }
    code_point = byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return length;
}

} // namespace

std::string_view cut_to_utf16_units(std::string_view text, std::size_t units) {
    std::size_t at = 0;
    std::size_t used = 0;
    while (at < text.size()) {
        char32_t code_point = 0;
        const std::size_t length = decode(text, at, code_point);
        const std::size_t needed = code_point > 0xFFFF ? 2 : 1;
        if (used + needed > units)
            break;
        used += needed;
        at += length;
    }
    return text.substr(0, at);
}

std::u16string to_wide_nul(std::string_view text) {
    const std::string_view kept = cut_to_utf16_units(text, kNativeTextUnits);
    std::u16string wide;
    for (std::size_t at = 0; at < kept.size();) {
        char32_t code_point = 0;
        at += decode(kept, at, code_point);
        if (code_point == 0)
            code_point = 0xFFFD;
        if (code_point > 0xFFFF) {
            code_point -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(code_point));
        }
    }
    wide.push_back(u'\0');
    return wide;
}

std::string to_native_text(std::string_view text) {
    const std::string_view kept = cut_to_utf16_units(text, kNativeTextUnits);
    std::string out;
    out.reserve(kept.size());
    for (const char c : kept) {
        if (c == '\0')
            out += "\xEF\xBF\xBD";
        else
            out.push_back(c);
    }
    return out;
}

void set_os_thread_name(const std::string& name) {
    kerv_workers::platform::set_current_thread_name(name);
}

#ifdef _WIN32

namespace {

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int count =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return {};
    std::string text(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                          text.data(), count, nullptr, nullptr);
    return text;
}

std::string last_error_text() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category()).message();
}

const wchar_t* wide_ptr(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

std::string capture_backtrace() {
    void* frames[62];
    const USHORT count = ::CaptureStackBackTrace(0, 62, frames, nullptr);
    std::string text;
    char line[64];
    for (USHORT i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%4u: %p\n", static_cast<unsigned>(i), frames[i]);
        text += line;
    }
    return text;
}

std::expected<std::filesystem::path, std::string> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::unexpected(last_error_text());
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::expected<void, std::string> show_error_box(std::string_view caption, std::string_view text) {
    const std::u16string wide_caption = to_wide_nul(caption);
    const std::u16string wide_text = to_wide_nul(text);
    if (::MessageBoxW(nullptr, wide_ptr(wide_text), wide_ptr(wide_caption),
                      MB_ICONERROR | MB_SETFOREGROUND) == 0)
        return std::unexpected("MessageBoxW: " + last_error_text());
    return {};
}

std::expected<void, std::string> report_to_event_log(std::string_view text) {
    const std::u16string source = to_wide_nul("Kerv");
    const std::u16string wide_text = to_wide_nul(text);
    HANDLE log = ::RegisterEventSourceW(nullptr, wide_ptr(source));
    if (log == nullptr)
        return std::unexpected("RegisterEventSourceW: " + last_error_text());
    LPCWSTR strings[1] = {wide_ptr(wide_text)};
    const BOOL reported =
        ::ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 1000, nullptr, 1, 0, strings, nullptr);
    const std::string error = reported ? std::string() : last_error_text();
    ::DeregisterEventSource(log);
    if (!reported)
        return std::unexpected("ReportEventW: " + error);
    return {};
}

std::vector<std::optional<std::string>> program_arguments(int, char**) {
    std::vector<std::optional<std::string>> arguments;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i) {
        const std::wstring_view argument(wide[i]);
        std::string text = narrow(argument);
        if (text.empty() && !argument.empty())
            arguments.emplace_back(std::nullopt);
        else
            arguments.emplace_back(std::move(text));
    }
    ::LocalFree(wide);
    return arguments;
}

#else

std::string capture_backtrace() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    std::string text;
    char** symbols = ::backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%4d: ", i);
        text += line;
        if (symbols != nullptr)
            text += symbols[i];
        else {
            std::snprintf(line, sizeof line, "%p", frames[i]);
            text += line;
        }
        text += '\n';
    }
    std::free(symbols);
    return text;
}

std::expected<std::filesystem::path, std::string> executable_path() {
    std::error_code code;
    auto path = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code)
        return std::unexpected(code.message());
    return path;
}

std::expected<void, std::string> show_error_box(std::string_view caption, std::string_view text) {
    const std::string native_caption = to_native_text(caption);
    const std::string native_text = to_native_text(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, native_caption.c_str(), native_text.c_str(),
                                 nullptr) != 0)
        return std::unexpected("SDL_ShowSimpleMessageBox: " + std::string(SDL_GetError()));
    return {};
}

std::expected<void, std::string> report_to_event_log(std::string_view text) {
    const std::string native = to_native_text(text);
    ::openlog("Kerv", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", native.c_str());
    ::closelog();
    return {};
}

std::vector<std::optional<std::string>> program_arguments(int argc, char** argv) {
    std::vector<std::optional<std::string>> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (kerv_codec::is_valid_utf8(argument))
            arguments.emplace_back(std::string(argument));
        else
            arguments.emplace_back(std::nullopt);
    }
    return arguments;
}

#endif

} // namespace kerv_app::shell_platform
