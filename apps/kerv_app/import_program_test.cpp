// Runs the built kerv-app through the stages that load or import the retail media, and a test
// build of it that recognises the synthetic retail executable: a headless import of a synthetic
// source, the start that follows it, and the shipped program, which recognises no build until
// the digests are configured, refusing the same source.
#include "kerv_app/asset_fixture.hpp"
#include "kerv_app/test_support.hpp"
#include "kerv_import/pack.hpp"

#include <gtest/gtest.h>

namespace kerv_app {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::files_ending;
using testing::read_text;

struct ImportRun {
    testing::TempDir dir;
    fs::path logs = dir / "logs";
    fs::path data = dir / "data";

    testing::RunResult run(const std::vector<std::string>& args,
                           const fs::path& program = KERV_APP_PROGRAM) const {
        std::map<std::string, std::optional<std::string>> env{
            {"KERV_NO_ERROR_DIALOG", "1"},     {"KERV_DATA_DIR", data.string()},
            {"KERV_LOG_DIR", logs.string()},   {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}, {"KERV_ENVIRONMENT_PROBE", std::nullopt}};
        return testing::run_program_at(program, args, dir.path(), env);
    }
    testing::RunResult run_synthetic(const std::vector<std::string>& args) const {
        return run(args, KERV_APP_SYNTHETIC_PROGRAM);
    }
    // The failure report of the one run that failed.
    std::string fatal() const {
        const auto found = files_ending(logs, ".fatal.txt");
        return found.size() == 1 ? read_text(found[0]) : std::string();
    }
    std::vector<std::string> packs() const {
        std::vector<std::string> names;
        for (const std::string& name : testing::names_in(data))
            if (kerv_import::pack::parse_pack_file_name(name))
                names.push_back(name);
        return names;
    }
    // The session logs of all runs so far, one after another.
    std::string logs_text() const {
        std::string text;
        for (const fs::path& log : files_ending(logs, ".log"))
            text += read_text(log);
        return text;
    }
};

const testing::SyntheticMedia& media() {
    static const testing::SyntheticMedia value = testing::synthetic_media();
    return value;
}

TEST(ImportProgram, FailuresNameTheirStageAndText) {
    const struct {
        std::vector<std::string> args;
        std::string stage;
        std::string error;
    } cases[] = {
        // A folder without media fails while importing, before anything else.
        {{"--import", "empty", "--import-only"},
         "asset loading or import",
         "empty is not a Varnholm source. Choose an installed game folder, or the folder of a "
         "mounted disc 1."},
        // The ground-start rules run with the data directory.
        {{"--ground-start", "2", "--legacy-flight", "--import-only"},
         "data directory and preferences",
         "Ground start requires the researched flight model; choose Airborne for this adapter."},
        // A first run that may not open the locate window says how to import.
        {{"--import-only"},
         "media availability and import",
         "No imported menu. Run with --import gameassets/varnholm\nImport your own Varnholm media "
         "with --import <directory>: an installed Varnholm folder, or the folder of a mounted disc "
         "1 holding SETUP.ESA."},
    };
    for (const auto& c : cases) {
        ImportRun r;
        fs::create_directories(r.dir / "empty");
        const auto result = r.run(c.args);
        EXPECT_EQ(result.status, 1) << c.args[0];
        EXPECT_EQ(count_of(r.fatal(), "\nStage: " + c.stage + "\n" + c.error + "\n"), 1u)
            << r.fatal();
        EXPECT_FALSE(fs::exists(r.data / "import-report.txt"));
    }
}

TEST(SyntheticMediaProgram, ImportsHeadlesslyAndStartsFromThePack) {
    for (const bool disc : {false, true}) {
        SCOPED_TRACE(disc ? "disc" : "installed");
        ImportRun r;
        if (disc)
            testing::write_disc_folder(media(), r.dir / "game");
        else
            testing::write_installed_folder(media(), r.dir / "game");

        auto result = r.run_synthetic({"--import", "game", "--import-only"});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto packs = r.packs();
        ASSERT_EQ(packs.size(), 1u);
        const std::string report = read_text(r.data / "import-report.txt");
        EXPECT_TRUE(report.starts_with(
            "Kerv menu import v1\nOnly selected resources decompressed. No "
            "executable resources executed.\nSource: " +
            std::string(disc ? "Disc or mounted image " : "Installed folder ") + "game\n"))
            << report;
        EXPECT_EQ(count_of(report, "VH.EXE: 1.02F SHA-256 " + media().digest + ";"), 1u);
        EXPECT_EQ(count_of(read_text(r.data / "media-source.txt"),
                           std::string("kind=") + (disc ? "disc" : "installed") + "\n"),
                  1u);
        EXPECT_EQ(count_of(r.logs_text(), "Imported menu and all theater resources to "), 1u);

        // The next start loads the pack: the source is no longer needed.
        fs::remove_all(r.dir / "game");
        result = r.run_synthetic({"--import-only"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(r.packs(), packs);
        EXPECT_EQ(count_of(r.logs_text(), "Imported assets unavailable"), 0u);
    }
}

TEST(SyntheticMediaProgram, AnImportOfAnotherFolderReplacesNothingWhenItFails) {
    ImportRun r;
    testing::write_installed_folder(media(), r.dir / "game");
    ASSERT_EQ(r.run_synthetic({"--import", "game", "--import-only"}).status, 0);
    const auto packs = r.packs();
    fs::create_directories(r.dir / "empty");
    // --import of a folder without media ends the run while importing, although assets were
    // imported before.
    const auto result = r.run_synthetic({"--import", "empty", "--import-only"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        count_of(r.fatal(), "\nStage: asset loading or import\nempty is not a Varnholm source."),
        1u);
    EXPECT_EQ(r.packs(), packs);
}

// A first run without a pack finds the media in the default folder after a remembered source
// that no longer holds it: imported headlessly when the locate window may not be used, and
// the locate window, which this build lacks, refused clearly otherwise.
TEST(SyntheticMediaProgram, AFirstRunFindsTheDefaultFolder) {
    ImportRun r;
    const fs::path folder = r.dir / "gameassets" / "varnholm";
    testing::write_installed_folder(media(), folder);
    testing::write_text(r.data / "media-source.txt",
                        "path=" + (r.dir / "gone").string() + "\nkind=installed\n");

    auto result = r.run_synthetic({"--import-only"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(r.packs().size(), 1u);
    EXPECT_EQ(count_of(r.logs_text(),
                       "Imported assets unavailable: No imported menu. Run with --import "
                       "gameassets/varnholm\n"),
              1u);
    EXPECT_EQ(read_text(r.data / "media-source.txt"),
              "path=" + (fs::canonical(r.dir.path()) / "gameassets" / "varnholm").string() +
                  "\nkind=installed\n");

    for (const std::string& pack : r.packs())
        fs::remove(r.data / pack);
    result = r.run_synthetic({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        count_of(r.fatal(),
                 "\nStage: media availability and import\nthe first-run media-locate window is not "
                 "part of this build yet; import with --import <directory>\n"),
        1u);
    EXPECT_TRUE(r.packs().empty());
}

TEST(SyntheticMediaProgram, TheShippedProgramRecognisesNoUnconfiguredBuild) {
    ImportRun r;
    testing::write_installed_folder(media(), r.dir / "game");
    const auto result = r.run({"--import", "game", "--import-only"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(count_of(r.fatal(), "\nStage: asset loading or import\nVH.EXE build " +
                                      media().digest +
                                      " has not been reviewed; only 1.0 (disc) and 1.02F are\n"),
              1u);
    EXPECT_TRUE(r.packs().empty());
    EXPECT_FALSE(fs::exists(r.data / "import-report.txt"));
}

} // namespace
} // namespace kerv_app
