#pragma once
// Helpers of the shell's tests: scratch folders, environment overrides, a forked child that
// runs process-wide code in isolation, and a runner of the built program.

#include "kerv_test_support/temp_dir.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_app::testing {

// A scratch folder named after this program.
class TempDir : public kerv_test_support::TempDir {
public:
    TempDir() : kerv_test_support::TempDir("kerv-app-test-") {}
};

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, std::string_view text);
// The names in `dir`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);
// The files in `dir` whose names end with `suffix`, sorted.
std::vector<std::filesystem::path> files_ending(const std::filesystem::path& dir,
                                                std::string_view suffix);
std::size_t count_of(std::string_view text, std::string_view part);

// Environment variables for one scope; absent values are unset. Restored when dropped.
class EnvOverride {
public:
    EnvOverride() = default;
    explicit EnvOverride(const std::map<std::string, std::optional<std::string>>& values);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct RunResult {
    int status = -1; // exit code, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs `body` in a forked child with its standard output and error captured; the child exits
// with what `body` returns.
RunResult run_in_child(const std::function<int()>& body);

// Runs the built kerv-app with `args` in `cwd`, with the environment changed by `env`
// (absent values are removed).
RunResult run_program(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::map<std::string, std::optional<std::string>>& env);
// The same with another build of the program.
RunResult run_program_at(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd,
                         const std::map<std::string, std::optional<std::string>>& env);

} // namespace kerv_app::testing
