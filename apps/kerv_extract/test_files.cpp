#include "kerv_extract/test_files.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kerv_extract::testing {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

void write_text(const fs::path& path, std::string_view text) {
    write_file(path, bytes_of(text));
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string read_text(const fs::path& path) {
    const auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> names;
    if (!fs::exists(root))
        return names;
    for (const auto& item : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(item.path(), root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The files that capture one run's standard output and error.
std::pair<fs::path, fs::path> next_capture() {
    static TempDir folder;
    static std::atomic<unsigned> counter{0};
    const std::string index = std::to_string(counter++);
    return {folder / ("out-" + index), folder / ("err-" + index)};
}

} // namespace

#ifdef _WIN32

bool permissions_bind() {
    // POSIX permission bits have no Windows form beyond the read-only flag.
    return false;
}

bool can_make_links() {
    return false;
}

namespace {

// One argument as the C runtime and CommandLineToArgvW read it back: quoted, with the
// backslashes before a quotation mark (or before the closing one) doubled.
std::wstring quote_argument(const std::wstring& arg) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

fs::path program_path() {
    // The program is built beside this test program.
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    return fs::path(self).parent_path() / fs::path(KERV_EXTRACT_PROGRAM).filename();
}

HANDLE inheritable_file(const fs::path& path) {
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + path.string());
    return handle;
}

} // namespace

RunResult run_program(const std::vector<std::string>& args, const fs::path& cwd) {
    const auto [out, err] = next_capture();
    const fs::path program = program_path();
    std::wstring command = quote_argument(program.native());
    for (const std::string& arg : args) {
        const std::u8string text(arg.begin(), arg.end());
        command += L" " + quote_argument(fs::path(text).native());
    }
    HANDLE out_file = inheritable_file(out);
    HANDLE err_file = inheritable_file(err);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_file;
    startup.hStdError = err_file;
    PROCESS_INFORMATION process{};
    // Under Wine a process start now and then fails on a busy machine; a few more attempts
    // keep that from reading as the program's own failure.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt)
        started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, cwd.c_str(), &startup, &process);
    ::CloseHandle(out_file);
    ::CloseHandle(err_file);
    RunResult result;
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        if (::GetExitCodeProcess(process.hProcess, &status))
            result.status = static_cast<int>(status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

#else

bool permissions_bind() {
    return ::geteuid() != 0;
}

bool can_make_links() {
    return true;
}

namespace {

std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    return quoted + "'";
}

} // namespace

RunResult run_program(const std::vector<std::string>& args, const fs::path& cwd) {
    const auto [out, err] = next_capture();
    std::string command =
        "cd " + shell_quote(cwd.string()) + " && " + shell_quote(KERV_EXTRACT_PROGRAM);
    for (const std::string& arg : args)
        command += " " + shell_quote(arg);
    command += " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string());
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

#endif

} // namespace kerv_extract::testing
