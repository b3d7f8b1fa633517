#pragma once
// Scratch folders for tests.

#include <filesystem>
#include <string>
#include <string_view>

namespace kerv_test_support {

// A new empty folder in the temporary folder, named from `prefix`, a random tag, the process and
// a counter; removed with its content when dropped. Folders a test made read-only are opened
// again before removal.
class TempDir {
public:
    explicit TempDir(std::string_view prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace kerv_test_support
