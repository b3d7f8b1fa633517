#include "kerv_app/test_support.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kerv_app::testing {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void write_text(const fs::path& path, std::string_view text) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<fs::path> files_ending(const fs::path& dir, std::string_view suffix) {
    std::vector<fs::path> found;
    if (!fs::exists(dir))
        return found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().ends_with(suffix))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

EnvOverride::EnvOverride(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values)
        set(name, value);
}

EnvOverride::~EnvOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void EnvOverride::set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

namespace {

void redirect(const fs::path& path, int fd) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, fd);
    close(file);
}

// Forks; the child has its standard output and error captured and runs `child`, which must
// not return.
RunResult run_captured(const std::function<void()>& child) {
    TempDir capture;
    const fs::path out = capture / "out";
    const fs::path err = capture / "err";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        redirect(out, 1);
        redirect(err, 2);
        child();
        _exit(95);
    }
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0) {
    }
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

} // namespace

RunResult run_in_child(const std::function<int()>& body) {
    return run_captured([&] {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    });
}

RunResult run_program(const std::vector<std::string>& args, const fs::path& cwd,
                      const std::map<std::string, std::optional<std::string>>& env) {
    return run_program_at(KERV_APP_PROGRAM, args, cwd, env);
}

RunResult run_program_at(const fs::path& path, const std::vector<std::string>& args,
                         const fs::path& cwd,
                         const std::map<std::string, std::optional<std::string>>& env) {
    return run_captured([&] {
        if (chdir(cwd.c_str()) != 0)
            _exit(97);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::string program = path.string();
        std::vector<std::string> copies(args);
        std::vector<char*> argv{program.data()};
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(96);
    });
}

} // namespace kerv_app::testing
