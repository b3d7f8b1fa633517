#include "kerv_extract/discovery.hpp"

#include "kerv_extract/test_files.hpp"
#include "kerv_formats/esa.hpp"
#include "kerv_test_support/archives.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace kerv_extract::discovery {
namespace {

namespace fs = std::filesystem;
namespace ts = kerv_test_support;
using testing::bytes_of;
using testing::TempDir;
using testing::write_file;
using testing::write_text;

std::vector<std::uint8_t> small_archive(std::string_view name = "R.PIC") {
    return ts::build_lib_archive({{std::string(name), bytes_of("data"), ts::Packing::Stored}});
}

struct Found {
    std::expected<Discovery, ExtractError> result;
    std::string out;
    std::string err;
};

Found discover(const ExtractOptions& options) {
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    auto result = discover_archives(options, console);
    return {std::move(result), out.str(), err.str()};
}

std::vector<std::string> labels(const Discovery& found) {
    std::vector<std::string> names;
    for (const ArchiveLocator& locator : found.locators)
        names.push_back(archive_label(locator, found.source_root).value());
    return names;
}

TEST(Discovery, FolderWalkIsByteOrderedAndSkipsLinks) {
    TempDir dir;
    const fs::path source = dir / "media";
    write_file(source / "B.LIB", small_archive());
    write_file(source / "C" / "ARCHIVE.DAT", small_archive()); // by signature only
    write_text(source / "C" / "README.TXT", "not an archive");
    write_file(source / "D.LIB", small_archive());
    write_file(source / "a.lib", small_archive());
    write_text(source / "X.LIB", "no signature"); // by extension only
    write_text(source / "T.lib", "QXL");          // shorter than a signature
    write_text(source / ".lib", "dot file");      // no extension
    write_file(source / "E.NOT", small_archive());
    write_file(dir / "elsewhere" / "F.LIB", small_archive());
    const bool links = testing::can_make_links();
    if (links) {
        fs::create_directory_symlink(dir / "elsewhere", source / "Linked");
        fs::create_symlink(source / "B.LIB", source / "BB.LIB");
    }

    ExtractOptions options;
    options.source = source;
    Found found = discover(options);
    ASSERT_TRUE(found.result) << found.result.error().message;
    EXPECT_EQ(labels(*found.result),
              (std::vector<std::string>{"B.LIB", "C/ARCHIVE.DAT", "D.LIB", "E.NOT", "T.lib",
                                        "X.LIB", "a.lib"}));
    EXPECT_EQ(found.result->source_root, fs::canonical(source));
    EXPECT_EQ(archive_output_dir(found.result->locators[1], found.result->source_root).value(),
              (output::RelativeDir{"C", "ARCHIVE.DAT"}));

    // A profile scan drops loose files without the signature, with a notice.
    options.music = true;
    found = discover(options);
    ASSERT_TRUE(found.result);
    EXPECT_EQ(labels(*found.result),
              (std::vector<std::string>{"B.LIB", "C/ARCHIVE.DAT", "D.LIB", "E.NOT", "a.lib"}));
    EXPECT_EQ(found.err, "Skipping non-QXLIB file in profile scan: " + (source / "T.lib").string() +
                             "\nSkipping non-QXLIB file in profile scan: " +
                             (source / "X.LIB").string() + "\n");

    if (!links)
        return;
    // The linked folder given as the source is walked.
    options.source = source / "Linked";
    options.music = false;
    found = discover(options);
    ASSERT_TRUE(found.result);
    EXPECT_EQ(labels(*found.result), std::vector<std::string>{"F.LIB"});
    EXPECT_EQ(archive_display_name(found.result->locators[0]),
              (dir / "elsewhere" / "F.LIB").string());
}

// A deep chain of folders: archives at every depth come in walk order, and the walk climbs back
// out to the siblings of the top folder.
TEST(Discovery, DeepFolderTreesKeepTheWalkOrder) {
    TempDir dir;
    const fs::path source = dir / "m";
    fs::path folder = source / "d";
    std::vector<std::string> expected;
    std::string label = "d";
    // Short names keep the deepest path within Windows' classic path length.
    for (int depth = 0; depth < 60; ++depth) {
        if (depth % 20 == 0) {
            write_file(folder / "A.LIB", small_archive());
            expected.push_back(label + "/A.LIB");
        }
        folder /= "d";
        label += "/d";
    }
    write_file(folder / "Z.LIB", small_archive());
    expected.push_back(label + "/Z.LIB");
    write_file(source / "e.LIB", small_archive());
    expected.push_back("e.LIB");

    ExtractOptions options;
    options.source = source;
    Found found = discover(options);
    ASSERT_TRUE(found.result) << found.result.error().message;
    EXPECT_EQ(labels(*found.result), expected);
}

TEST(Discovery, ContainerArchivesAreFoundInPlaceAndListed) {
    TempDir dir;
    const auto container = ts::build_esa_container({
        {"VH_1.LIB", small_archive("ONE.PIC"), ts::Packing::Stored, "GAME"},
        {"PACKED.LIB", small_archive("TWO.PIC"), ts::Packing::Dcl, "GAME"},
        {"NOTES.TXT", bytes_of("not an archive"), ts::Packing::Stored, "DOCS"},
        {"VH_2.LIB", small_archive("TWO.PIC"), ts::Packing::Stored, "GAME"},
    });
    write_file(dir / "disc" / "SETUP.ESA", container);

    ExtractOptions options;
    options.source = dir / "disc" / "SETUP.ESA";
    options.list = true;
    Found found = discover(options);
    ASSERT_TRUE(found.result) << found.result.error().message;
    EXPECT_EQ(labels(*found.result),
              (std::vector<std::string>{"SETUP.ESA:VH_1.LIB", "SETUP.ESA:VH_2.LIB"}));
    EXPECT_EQ(found.result->source_root, dir / "disc");
    const ArchiveLocator& second = found.result->locators[1];
    EXPECT_EQ(archive_display_name(second), (dir / "disc" / "SETUP.ESA").string() + ":VH_2.LIB");
    EXPECT_EQ(archive_output_dir(second, found.result->source_root).value(),
              (output::RelativeDir{"SETUP.ESA", "VH_2.LIB"}));
    auto archive = open_archive(second);
    ASSERT_TRUE(archive) << archive.error().message;
    EXPECT_TRUE(archive->entries().contains("TWO.PIC"));

    // The listing: one header line and one line per directory entry.
    const auto esa = kerv_formats::esa::read_esa_container(container, container.size()).value();
    std::string expected = (dir / "disc" / "SETUP.ESA").string() + ": 4 container entries\n";
    for (const auto& entry : esa)
        expected += "  " + entry.name + " [" + entry.group + "] " +
                    (entry.method == kerv_formats::esa::EsaMethod::Dcl ? "DCL" : "stored") + " " +
                    std::to_string(entry.stored_size) + " packed / " +
                    std::to_string(entry.decoded_size) + " decoded bytes at " +
                    std::to_string(entry.offset) + "\n";
    EXPECT_EQ(found.out, expected);
    EXPECT_NE(found.out.find("  PACKED.LIB [GAME] DCL "), std::string::npos);
    EXPECT_NE(found.out.find("  NOTES.TXT [DOCS] stored 14 packed / 14 decoded bytes at "),
              std::string::npos);

    options.list = false;
    EXPECT_EQ(discover(options).out, "");
}

TEST(Discovery, Failures) {
    TempDir dir;
    fs::create_directory(dir / "empty");
    write_text(dir / "empty" / "NOTES.TXT", "nothing here");
    ExtractOptions options;
    options.source = dir / "empty";
    EXPECT_EQ(discover(options).result.error().message, kNoArchives);

    options.source = dir / "missing";
    const auto missing = discover(options).result.error();
    EXPECT_EQ(missing.origin, records::ExtractError::Origin::Io);
    EXPECT_EQ(missing.kind, "NotFound");
    EXPECT_TRUE(missing.message.starts_with(records::path_text(dir / "missing") + ": "))
        << missing.message;
#ifndef _WIN32
    // A path through a file: not a folder, which is no missing file.
    options.source = dir / "empty" / "NOTES.TXT" / "A.LIB";
    const auto through_file = discover(options).result.error();
    EXPECT_EQ(through_file.kind, "NotADirectory");
    EXPECT_TRUE(through_file.message.starts_with(records::path_text(options.source) + ": "))
        << through_file.message;
#endif

    // A damaged container directory ends the run with its path.
    auto damaged = ts::build_esa_directory({{"A.LIB", "DATA", 0, 10, 0, "NULL", 10, 999999}});
    write_file(dir / "bad" / "SETUP.ESA", damaged);
    options.source = dir / "bad";
    const auto bad = discover(options).result.error();
    EXPECT_TRUE(bad.message.starts_with((dir / "bad" / "SETUP.ESA").string() + ": container "))
        << bad.message;
}

TEST(Discovery, UnreadableFileEndsTheRun) {
    if (!testing::permissions_bind())
        GTEST_SKIP() << "permissions do not bind this process";
    TempDir dir;
    write_file(dir / "m" / "A.LIB", small_archive());
    write_text(dir / "m" / "LOCKED.BIN", "secret");
    fs::permissions(dir / "m" / "LOCKED.BIN", fs::perms::none);
    ExtractOptions options;
    options.source = dir / "m";
    EXPECT_EQ(discover(options).result.error().kind, "PermissionDenied");
}

TEST(Discovery, ExclusionMatchesLabels) {
    ExtractOptions options;
    options.exclude_archive = {"sub/*", "setup.esa:*"};
    EXPECT_TRUE(is_excluded(options, "SUB/X.LIB"));
    EXPECT_TRUE(is_excluded(options, "SETUP.ESA:VH_1.LIB"));
    EXPECT_FALSE(is_excluded(options, "X.LIB"));
}

} // namespace
} // namespace kerv_extract::discovery
