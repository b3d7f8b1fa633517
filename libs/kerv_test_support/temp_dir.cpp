#include "kerv_test_support/temp_dir.hpp"

#include <atomic>
#include <cstdint>
#include <random>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace kerv_test_support {

namespace fs = std::filesystem;

namespace {

std::uint64_t process_id() {
#ifdef _WIN32
    return static_cast<std::uint64_t>(::_getpid());
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

} // namespace

TempDir::TempDir(std::string_view prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const std::uint64_t tag = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    path_ = fs::temp_directory_path() /
            (std::string(prefix) + std::to_string(tag) + "-" + std::to_string(process_id()) + "-" +
             std::to_string(counter++));
    fs::create_directories(path_);
    path_ = fs::canonical(path_);
}

TempDir::~TempDir() {
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(path_, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code))
        if (it->is_directory(code) && !it->is_symlink(code))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, code);
    fs::remove_all(path_, code);
}

} // namespace kerv_test_support
