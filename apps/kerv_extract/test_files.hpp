#pragma once
// Test helpers: a scratch folder per test, small file helpers, and a runner of the built
// program that captures its output streams and exit status.

#include "kerv_test_support/temp_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_extract::testing {

// A scratch folder named after this program.
class TempDir : public kerv_test_support::TempDir {
public:
    TempDir() : kerv_test_support::TempDir("kerv-extract-test-") {}
};

// Writes `bytes` to `path`, creating its parent folders.
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
std::vector<std::uint8_t> bytes_of(std::string_view text);

// Every file and folder below `root`, relative, sorted.
std::vector<std::string> tree(const std::filesystem::path& root);

// Whether file permissions can make a file unreadable to this process (not for the superuser,
// nor on Windows).
bool permissions_bind();
// Whether this system lets the tests make symbolic links.
bool can_make_links();

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built kerv-extract with `args` in the folder `cwd`.
RunResult run_program(const std::vector<std::string>& args, const std::filesystem::path& cwd);

} // namespace kerv_extract::testing
