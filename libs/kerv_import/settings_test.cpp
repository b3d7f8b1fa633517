#include "kerv_import/settings.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kerv_import::settings {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        dir_ = fs::temp_directory_path() /
               ("kerv-settings-test-" + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(SettingsTest, LoadsUpToTheLimitAndRefusesOneByteMore) {
    struct Case {
        std::string bytes;
        const char* error; // nullptr: loads
    };
    const std::string three_byte_char = "\xE2\x82\xAC"; // the euro sign
    const Case cases[] = {
        {std::string(kSettingsFileLimit, 'a'), nullptr},
        {std::string(kSettingsFileLimit + 1, 'a'), "settings file exceeds 256 KiB"},
        {std::string(kSettingsFileLimit + 5000, 'a'), "settings file exceeds 256 KiB"},
        // The 262,145th byte opens a three-byte character: the cut read is not UTF-8, and the
        // encoding is reported first.
        {std::string(kSettingsFileLimit, 'a') + three_byte_char,
         "stream did not contain valid UTF-8"},
        {"kerv-preferences 9\n\xC3", "stream did not contain valid UTF-8"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / "preferences-v1.conf";
        write(path, c.bytes);
        const auto loaded = load_settings(path);
        if (c.error == nullptr) {
            ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
            EXPECT_EQ(*loaded, c.bytes);
        } else {
            ASSERT_FALSE(loaded.has_value()) << c.bytes.size();
            EXPECT_EQ(loaded.error().message, c.error);
        }
    }
    const auto missing = load_settings(dir_ / "absent.conf");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, kerv_formats::ErrorKind::NotFound);
}

TEST_F(SettingsTest, SaveCreatesMissingFoldersAndReplacesTheFileLeavingNoTemporary) {
    const fs::path target = dir_ / "a" / "b" / "graphics-v1.conf";
    ASSERT_TRUE(save_settings(target, "kerv-graphics 1\nfirst\n").has_value());
    ASSERT_TRUE(save_settings(target, "kerv-graphics 1\nsecond\n").has_value());
    EXPECT_EQ(read(target), "kerv-graphics 1\nsecond\n");
    EXPECT_EQ(fs::directory_iterator(target.parent_path())->path().filename(), "graphics-v1.conf");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1);
}

TEST_F(SettingsTest, SaveToABareNameWorksInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const auto saved = save_settings("updates-v1.conf", "kerv-updates 1\n");
    fs::current_path(before);
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    EXPECT_EQ(names(), std::vector<std::string>{"updates-v1.conf"});
}

#ifndef _WIN32
// A file size limit makes the write fail; Windows has no such per-process limit.
TEST_F(SettingsTest, FailedWriteLeavesTheOldContentAndNoTemporaryFile) {
    const fs::path target = dir_ / "sound-v1.conf";
    write(target, "old");
    // The child may write at most 64 bytes per file, so the write of the temporary fails.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto saved = save_settings(target, std::string(4096, 'n'));
        _exit(saved.has_value() ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"sound-v1.conf"});
}
#endif

TEST_F(SettingsTest, FailedRenameRemovesTheTemporaryFile) {
    // A folder in the target's place cannot be replaced by a file.
    const fs::path target = dir_ / "rejoin-v1.conf";
    fs::create_directories(target / "inner");
    EXPECT_FALSE(save_settings(target, "text").has_value());
    EXPECT_EQ(names(), std::vector<std::string>{"rejoin-v1.conf"});
    EXPECT_TRUE(fs::is_directory(target / "inner"));
}

TEST(SettingsTemporaryName, CarriesProcessIdAndNanosecondsWithZeroBeforeTheEpoch) {
    using namespace std::chrono;
    const system_clock::time_point after(
        duration_cast<system_clock::duration>(nanoseconds(1'700'000'000'123'456'789)));
    EXPECT_EQ(temporary_name(4321, after), ".kerv-settings-4321-1700000000123456789.tmp");
    EXPECT_EQ(temporary_name(7, system_clock::time_point(-hours(24))), ".kerv-settings-7-0.tmp");
}

} // namespace
} // namespace kerv_import::settings
