#include "kerv_import/media_source.hpp"

#include "kerv_test_support/archives.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace kerv_import::media_source;
using kerv_test_support::EsaFixtureEntry;
using kerv_test_support::LibFixtureEntry;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> container_bytes() {
    return kerv_test_support::build_esa_container({{"README.TXT", bytes_of("hello")}});
}

struct SourceDir : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("kerv-media-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SourceDir, ProbingRecognisesInstalledAndDiscFolders) {
    const auto container = container_bytes();
    const auto plain = bytes_of("x");
    auto folder = [&](const char* name, std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files) {
        const fs::path path = dir / name;
        fs::create_directories(path);
        for (const auto& [file, bytes] : files)
            write_file(path / file, bytes);
        return path;
    };
    // Installed whatever the letter case, even beside a container.
    const auto installed = folder("installed", {{"vh_1.lib", plain}, {"Vh_2.LiB", plain},
                                                {"vh.Exe", plain}, {"SETUP.ESA", container}});
    auto probed = probe_media_folder(installed);
    ASSERT_TRUE(probed);
    EXPECT_EQ(*probed, (MediaSource{installed, std::nullopt, SourceKind::Installed}));

    const auto setup = folder("setup", {{"VH_1.LIB", plain}, {"VH.EXE", plain}, {"setup.esa", container}});
    probed = probe_media_folder(setup);
    ASSERT_TRUE(probed);
    EXPECT_EQ(*probed, (MediaSource{setup, setup / "setup.esa", SourceKind::Disc}));

    // A SETUP.ESA without the signature is passed over; the scan of "esa" files goes on.
    const auto scan = folder("scan", {{"SETUP.ESA", plain}, {"DISC1.esa", container}});
    probed = probe_media_folder(scan);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->container, scan / "DISC1.esa");

    // A container with another extension counts among the first 32 other files only.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (int i = 0; i < 31; ++i)
        files.emplace_back("A" + std::to_string(100 + i) + ".DAT", plain);
    files.emplace_back("B.BIN", container);
    const auto within = folder("within", files);
    probed = probe_media_folder(within);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->container, within / "B.BIN");
    files.emplace_back("A099.DAT", plain); // pushes B.BIN to 33rd place
    const auto beyond = folder("beyond", files);
    probed = probe_media_folder(beyond);
    ASSERT_FALSE(probed);
    EXPECT_EQ(probed.error().kind, MediaSourceError::Kind::NotSource);
    EXPECT_EQ(probed.error().text(),
              beyond.string() + " is not a Varnholm source. Choose an installed game folder, or the "
                                "folder of a mounted disc 1.");

    // A symbolic link to a container is no file of the folder (where links can be made).
    const auto linked = folder("linked", {});
    std::error_code link_error;
    fs::create_symlink(setup / "setup.esa", linked / "SETUP.ESA", link_error);
    if (!link_error) {
        EXPECT_FALSE(probe_media_folder(linked));
    }

    EXPECT_EQ(probe_media_folder(dir / "absent").error().kind, MediaSourceError::Kind::Io);
}

TEST_F(SourceDir, OpeningAChosenPath) {
    write_file(dir / "disc" / "SETUP.ESA", container_bytes());
    write_file(dir / "disc" / "Game.ISO", bytes_of("iso"));
    write_file(dir / "other" / "notes.txt", bytes_of("text"));

    auto chosen = open_media_source(dir / "disc" / "SETUP.ESA");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (MediaSource{dir / "disc", dir / "disc" / "SETUP.ESA", SourceKind::Disc}));

    const struct {
        fs::path path;
        MediaSourceError::Kind kind;
        std::string text;
    } failures[] = {
        {dir / "disc" / "Game.ISO", MediaSourceError::Kind::DiscImage,
         (dir / "disc" / "Game.ISO").string() + " is a disc image. Mount the image and choose the "
                                                 "mounted folder: double-click it on Windows and "
                                                 "macOS, or use the file manager or udisksctl "
                                                 "loop-setup on Linux."},
        {dir / "other" / "notes.txt", MediaSourceError::Kind::FileInNonSource,
         (dir / "other" / "notes.txt").string() + " is a file, and its folder " +
             (dir / "other").string() +
             " is not a Varnholm source either. Choose an installed game folder, or the folder "
             "of a mounted disc 1."},
        {dir / "nowhere", MediaSourceError::Kind::Missing, (dir / "nowhere").string() + " does not exist"},
    };
    for (const auto& row : failures) {
        const auto result = open_media_source(row.path);
        ASSERT_FALSE(result) << row.path;
        EXPECT_EQ(result.error().kind, row.kind);
        EXPECT_EQ(result.error().text(), row.text);
    }
    // A file in a disc folder finds the disc.
    write_file(dir / "disc" / "readme.txt", bytes_of("x"));
    EXPECT_EQ(open_media_source(dir / "disc" / "readme.txt")->kind, SourceKind::Disc);
}

TEST_F(SourceDir, DiscoveryProbesEachFolderOnceWithinItsBudget) {
    const auto plain = bytes_of("x");
    for (const char* name : {"VH_1.LIB", "VH_2.LIB", "VH.EXE"})
        write_file(dir / "root" / "game" / name, plain);
    write_file(dir / "root" / "disc" / "SETUP.ESA", container_bytes());
    fs::create_directories(dir / "root" / "empty");
    fs::create_directories(dir / "elsewhere");
    // A folder reached again through a link is not walked twice (where links can be made).
    std::error_code link_error;
    fs::create_directory_symlink(dir / "root" / "game", dir / "elsewhere" / "alias", link_error);
    fs::create_directories(dir / "net" / "game");
    for (const char* name : {"VH_1.LIB", "VH_2.LIB", "VH.EXE"})
        write_file(dir / "net" / "game" / name, plain);

    DiscoveryPlaces places;
    places.drive_roots = {dir / "root", dir / "net"};
    places.network_mounts = {dir / "net"};
    // The game folder is reached again under another spelling; it is listed once.
    const auto found = find_media_source(std::chrono::seconds(2),
                                         {dir / "root" / "game", dir / "root" / "." / "game",
                                          dir / "missing"},
                                         places);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, dir / "root" / "game");
    EXPECT_EQ(found[1].kind, SourceKind::Disc);

    EXPECT_TRUE(find_media_source(std::chrono::seconds(0), {dir / "root" / "game"}, places).empty());
}

TEST_F(SourceDir, RememberedSourceFile) {
    const struct {
        std::string text;
        std::optional<RememberedSource> expected;
    } cases[] = {
        {"path=/g\nkind=  disc \n", RememberedSource{"/g", SourceKind::Disc}},
        {"path=/g\r\nkind=installed\r\n", RememberedSource{"/g", SourceKind::Installed}},
        {"path=/g\nkind=cd\n", std::nullopt},
        {"path=/g\nkind=cd\nkind=disc\n", RememberedSource{"/g", SourceKind::Disc}},
        {"path=/g\nkind=disc\nkind=cd\n", std::nullopt},
        {"kind=disc\n", std::nullopt},
        {"path=/g\n", std::nullopt},
        {"path=\nkind=disc\n", RememberedSource{"", SourceKind::Disc}},
        {"path= /a b \nkind=disc\n", RememberedSource{" /a b ", SourceKind::Disc}},
    };
    for (const auto& row : cases) {
        write_file(dir / "media-source.txt", bytes_of(row.text));
        EXPECT_EQ(read_media_source_file(dir), row.expected) << row.text;
    }
    fs::remove(dir / "media-source.txt");
    EXPECT_FALSE(read_media_source_file(dir));

    ASSERT_TRUE(write_media_source_file(dir / "data", MediaSource{dir / "g", dir / "g" / "S.ESA", SourceKind::Disc}));
    EXPECT_EQ(read_media_source_file(dir / "data"), (RememberedSource{dir / "g", SourceKind::Disc}));
    ASSERT_TRUE(write_media_source_file(dir / "data", MediaSource{"rel", std::nullopt, SourceKind::Installed}));
    EXPECT_EQ(read_media_source_file(dir / "data")->path, fs::current_path() / "rel");
}

TEST_F(SourceDir, ReadingFilesOfAnInstalledFolder) {
    const MediaSource source{dir, std::nullopt, SourceKind::Installed};
    EXPECT_EQ(read_retail_executable(source).error(),
              dir.string() + ": missing VH.EXE, which the importer reads for inert tables");
    EXPECT_EQ(open_installer_container(source).error(), "this source has no installer container");

    write_file(dir / "vh.exe", std::vector<std::uint8_t>(kExecutableLimit, 1));
    EXPECT_EQ(read_retail_executable(source)->size(), kExecutableLimit);
    write_file(dir / "vh.exe", std::vector<std::uint8_t>(kExecutableLimit + 1, 1));
    EXPECT_EQ(read_retail_executable(source).error(), "VH.EXE exceeds input bound");

    EXPECT_EQ(read_optional_source_file(source, "CHAT.TXT", 16384).value(), std::nullopt);
    write_file(dir / "chat.txt", std::vector<std::uint8_t>(16385, 'a'));
    EXPECT_EQ(read_optional_source_file(source, "CHAT.TXT", 16384).error(),
              "CHAT.TXT exceeds its 16384 byte bound");

    EXPECT_FALSE(open_optional_archive(source, "VH_4B.LIB").value().has_value());
    EXPECT_EQ(open_required_archive(source, "VH_1.LIB").error(), dir.string() + ": missing VH_1.LIB");
    write_file(dir / "VH_1.LIB", kerv_test_support::build_lib_archive({{"A.PIC", bytes_of("a")}}));
    ASSERT_TRUE(open_required_archive(source, "vh_1.lib"));
    write_file(dir / "VH_2.LIB", bytes_of("damaged"));
    const auto damaged = open_required_archive(source, "VH_2.LIB");
    ASSERT_FALSE(damaged);
    EXPECT_TRUE(damaged.error().starts_with("VH_2.LIB could not be read ("));
    EXPECT_TRUE(damaged.error().ends_with(
        ") at " + dir.string() +
        ". The file looks damaged or incomplete. Copy it again from your disc or reinstall the "
        "game, then import again."));
}

TEST_F(SourceDir, ReadingFilesOfADisc) {
    const auto lib = kerv_test_support::build_lib_archive({{"A.PIC", bytes_of("a")}});
    write_file(dir / "SETUP.ESA",
               kerv_test_support::build_esa_container(
                   {{"VH.EXE", bytes_of("MZ")}, {"VH_1.LIB", lib}, {"VH_2.LIB", bytes_of("bad")},
                    {"CHAT.TXT", bytes_of("hi\r\n")}}));
    const MediaSource source{dir, dir / "SETUP.ESA", SourceKind::Disc};
    EXPECT_EQ(*read_retail_executable(source), bytes_of("MZ"));
    EXPECT_EQ(read_optional_source_file(source, "chat.txt", 100).value(), bytes_of("hi\r\n"));
    EXPECT_FALSE(open_optional_archive(source, "VH_4B.LIB").value().has_value());
    EXPECT_TRUE(open_required_archive(source, "VH_1.LIB"));
    const auto damaged = open_required_archive(source, "VH_2.LIB");
    ASSERT_FALSE(damaged);
    EXPECT_TRUE(damaged.error().starts_with("VH_2.LIB could not be read ("));
    EXPECT_TRUE(open_required_archive(source, "VH_9.LIB").error().starts_with(
        "VH_9.LIB could not be read (missing container entry VH_9.LIB)"));
}

} // namespace
