#include "kerv_import/data_dir.hpp"
#include "kerv_import/import_log.hpp"
#include "kerv_import/test_log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kerv_import {
namespace {

#ifndef _WIN32
// The POSIX form: KERV_DATA_DIR, then the XDG data folder.
// Sets or unsets environment variables for one test and restores them afterwards.
class EnvOverride {
public:
    void set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        apply(name, value);
    }
    ~EnvOverride() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            apply(it->first, it->second);
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(DataDir, FollowsKervDataDirThenTheUsersDataFolder) {
    struct Case {
        std::optional<std::string> kerv_data_dir;
        std::optional<std::string> xdg_data_home;
        std::optional<std::string> home;
        std::string expected; // a path, or the error text after "error: "
    };
    const Case cases[] = {
        {"/srv/kerv data", "/x", "/home/u", "/srv/kerv data"},
        {"relative/dir", std::nullopt, std::nullopt, "relative/dir"},
        {"", "/x", "/home/u", "error: KERV_DATA_DIR is empty"},
        {std::nullopt, "/x/share", "/home/u", "/x/share/Kerv"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Kerv"},
        // An empty or relative XDG_DATA_HOME does not count.
        {std::nullopt, "", "/home/u", "/home/u/.local/share/Kerv"},
        {std::nullopt, "rel", "/home/u", "/home/u/.local/share/Kerv"},
        {std::nullopt, std::nullopt, std::nullopt, "error: XDG_DATA_HOME and HOME are unset"},
    };
    for (const Case& c : cases) {
        EnvOverride env;
        env.set("KERV_DATA_DIR", c.kerv_data_dir);
        env.set("XDG_DATA_HOME", c.xdg_data_home);
        env.set("HOME", c.home);
        const auto dir = data_dir();
        if (c.expected.starts_with("error: ")) {
            ASSERT_FALSE(dir.has_value()) << dir->string();
            EXPECT_EQ(dir.error(), c.expected.substr(7));
        } else {
            ASSERT_TRUE(dir.has_value()) << dir.error();
            EXPECT_EQ(dir->string(), c.expected);
        }
    }
}
#endif

TEST(ImportLog, DropsMessagesUntilASinkIsSetAndKeepsTheFirstSink) {
    import_log(true, "before");
    test_log::Capture capture;
    set_import_log_sink([](bool, std::string_view) { ADD_FAILURE() << "second sink used"; });
    import_log(true, "pack unusable");
    import_log(false, "imported 12 resources");
    EXPECT_EQ(capture.lines(),
              (test_log::Lines{{true, "pack unusable"}, {false, "imported 12 resources"}}));
}

} // namespace
} // namespace kerv_import
