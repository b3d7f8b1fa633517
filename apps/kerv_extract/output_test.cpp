#include "kerv_extract/output.hpp"

#include "kerv_extract/test_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kerv_extract::output {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::read_text;
using testing::TempDir;
using testing::tree;
using testing::write_text;

TEST(PortableOutputName, Table) {
    struct Case {
        std::string_view name;
        bool portable;
    };
    const Case cases[] = {
        {"F18.PT", true},   {"CONSOLE", true},  {"COM10", true},     {"LPTX", true},
        {"NULL.LIB", true}, {".HIDDEN", true},  {"A B", true},       {"\xC3\xA9.PIC", true},
        {"", false},        {".", false},       {"..", false},       {"aux", false},
        {"AUX.PIC", false}, {"Nul.lib", false}, {"com7.pic", false}, {"LPT0", false},
        {"COM0", false},    {"CON", false},     {"con.txt", false},  {"PRN", false},
        {"a.", false},      {"b ", false},      {"x?y", false},      {"a<b", false},
        {"a>b", false},     {"C:X", false},     {"a\"b", false},     {"/X", false},
        {"..\\X", false},   {"a|b", false},     {"a*", false},       {"tab\there", false},
        {"\x1f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_portable_output_name(c.name), c.portable) << c.name;
}

TEST(PlanOutput, RefusesUnsafeNamesAndCaseCollisions) {
    OutputKeySet keys;
    EXPECT_EQ(plan_output({"sub", "A.LIB"}, "X.PIC", keys), std::nullopt);
    EXPECT_EQ(plan_output({"SUB", "a.lib"}, "x.pic", keys), kCollision);
    EXPECT_EQ(plan_output({"sub", "A.LIB"}, "AUX.PIC", keys), kUnsafeName);
    for (const std::string_view component : {"..\\X", "/X", "C:X", "..", ".", ""})
        EXPECT_EQ(plan_output({"SETUP.ESA", std::string(component)}, "Y.PIC", keys), kUnsafeName)
            << component;
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(relative_output_path({"SETUP.ESA", "a\\b"}, "N"), "SETUP.ESA/a/b/N");
    EXPECT_EQ(output_key("Sub/A.LIB/X.pic"), "sub/a.lib/x.pic");
}

TEST(PrepareOutputDirectory, CreatesLevelsAndRefusesLinksAndFiles) {
    TempDir dir;
    const fs::path root = dir / "out";
    fs::create_directory(root);
    auto made = prepare_output_directory(root, {"a", "b.lib"});
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(*made, root / "a" / "b.lib");
    EXPECT_TRUE(fs::is_directory(*made));

    if (testing::can_make_links()) {
        fs::create_directory(dir / "elsewhere");
        fs::create_directory_symlink(dir / "elsewhere", root / "link");
        auto linked = prepare_output_directory(root, {"link", "c"});
        ASSERT_FALSE(linked);
        EXPECT_EQ(linked.error().message,
                  "output directory is not a regular directory: " + (root / "link").string());
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    }

    write_text(root / "file", "x");
    auto file = prepare_output_directory(root, {"file", "c"});
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message,
              "output directory is not a regular directory: " + (root / "file").string());

    EXPECT_EQ(prepare_output_directory(root, {".."}).error().message,
              "unsafe relative output path");
    EXPECT_EQ(prepare_output_directory(root, {"/X"}).error().message,
              "unsafe relative output path");
    EXPECT_EQ(prepare_output_directory(root, {"AUX"}).error().message,
              "archive path is not a portable filename");
}

TEST(WriteOutput, OutcomesAndRefusals) {
    TempDir dir;
    const fs::path target = dir / "R.PIC";
    auto first = write_output(target, bytes_of("abcd"), false);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, WriteOutcome::Written);
    const auto written_at = fs::last_write_time(target);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(write_output(target, bytes_of("abcd"), false), WriteOutcome::Unchanged);
    EXPECT_EQ(fs::last_write_time(target), written_at);

    for (const std::string_view other : {"abce", "longer"}) {
        auto refused = write_output(target, bytes_of(other), false);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, kOutputDiffers);
        EXPECT_EQ(read_text(target), "abcd");
    }
    EXPECT_EQ(write_output(target, bytes_of("abce"), true), WriteOutcome::Replaced);
    EXPECT_EQ(read_text(target), "abce");
    // Only the target is left: no temporary file.
    EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"R.PIC"});
}

TEST(WriteOutput, SystemErrorsNameTheOutput) {
    TempDir dir;
    const fs::path missing = dir / "missing" / "R.PIC";
    auto failed = write_output(missing, bytes_of("new"), false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, "NotFound");
    EXPECT_TRUE(failed.error().message.starts_with(records::path_text(missing) + ": "))
        << failed.error().message;
    EXPECT_EQ(tree(dir.path()), std::vector<std::string>{});
}

TEST(WriteOutput, RefusesEveryTargetThatIsNotARegularFile) {
    TempDir dir;
    write_text(dir / "real", "abcd");
    fs::create_directory(dir / "folder");
    std::vector<std::string> names = {"folder"};
    if (testing::can_make_links()) {
        fs::create_symlink(dir / "real", dir / "file-link");
        fs::create_symlink(dir / "missing", dir / "dangling");
        names.insert(names.end(), {"file-link", "dangling"});
    }
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    names.push_back("fifo");
#endif
    for (const std::string& name : names) {
        for (const bool overwrite : {false, true}) {
            auto refused = write_output(dir / name, bytes_of("abcd"), overwrite);
            ASSERT_FALSE(refused) << name;
            EXPECT_EQ(refused.error().message, kNotRegularFile) << name;
        }
    }
    if (testing::can_make_links()) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling")));
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(read_text(dir / "real"), "abcd");
}

TEST(WriteOutput, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    if (!testing::permissions_bind())
        GTEST_SKIP() << "permissions do not bind this process";
    TempDir dir;
    const fs::path folder = dir / "ro";
    write_text(folder / "R.PIC", "old");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    auto failed = write_output(folder / "R.PIC", bytes_of("new!"), true);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, "PermissionDenied");
    EXPECT_EQ(read_text(folder / "R.PIC"), "old");
    EXPECT_EQ(tree(folder), std::vector<std::string>{"R.PIC"});
}

TEST(WriteOutput, AnExistingTemporaryNameIsNeverTakenOver) {
    TempDir dir;
    write_text(dir / "R.PIC", "old");
    // The next temporary name is known from the process counter; a file of that name is there.
    const std::string taken = temporary_name();
    const std::string prefix = taken.substr(0, taken.rfind('-') + 1);
    const std::string next =
        prefix + std::to_string(std::stoull(taken.substr(taken.rfind('-') + 1)) + 1);
    write_text(dir / next, "someone else's");
    auto failed = write_output(dir / "R.PIC", bytes_of("new!"), true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, "AlreadyExists");
    EXPECT_EQ(read_text(dir / "R.PIC"), "old");
    EXPECT_EQ(read_text(dir / next), "someone else's");
}

TEST(TemporaryName, UniqueWithinTheProcess) {
    const std::string first = temporary_name();
    const std::string second = temporary_name();
    const std::string prefix = ".kerv-tmp-" + std::to_string(::getpid()) + "-";
    EXPECT_TRUE(first.starts_with(prefix)) << first;
    EXPECT_NE(first, second);
}

} // namespace
} // namespace kerv_extract::output
