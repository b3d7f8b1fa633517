#include "kerv_extract/test_files.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace kerv_extract::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const std::uint64_t tag = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    path_ = fs::temp_directory_path() /
            ("kerv-extract-test-" + std::to_string(tag) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
    path_ = fs::canonical(path_);
}

TempDir::~TempDir() {
    std::error_code code;
    // Folders made read-only by a test are opened again before removal.
    for (auto it = fs::recursive_directory_iterator(path_, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code))
        if (it->is_directory(code) && !it->is_symlink(code))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, code);
    fs::remove_all(path_, code);
}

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
    static TempDir capture;
    static std::atomic<unsigned> counter{0};
    const unsigned index = counter++;
    const fs::path out = capture / ("out-" + std::to_string(index));
    const fs::path err = capture / ("err-" + std::to_string(index));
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

} // namespace kerv_extract::testing
