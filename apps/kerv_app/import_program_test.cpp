// Runs the built kerv-app through the stages that load or import the retail media.
#include "kerv_app/test_support.hpp"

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

    testing::RunResult run(const std::vector<std::string>& args) const {
        std::map<std::string, std::optional<std::string>> env{
            {"KERV_NO_ERROR_DIALOG", "1"},        {"KERV_DATA_DIR", data.string()},
            {"KERV_LOG_DIR", logs.string()},      {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},    {"KERV_ENVIRONMENT_PROBE", std::nullopt}};
        return testing::run_program(args, dir.path(), env);
    }
    std::string fatal() const {
        const auto found = files_ending(logs, ".fatal.txt");
        return found.size() == 1 ? read_text(found[0]) : std::string();
    }
};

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

} // namespace
} // namespace kerv_app
