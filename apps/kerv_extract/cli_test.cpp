// Runs the built program on archives made by the fixture builders.
#include "kerv_extract/records.hpp"
#include "kerv_extract/test_files.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/object_records.hpp"
#include "kerv_test_support/shape_program.hpp"
#include "kerv_test_support/theaters.hpp"
#include "kerv_test_support/ui_modules.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kerv_extract {
namespace {

namespace fs = std::filesystem;
namespace ts = kerv_test_support;
using testing::bytes_of;
using testing::read_file;
using testing::read_text;
using testing::run_program;
using testing::TempDir;
using testing::tree;
using testing::write_file;
using testing::write_text;

std::vector<std::uint8_t> pattern_bytes(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 5));
    return bytes;
}

std::string json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string err_line(std::string_view message) {
    return "Error: " + json(message) + "\n";
}

// A media folder of three archives: a loose one with a stored and a DCL resource, one stored
// in an installer container (beside a DCL-packed archive that cannot be read in place), and
// one in a subfolder.
struct Media {
    TempDir dir;
    fs::path source = dir / "media";
    fs::path out = dir / "out";
    std::vector<std::uint8_t> a_lib = ts::build_lib_archive({
        {"B.PIC", pattern_bytes(300, 1), ts::Packing::Stored},
        {"C.DAT", pattern_bytes(5000, 2), ts::Packing::Dcl},
    });
    std::vector<std::uint8_t> vh_lib =
        ts::build_lib_archive({{"ONE.PIC", pattern_bytes(40, 3), ts::Packing::Stored}});
    std::vector<std::uint8_t> sub_lib =
        ts::build_lib_archive({{"ONE.PIC", pattern_bytes(41, 4), ts::Packing::Dcl}});

    Media() {
        write_file(source / "A.LIB", a_lib);
        write_file(source / "SETUP.ESA",
                   ts::build_esa_container({{"VH_1.LIB", vh_lib, ts::Packing::Stored},
                                            {"PACKED.LIB", sub_lib, ts::Packing::Dcl}}));
        write_file(source / "sub" / "B.LIB", sub_lib);
        write_text(source / "README.TXT", "not an archive");
    }

    testing::RunResult run(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--source", source.string(), "--out", out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(args, dir.path());
    }
};

// The offset of `name` in an archive image.
std::uint64_t offset_of(const std::vector<std::uint8_t>& archive, std::string_view name) {
    ts::TempFile file(archive);
    auto opened = kerv_formats::lib::open_lib_archive(file.path());
    return opened.value().entries().at(std::string(name)).offset;
}

std::uint64_t stored_of(const std::vector<std::uint8_t>& archive, std::string_view name) {
    ts::TempFile file(archive);
    auto opened = kerv_formats::lib::open_lib_archive(file.path());
    return opened.value().entries().at(std::string(name)).size;
}

std::string expected_entry(const Media& media, std::string_view archive_file,
                           std::string_view archive_label, std::string_view output_dir,
                           const std::vector<std::uint8_t>& archive, std::string_view name,
                           std::size_t decoded, std::string_view status) {
    (void)archive_label;
    return "{\"archive\":" + json(fs::path(media.source / archive_file).make_preferred().string()) +
           ",\"name\":" + json(name) +
           ",\"output\":" + json(std::string(output_dir) + "/" + std::string(name)) +
           ",\"offset\":" + std::to_string(offset_of(archive, name)) +
           ",\"stored_bytes\":" + std::to_string(stored_of(archive, name)) +
           ",\"decoded_bytes\":" + std::to_string(decoded) + ",\"status\":" + json(status) +
           ",\"error\":\"\",\"analysis\":null,\"preview_output\":null}";
}

std::string expected_report(const Media& media, std::string_view status) {
    const std::string entries =
        expected_entry(media, "A.LIB", "A.LIB", "A.LIB", media.a_lib, "B.PIC", 300, status) +
        ",\n" +
        expected_entry(media, "A.LIB", "A.LIB", "A.LIB", media.a_lib, "C.DAT", 5000, status) +
        ",\n" +
        expected_entry(media, "SETUP.ESA:VH_1.LIB", "SETUP.ESA:VH_1.LIB", "SETUP.ESA/VH_1.LIB",
                       media.vh_lib, "ONE.PIC", 40, status) +
        ",\n" +
        expected_entry(media, "sub/B.LIB", "sub/B.LIB", "sub/B.LIB", media.sub_lib, "ONE.PIC", 41,
                       status);
    return "{\"schema_version\":1,\"source\":" + json(media.source.string()) +
           ",\"output_root\":" + json(media.out.string()) +
           ",\"complete\":true,\"selected\":4,\"errors\":[],\"entries\":[" + entries +
           "],\"dependencies\":{\"method\":\"reviewed roots and literal candidates; not "
           "complete native coverage\",\"filtered\":false,\"native_parity\":false,"
           "\"edges\":[],\"providers\":[]}}\n";
}

TEST(Cli, HelpPrintsTheUsageText) {
    TempDir dir;
    const std::string usage =
        "Usage: kerv-extract --source FILE_OR_DIRECTORY [--out DIRECTORY] [--aircraft "
        "f18|rafale|f14|a4e|x31|mig29|su27|mig21|su25|mig23|su35|f22|f22n] [--weapons] "
        "[--music] [--creator] [--wav-previews] [--theater CODE|all] [--include GLOB] "
        "[--exclude-archive GLOB] [--list | --dry-run] [--overwrite] [--max-entry-mib N]\n"
        "\n"
        "Recursively discovers QXLIB archives by signature, independent of game/archive names.\n"
        "--source may also name a disc folder or a SETUP.ESA installer container, recognised\n"
        "by its signature; archives stored inside it are read in place and keep their\n"
        "container provenance (SETUP.ESA:VH_1.LIB). --list also prints the container "
        "directory.\n"
        "Extracts stored and raw-literal DCL entries. Source files remain untouched.\n"
        "Filters match resource names case-insensitively (* and ?), and may repeat.\n"
        "Existing identical files are reused; differing files require --overwrite.\n"
        "Output preserves source hierarchy/archive names. No resource code is executed.\n"
        "Raw ISO images, coded-literal DCL, and general format conversion are not "
        "implemented. --music --wav-previews adds lossless PCM WAV wrappers.\n"
        "Use tools/extract_assets for the portable entry point and SHA-256 report hashes.\n";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--list", "--help", "--bogus"}}) {
        const auto result = run_program(args, dir.path());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, usage);
        EXPECT_EQ(result.err, "");
    }
}

// Every byte of console output that a name can bring in is either printable or escaped.
TEST(Cli, NamesNeverReachTheTerminalUnescaped) {
    TempDir dir;
    const std::string osc = "\x1b]0;X\x07";  // sets the window title
    const auto archive = ts::build_lib_archive({{osc, bytes_of("1"), ts::Packing::Stored},
                                                {"OK.PIC", bytes_of("3"), ts::Packing::Stored}});
    write_file(dir / "media" / "A.LIB", archive);
    write_file(dir / "media" / "SETUP.ESA",
               ts::build_esa_container({{"VH_1.LIB", archive, ts::Packing::Stored}}));
    std::string file_name = "OK.LIB";
#ifndef _WIN32
    // Windows refuses control characters in file names. 9B is the C1 form of "\x1b[".
    file_name = "\x1b[31m\xC2\x9B" "2JRED.LIB";
#endif
    write_file(dir / "media" / file_name, bytes_of("QXLIB\x01"));

    const auto clean = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte < 0x20 && byte != '\n') || byte == 0x7F)
                return false;
            if (byte == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9F)
                return false;
        }
        return true;
    };
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--list"}, std::vector<std::string>{},
          std::vector<std::string>{"--exclude-archive", "*RED*"}}) {
        std::vector<std::string> args = {"--source", "media", "--out", "out"};
        args.insert(args.end(), mode.begin(), mode.end());
        const auto result = run_program(args, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(clean(result.out)) << result.out;
        EXPECT_TRUE(clean(result.err)) << result.err;
        EXPECT_NE(result.err.find("A.LIB/\\u{1b}]0;X\\u{7}: resource/archive name is not a "
                                  "portable safe output path\n"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("VH_1.LIB/\\u{1b}]0;X\\u{7}: "), std::string::npos) << result.err;
    }
}

// Arguments and paths outside ASCII (a character outside the Basic Multilingual Plane too)
// reach the file system and the report unchanged.
TEST(Cli, NonAsciiPathsAndArguments) {
    TempDir dir;
    const std::string media = "m\xC3\xA9" "dias-\xE2\x82\xAC-\xF0\x9F\x98\x80";
    const std::string out = "sortie-\xC3\xBC";
    const fs::path source = dir.path() / records::path_from_utf8(media);
    write_file(source / "A.LIB",
               ts::build_lib_archive({{"R.PIC", bytes_of("r"), ts::Packing::Stored}}));
    const auto result = run_program({"--source", media, "--out", out}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const fs::path out_path = dir.path() / records::path_from_utf8(out);
    EXPECT_EQ(read_text(out_path / "A.LIB" / "R.PIC"), "r");
    const std::string report = read_text(out_path / "extraction-report.json");
    EXPECT_NE(report.find("{\"schema_version\":1,\"source\":" +
                          records::json_string(records::path_text(source)) +
                          ",\"output_root\":" + records::json_string(records::path_text(out_path)) +
                          ","),
              std::string::npos)
        << report;
    EXPECT_NE(result.out.find("Report: " +
                              records::path_text(out_path / "extraction-report.json") + "\n"),
              std::string::npos)
        << result.out;
}

TEST(Cli, ParseFailuresPrintOneErrorLine) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, err_line("--source is required; use --help")},
        {{"--source", ""}, err_line("--source is required; use --help")},
        {{"--source"}, err_line("--source needs a path")},
        {{"--source", "s", "--out"}, err_line("--out needs a path")},
        {{"--source", "s", "--include"}, err_line("--include needs a glob")},
        {{"--source", "s", "--exclude-archive"},
         err_line("--exclude-archive needs a source-relative glob")},
        {{"--source", "s", "--aircraft"},
         err_line("--aircraft needs a supported aircraft ID (see --help)")},
        {{"--source", "s", "--theater"}, err_line("--theater needs a code or all")},
        {{"--source", "s", "--theater", "kuril"},
         err_line("Unknown theater KURIL; use all or one of: APA, BAL, CUB, EGY, FRA, GRE, IRA, "
                  "KURILE, LFA, NSK, PGU, SPA, TVIET, UKR, VLA, WTA")},
        {{"--source", "s", "--max-entry-mib"}, err_line("--max-entry-mib needs a number")},
        {{"--source", "s", "--max-entry-mib", "1025"}, err_line("entry limit must be 1..1024 MiB")},
        {{"--source", "s", "--bogus"}, err_line("Unknown argument: --bogus")},
        {{"--source", "s", "--wav-previews"}, err_line("--wav-previews requires --music")},
        {{"--source", "s", "--max-entry-mib", "x"},
         "Error: InvalidDigit: \"invalid digit found in string\"\n"},
        {{"--source", "a\"b\\c", "--nope\x01"}, "Error: \"Unknown argument: --nope\\u{1}\"\n"},
    };
    for (const Case& c : cases) {
        const auto result = run_program(c.args, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    const auto aircraft = run_program({"--source", "s", "--aircraft", "zz"}, dir.path());
    EXPECT_EQ(aircraft.status, 1);
    EXPECT_TRUE(aircraft.err.starts_with("Error: InvalidData: \"supported aircraft: f18, "))
        << aircraft.err;
    EXPECT_TRUE(tree(dir.path()).empty());
}

TEST(Cli, ExtractsEveryResourceAndReportsRepeatRuns) {
    Media media;
    const auto first = media.run({});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string report_path = (media.out / "extraction-report.json").string();
    const std::string summary = "A.LIB: 2 selected / 2 unique resources\n"
                                "SETUP.ESA:VH_1.LIB: 1 selected / 1 unique resources\n"
                                "sub/B.LIB: 1 selected / 1 unique resources\n"
                                "Report: " +
                                report_path +
                                "\n"
                                "Extraction: 4 resources, 0 errors\n";
    EXPECT_EQ(first.out, summary);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(read_file(media.out / "A.LIB" / "B.PIC"), pattern_bytes(300, 1));
    EXPECT_EQ(read_file(media.out / "A.LIB" / "C.DAT"), pattern_bytes(5000, 2));
    EXPECT_EQ(read_file(media.out / "SETUP.ESA" / "VH_1.LIB" / "ONE.PIC"), pattern_bytes(40, 3));
    EXPECT_EQ(read_file(media.out / "sub" / "B.LIB" / "ONE.PIC"), pattern_bytes(41, 4));
    EXPECT_EQ(tree(media.out),
              (std::vector<std::string>{"A.LIB", "A.LIB/B.PIC", "A.LIB/C.DAT", "SETUP.ESA",
                                        "SETUP.ESA/VH_1.LIB", "SETUP.ESA/VH_1.LIB/ONE.PIC",
                                        "extraction-report.json", "sub", "sub/B.LIB",
                                        "sub/B.LIB/ONE.PIC"}));
    EXPECT_EQ(read_text(media.out / "extraction-report.json"), expected_report(media, "written"));

    // Second run: every output unchanged and untouched; the report differs and is replaced.
    const auto pic_time = fs::last_write_time(media.out / "A.LIB" / "B.PIC");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto second = media.run({});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, summary);
    EXPECT_EQ(fs::last_write_time(media.out / "A.LIB" / "B.PIC"), pic_time);
    EXPECT_EQ(read_text(media.out / "extraction-report.json"), expected_report(media, "unchanged"));

    // Third run: the report is identical and left alone.
    const auto report_time = fs::last_write_time(media.out / "extraction-report.json");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(media.run({}).status, 0);
    EXPECT_EQ(fs::last_write_time(media.out / "extraction-report.json"), report_time);

    // A changed output is refused without --overwrite and replaced with it.
    write_file(media.out / "A.LIB" / "B.PIC", pattern_bytes(300, 9));
    const auto refused = media.run({});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, (media.source / "A.LIB").string() +
                               "/B.PIC: output differs; use --overwrite to replace deliberately\n");
    EXPECT_NE(refused.out.find("Extraction: 4 resources, 1 errors\n"), std::string::npos);
    const std::string report = read_text(media.out / "extraction-report.json");
    EXPECT_NE(report.find("\"complete\":false"), std::string::npos);
    EXPECT_NE(report.find("\"decoded_bytes\":300,\"status\":\"error\",\"error\":\"output differs; "
                          "use --overwrite to replace deliberately\""),
              std::string::npos);
    EXPECT_EQ(read_file(media.out / "A.LIB" / "B.PIC"), pattern_bytes(300, 9));

    const auto replaced = media.run({"--overwrite"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(read_file(media.out / "A.LIB" / "B.PIC"), pattern_bytes(300, 1));
    EXPECT_NE(read_text(media.out / "extraction-report.json")
                  .find("\"name\":\"B.PIC\",\"output\":\"A.LIB/B.PIC\""),
              std::string::npos);
    EXPECT_NE(read_text(media.out / "extraction-report.json").find("\"status\":\"replaced\""),
              std::string::npos);
    // The source is never changed.
    EXPECT_EQ(read_file(media.source / "A.LIB"), media.a_lib);
}

TEST(Cli, ListAndDryRunPrintThePlanAndCreateNothing) {
    Media media;
    const std::string container = (media.source / "SETUP.ESA").string();
    const auto listed = media.run({"--list", "--include", "*.pic"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::string plan_tail = "A.LIB: 1 selected / 2 unique resources\n"
                                  "SETUP.ESA:VH_1.LIB: 1 selected / 1 unique resources\n"
                                  "sub/B.LIB: 1 selected / 1 unique resources\n"
                                  "Plan (no output written): 3 resources, 0 errors\n";
    ASSERT_TRUE(listed.out.starts_with(container + ": 2 container entries\n  VH_1.LIB [DATA] "
                                                   "stored "))
        << listed.out;
    const std::size_t lines_after_directory = listed.out.find("A.LIB / B.PIC");
    ASSERT_NE(lines_after_directory, std::string::npos);
    EXPECT_EQ(listed.out.substr(lines_after_directory),
              "A.LIB / B.PIC (" + std::to_string(stored_of(media.a_lib, "B.PIC")) +
                  " stored bytes, flag 0)\n"
                  "A.LIB: 1 selected / 2 unique resources\n"
                  "SETUP.ESA:VH_1.LIB / ONE.PIC (40 stored bytes, flag 0)\n"
                  "SETUP.ESA:VH_1.LIB: 1 selected / 1 unique resources\n"
                  "sub/B.LIB / ONE.PIC (" +
                  std::to_string(stored_of(media.sub_lib, "ONE.PIC")) +
                  " stored bytes, flag 4)\n"
                  "sub/B.LIB: 1 selected / 1 unique resources\n"
                  "Plan (no output written): 3 resources, 0 errors\n");
    EXPECT_NE(listed.out.find("\n  PACKED.LIB [DATA] DCL "), std::string::npos);

    const auto dry = media.run({"--dry-run", "--include", "*.pic"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out, plan_tail);
    EXPECT_EQ(dry.err, "");
    EXPECT_FALSE(fs::exists(media.out));

    // Nothing matched: every archive still prints its line, and the run fails.
    const auto none = media.run({"--dry-run", "--include", "NOPE"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "A.LIB: 0 selected / 2 unique resources\n"
                        "SETUP.ESA:VH_1.LIB: 0 selected / 1 unique resources\n"
                        "sub/B.LIB: 0 selected / 1 unique resources\n"
                        "Plan (no output written): 0 resources, 1 errors\n");
    EXPECT_EQ(none.err, "No resources matched the requested filters\n");
    EXPECT_FALSE(fs::exists(media.out));
}

TEST(Cli, ExcludeArchiveAndInclude) {
    Media media;
    const auto result = media.run(
        {"--exclude-archive", "setup.esa:*", "--exclude-archive", "SUB/*", "--include", "c*"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Skipping excluded archive: SETUP.ESA:VH_1.LIB\n"
                          "Skipping excluded archive: sub/B.LIB\n");
    EXPECT_TRUE(result.out.starts_with("A.LIB: 1 selected / 2 unique resources\nReport: "));
    EXPECT_EQ(tree(media.out),
              (std::vector<std::string>{"A.LIB", "A.LIB/C.DAT", "extraction-report.json"}));
    EXPECT_NE(read_text(media.out / "extraction-report.json").find("\"filtered\":true"),
              std::string::npos);

    const auto none = media.run({"--include", "NOPE"});
    EXPECT_EQ(none.status, 1);
    const std::string report = read_text(media.out / "extraction-report.json");
    EXPECT_NE(report.find("\"complete\":false,\"selected\":0,\"errors\":[\"No resources matched "
                          "the requested filters\"],\"entries\":[]"),
              std::string::npos);
}

TEST(Cli, DiscoveryFindsArchivesOnlyByContentAndSkipsLinks) {
    TempDir dir;
    write_file(dir / "media" / "DATA.BIN",
               ts::build_lib_archive({{"R.PIC", bytes_of("r"), ts::Packing::Stored}}));
    write_file(dir / "outside" / "X.LIB",
               ts::build_lib_archive({{"X.PIC", bytes_of("x"), ts::Packing::Stored}}));
    if (testing::can_make_links())
        fs::create_directory_symlink(dir / "outside", dir / "media" / "link");
    const auto result = run_program({"--source", "media", "--out", "out", "--dry-run"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "DATA.BIN: 1 selected / 1 unique resources\n"
                          "Plan (no output written): 1 resources, 0 errors\n");

    fs::create_directory(dir / "empty");
    const auto none = run_program({"--source", "empty"}, dir.path());
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              err_line("No QXLIB archives found. Supply a loose archive, an installed/extracted "
                       "media directory, or a disc folder containing SETUP.ESA; raw ISO images "
                       "are not supported."));
    EXPECT_FALSE(fs::exists(dir / ".local"));

    // A loose file named like an archive without its signature fails when opened.
    write_text(dir / "fake" / "X.LIB", "nothing");
    const auto fake = run_program({"--source", "fake", "--out", "fake-out"}, dir.path());
    EXPECT_EQ(fake.status, 1);
    EXPECT_EQ(fake.err, (dir / "fake" / "X.LIB").string() +
                            ": not an QXLIB archive\nNo resources matched the requested filters\n");
}

TEST(Cli, OutputMustLieOutsideTheSourceTree) {
    Media media;
    for (const std::string out : {"media/out", "media", "media/../media/sub/x"}) {
        for (const char* mode : {"--dry-run", "--overwrite"}) {
            const auto result = run_program({"--source", media.source.string(), "--out", out, mode},
                                            media.dir.path());
            EXPECT_EQ(result.status, 1) << out;
            EXPECT_EQ(result.err, err_line("output directory must be outside the source media "
                                           "tree"));
        }
    }
    // Through a link that points into the source.
    if (testing::can_make_links()) {
        fs::create_directory_symlink(media.source / "sub", media.dir / "into-source");
        const auto linked =
            run_program({"--source", "media", "--out", "into-source/new"}, media.dir.path());
        EXPECT_EQ(linked.status, 1);
        EXPECT_EQ(linked.err, err_line("output directory must be outside the source media tree"));
    }
    EXPECT_EQ(tree(media.source / "sub"), std::vector<std::string>{"B.LIB"});
    EXPECT_FALSE(fs::exists(media.source / "out"));

    // A single file source may be extracted beside itself, but its report never replaces it.
    const auto beside =
        run_program({"--source", "media/A.LIB", "--out", "media/extracted"}, media.dir.path());
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(fs::exists(media.source / "extracted" / "A.LIB" / "B.PIC"));
    // Output folder = the file's own folder: the archive's output folder would be the source
    // file itself, which is refused entry by entry.
    const auto itself =
        run_program({"--source", "media/A.LIB", "--out", "media"}, media.dir.path());
    EXPECT_EQ(itself.status, 1);
    EXPECT_NE(itself.err.find("/B.PIC: output directory is not a regular directory: "),
              std::string::npos);
    EXPECT_EQ(read_file(media.source / "A.LIB"), media.a_lib);
    write_file(media.dir / "solo" / "extraction-report.json", media.a_lib);
    const auto over =
        run_program({"--source", "solo/extraction-report.json", "--out", "solo"}, media.dir.path());
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, err_line("the report would replace the source file; choose another --out"));
    EXPECT_EQ(read_file(media.dir / "solo" / "extraction-report.json"), media.a_lib);
}

// An output folder that holds the source is allowed, but an archive's own relative folder must
// not lead the outputs back into the source.
TEST(Cli, OutputsNeverLandInsideASourceBelowTheOutputFolder) {
    TempDir dir;
    const auto archive = ts::build_lib_archive({{"R.PIC", bytes_of("new"), ts::Packing::Stored}});
    // media/media/X.LIB maps to out/media/X.LIB, which with out = dir is media/X.LIB itself.
    write_file(dir / "media" / "media" / "X.LIB", archive);
    write_text(dir / "media" / "X.LIB" / "R.PIC", "source file");
    write_file(dir / "media" / "Y.LIB", archive);
    for (const char* overwrite : {"", "--overwrite"}) {
        std::vector<std::string> args = {"--source", "media", "--out", "."};
        if (*overwrite != '\0')
            args.emplace_back(overwrite);
        const auto result = run_program(args, dir.path());
        EXPECT_EQ(result.status, 1) << overwrite;
        EXPECT_EQ(result.err, (dir / "media" / "media" / "X.LIB").string() +
                                  "/R.PIC: output directory must be outside the source media "
                                  "tree\n")
            << overwrite;
        EXPECT_EQ(read_text(dir / "media" / "X.LIB" / "R.PIC"), "source file");
        EXPECT_EQ(tree(dir / "media"), (std::vector<std::string>{"X.LIB", "X.LIB/R.PIC", "Y.LIB",
                                                                 "media", "media/X.LIB"}));
        EXPECT_EQ(read_text(dir / "Y.LIB" / "R.PIC"), "new");
    }
}

TEST(Cli, UnsafeNamesAndCollisionsAreEntryErrors) {
    TempDir dir;
    const auto archive = ts::build_lib_archive({
        {"AUX.PIC", bytes_of("1"), ts::Packing::Stored},
        {"CON", bytes_of("2"), ts::Packing::Stored},
        {"A.", bytes_of("3"), ts::Packing::Stored},
        {"X?Y", bytes_of("4"), ts::Packing::Stored},
        {"OK.PIC", bytes_of("5"), ts::Packing::Stored},
    });
    write_file(dir / "media" / "A.LIB", archive);
    write_file(dir / "media" / "SETUP.ESA",
               ts::build_esa_container({{"..\\X", archive, ts::Packing::Stored},
                                        {"/X", archive, ts::Packing::Stored},
                                        {"C:X", archive, ts::Packing::Stored}}));
    // Two archives whose folders differ only in letter case, where the file system keeps them
    // apart.
    const auto small = ts::build_lib_archive({{"R.PIC", bytes_of("r"), ts::Packing::Stored}});
    write_file(dir / "media" / "Sub" / "Z.LIB", small);
    const bool distinct_case = !fs::exists(dir / "media" / "sub");
    if (distinct_case)
        write_file(dir / "media" / "sub" / "Z.LIB", small);

    const auto result = run_program({"--source", "media", "--out", "out"}, dir.path());
    EXPECT_EQ(result.status, 1);
    const std::string unsafe = ": resource/archive name is not a portable safe output path\n";
    const std::string a_lib = (dir / "media" / "A.LIB").string();
    const std::string esa = (dir / "media" / "SETUP.ESA").string();
    std::string expected = a_lib + "/A." + unsafe + a_lib + "/AUX.PIC" + unsafe + a_lib + "/CON" +
                           unsafe + a_lib + "/X?Y" + unsafe;
    for (const std::string entry : {"..\\X", "/X", "C:X"})
        for (const std::string name : {"A.", "AUX.PIC", "CON", "OK.PIC", "X?Y"})
            expected += esa + ":" + entry + "/" + name + unsafe;
    if (distinct_case)
        expected += (dir / "media" / "sub" / "Z.LIB").string() +
                    "/R.PIC: output path collides with another archive/resource\n";
    EXPECT_EQ(result.err, expected);
    EXPECT_NE(result.out.find(distinct_case ? "Extraction: 22 resources, 20 errors\n"
                                            : "Extraction: 21 resources, 19 errors\n"),
              std::string::npos);
    EXPECT_EQ(tree(dir / "out"),
              (std::vector<std::string>{"A.LIB", "A.LIB/OK.PIC", "Sub", "Sub/Z.LIB",
                                        "Sub/Z.LIB/R.PIC", "extraction-report.json"}));
    std::vector<std::string> all = {"media", "media/A.LIB", "media/SETUP.ESA", "media/Sub",
                                    "media/Sub/Z.LIB", "media/sub", "media/sub/Z.LIB", "out",
                                    "out/A.LIB", "out/A.LIB/OK.PIC", "out/Sub", "out/Sub/Z.LIB",
                                    "out/Sub/Z.LIB/R.PIC", "out/extraction-report.json"};
    if (!distinct_case)
        std::erase_if(all, [](const std::string& name) { return name.starts_with("media/sub"); });
    EXPECT_EQ(tree(dir.path()), all);
}

TEST(Cli, LinksInTheOutputTreeAreRefused) {
    if (!testing::can_make_links())
        GTEST_SKIP() << "this system makes no symbolic links for the tests";
    Media media;
    fs::create_directories(media.out);
    fs::create_directory(media.dir / "elsewhere");
    fs::create_directory_symlink(media.dir / "elsewhere", media.out / "A.LIB");
    fs::create_symlink(media.dir / "elsewhere" / "report", media.out / "extraction-report.json");
    const auto result = media.run({});
    EXPECT_EQ(result.status, 1);
    const std::string message =
        "output directory is not a regular directory: " + (media.out / "A.LIB").string();
    EXPECT_EQ(result.err, (media.source / "A.LIB").string() + "/B.PIC: " + message + "\n" +
                              (media.source / "A.LIB").string() + "/C.DAT: " + message + "\n" +
                              err_line("cannot write the report: output is not a regular file"));
    EXPECT_TRUE(fs::is_empty(media.dir / "elsewhere"));
    EXPECT_TRUE(fs::exists(media.out / "sub" / "B.LIB" / "ONE.PIC"));
}

TEST(Cli, EntryLimit) {
    TempDir dir;
    const std::size_t mib = 1024 * 1024;
    write_file(dir / "media" / "BIG.LIB",
               ts::build_lib_archive({
                   {"STORED.BIN", std::vector<std::uint8_t>(mib + 1, 7), ts::Packing::Stored},
                   {"PACKED.BIN", std::vector<std::uint8_t>(mib + 1, 7), ts::Packing::Dcl},
                   {"FITS.BIN", std::vector<std::uint8_t>(mib, 7), ts::Packing::Stored},
               }));
    const auto result =
        run_program({"--source", "media", "--out", "out", "--max-entry-mib", "1"}, dir.path());
    EXPECT_EQ(result.status, 1);
    const std::string lib = (dir / "media" / "BIG.LIB").string();
    EXPECT_EQ(result.err, lib + "/PACKED.BIN: DCL output exceeds configured byte limit\n" + lib +
                              "/STORED.BIN: resource exceeds configured byte limit\n");
    EXPECT_EQ(tree(dir / "out"),
              (std::vector<std::string>{"BIG.LIB", "BIG.LIB/FITS.BIN", "extraction-report.json"}));

    const auto larger =
        run_program({"--source", "media", "--out", "out", "--max-entry-mib", "2"}, dir.path());
    EXPECT_EQ(larger.status, 0) << larger.err;
    EXPECT_EQ(read_file(dir / "out" / "BIG.LIB" / "PACKED.BIN"),
              std::vector<std::uint8_t>(mib + 1, 7));
}

// The resources an F18 profile needs, all empty, as the profile loader expects them.
// An F18.PT record whose references all lie in the profile fixture below.
std::vector<std::uint8_t> f18_record() {
    ts::BrfRecordText record = ts::pt_record(kerv_formats::aircraft::AircraftId::F18);
    record.set_block("shape_name", {ts::brf_string_line("f18.sh")});
    for (const auto& [field, block] :
         {std::pair{"loopSound", "loop_sound"}, std::pair{"engineOnSound", "engine_on"}}) {
        record.set_statement("object", field, "dword", "0");
        record.remove_block(block);
    }
    return record.bytes();
}

std::vector<std::uint8_t> triangle_shape() {
    ts::ShapeProgram program;
    program.header().vertex(0, 0, 0, 0).vertex(1, 100, 0, 0).vertex(2, 0, 100, 0);
    program.polygon({.colour = 7, .slots = {0, 1, 2}}).ret();
    return program.module();
}

// A music score module naming the samples AIR001.11K and AIR002.11K.
std::vector<std::uint8_t> air_score() {
    const std::vector<std::uint8_t> code{0xFF, 'A', 'I', 'R', 0, 1, 2, 0xFC};
    return ts::data_module(code);
}

std::vector<ts::LibFixtureEntry> f18_profile_entries() {
    std::vector<std::string> names = {
        "F18.PT",       "F18.HUD",      "F18.SH",       "PALETTE.PAL",  "~F18H.PIC",
        "~F18_P.PIC",   "WIN11.FNT",    "HUD11.FNT",    "FMENUD.MNU",   "F18.PTS",
        "AIM9M.JT",     "MK82.JT",      "&BOMB.11K",    "CRATER.SH",    "SMOKE.SH",
        "FIRE.SH",      "EXP.SH",       "DEBRIS.SH",    "CHAFF.SH",     "FLARE.SH",
        "SPD.SH",       "MPD.SH",       "LPD.SH",       "&EXPL3.5K",    "&EXPL7.5K",
        "&EXPL9.5K",    "&EXPL10.5K",   "&EXPL12.5K",   "&SPLASH3.11K", "&MEDEXP1.5K",
        "&MEDEXP2.5K",  "&AIREXP1.11K", "&AIREXP2.11K", "&AIREXP3.11K", "&AIREXP4.11K",
        "&AIREXP5.11K", "&BIGEXP1.5K",  "&BIGEXP2.5K",  "&WTREXP1.5K",  "&WTREXP2.5K",
        "&BULLTS1.5K",  "&BULLTS2.8K",  "&BULLTS3.5K",  "&BULLTS4.5K",  "&EMPEXP.11K",
        "AIRSML.PIC",   "AIRMED.PIC",   "AIRMED2.PIC",  "AIRMED3.PIC",  "AIRLRG.PIC",
        "GRNDSML.PIC",  "GRNDMED.PIC",  "GRNDMED3.PIC", "GRNDLRG.PIC",  "GRNDLRG2.PIC",
        "WATSML.PIC",   "WATLRG.PIC",   "FLAKA.PIC",    "FLAKB.PIC",    "FLAKC.PIC",
        "EMPEX.PIC",    "AIRLRGAG.PIC", "AIRLRGC.PIC",  "AIRLRGD.PIC",  "AIRSMLA.PIC",
        "AIRSMLB2.PIC", "GRDLRGA.PIC",  "DIRTEXP.PIC",  "CRATERS.PIC",  "FIREA.PIC",
        "&FIRE.5K",     "&CHAFF.5K",    "&FLARE.5K",    "&IRTRY.5K",    "&IRLOCK.5K",
        "&IR1.11K",     "&AIRPASS.11K", "&MPASS.5K",    "&SNCBOOM.11K", "&RDRTRY.5K",
        "&RDRLOCK.5K"};
    std::vector<ts::LibFixtureEntry> entries;
    for (const std::string& name : names)
        entries.push_back({name, {}, ts::Packing::Stored});
    // The aircraft record and its shape are analysed when selected, so they must read.
    entries[0].bytes = f18_record();
    entries[2].bytes = triangle_shape();
    return entries;
}

TEST(Cli, AircraftProfileSelectsItsResourcesAndReportsTheGraph) {
    TempDir dir;
    auto entries = f18_profile_entries();
    entries.push_back({"UNUSED.PIC", bytes_of("u"), ts::Packing::Stored});
    write_file(dir / "media" / "A.LIB", ts::build_lib_archive(entries));
    write_file(dir / "media" / "B.LIB",
               ts::build_lib_archive({{"PALETTE.PAL", {}, ts::Packing::Stored},
                                      {"M_AIR.MUS", air_score(), ts::Packing::Stored},
                                      {"AIR001.11K", bytes_of("ab"), ts::Packing::Stored}}));
    write_text(dir / "media" / "JUNK.LIB", "no signature");

    const auto result = run_program({"--source", "media", "--out", "out", "--aircraft", "f18",
                                     "--include", "*.PAL", "--include", "F18.*"},
                                    dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Skipping non-QXLIB file in profile scan: " +
                              (dir / "media" / "JUNK.LIB").string() + "\n");
    EXPECT_TRUE(result.out.starts_with("A.LIB: 5 selected / 82 unique resources\n"
                                       "B.LIB: 1 selected / 3 unique resources\nReport: "))
        << result.out;
    EXPECT_EQ(tree(dir / "out" / "A.LIB"),
              (std::vector<std::string>{"F18.HUD", "F18.PT", "F18.PTS", "F18.SH", "PALETTE.PAL"}));
    const std::string report = read_text(dir / "out" / "extraction-report.json");
    const std::string a_lib = json((dir / "media" / "A.LIB").string());
    const std::string b_lib = json((dir / "media" / "B.LIB").string());
    // A root edge whose target was extracted, and one that the include patterns left out.
    EXPECT_NE(report.find("{\"source\":\"@selected-profile\",\"target\":\"F18.PT\",\"kind\":"
                          "\"profile-root\",\"available\":true,\"included\":true}"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("{\"source\":\"@selected-profile\",\"target\":\"WIN11.FNT\",\"kind\":"
                          "\"profile-root\",\"available\":true,\"included\":false}"),
              std::string::npos);
    // Both archives hold the palette; the later one serves it.
    EXPECT_NE(report.find("{\"name\":\"PALETTE.PAL\",\"archives\":[" + a_lib + "," + b_lib +
                          "],\"selected_archive\":" + b_lib + "}"),
              std::string::npos);
    EXPECT_NE(report.find("\"filtered\":true"), std::string::npos);
    EXPECT_EQ(report.find("UNUSED.PIC"), std::string::npos);
    // A selecting run analyses what it extracts.
    EXPECT_NE(report.find("\"name\":\"F18.PT\",\"output\":\"A.LIB/F18.PT\""), std::string::npos);
    EXPECT_NE(report.find("\"analysis\":{\"format\":\"BRF aircraft\",\"name\":\"Test\","),
              std::string::npos);
    EXPECT_NE(report.find("\"analysis\":{\"format\":\"SH static projection\",\"faces\":1,"
                          "\"state_words\":[],\"native_vm_parity\":false}"),
              std::string::npos);
    EXPECT_NE(report.find("\"name\":\"PALETTE.PAL\",\"output\":\"A.LIB/PALETTE.PAL\",\"offset\""),
              std::string::npos);

    // The profile needs every archive: one that does not open ends the run.
    write_file(dir / "media" / "BAD.LIB", bytes_of("QXLIB\x01"));
    const auto bad = run_program(
        {"--source", "media", "--out", "out2", "--aircraft", "f18", "--dry-run"}, dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.ends_with("Error: InvalidData: " +
                                  json((dir / "media" / "BAD.LIB").string() +
                                       ": archive directory exceeds file") +
                                  "\n"))
        << bad.err;
    EXPECT_EQ(bad.out, "");

    // Weapons: the shared combat records; they need the palette.
    fs::remove(dir / "media" / "BAD.LIB");
    const auto weapons =
        run_program({"--source", "media", "--weapons", "--include", "*.JT", "--list"}, dir.path());
    EXPECT_EQ(weapons.status, 0) << weapons.err;
    EXPECT_TRUE(weapons.out.starts_with("A.LIB / AIM9M.JT (0 stored bytes, flag 0)\n"
                                        "A.LIB / MK82.JT (0 stored bytes, flag 0)\n"
                                        "A.LIB: 2 selected / 82 unique resources\n"))
        << weapons.out;
    write_file(dir / "bare" / "C.LIB",
               ts::build_lib_archive({{"MK82.JT", {}, ts::Packing::Stored}}));
    const auto bare = run_program({"--source", "bare", "--weapons", "--dry-run"}, dir.path());
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.err, "Error: InvalidData: \"combat profile missing PALETTE.PAL\"\n");

    // Music alone: the profile is empty, the music resources are selected.
    const auto music = run_program({"--source", "media", "--out", "out3", "--music"}, dir.path());
    EXPECT_EQ(music.status, 0) << music.err;
    EXPECT_EQ(tree(dir / "out3"),
              (std::vector<std::string>{"B.LIB", "B.LIB/AIR001.11K", "B.LIB/M_AIR.MUS",
                                        "extraction-report.json"}));
    const std::string music_report = read_text(dir / "out3" / "extraction-report.json");
    EXPECT_NE(music_report.find("\"edges\":[],\"providers\":[]"), std::string::npos);
    // The score's samples are looked up among every resource of the profile archives.
    EXPECT_NE(music_report.find("\"analysis\":{\"format\":\"VH MUS\",\"pcm_references\":"
                                "[\"AIR001.11K\",\"AIR002.11K\"],\"unreachable_bytes\":0,"
                                "\"missing_pcm\":[\"AIR002.11K\"]},\"preview_output\":null}"),
              std::string::npos)
        << music_report;
    EXPECT_NE(music_report.find("\"analysis\":{\"format\":\"PCM8 mono\",\"sample_rate\":11025,"
                                "\"samples\":2,\"duration_seconds\":"),
              std::string::npos);

    // A resource of an analysed kind that its reader refuses is an error entry and is not
    // written in a selecting run, while a run without selections extracts it as it is.
    write_file(dir / "bad" / "C.LIB",
               ts::build_lib_archive({{"AIM9M.JT", bytes_of("x"), ts::Packing::Stored},
                                      {"M_AIR.MUS", bytes_of("m"), ts::Packing::Stored}}));
    const auto refused = run_program(
        {"--source", "bad", "--out", "out4", "--music", "--include", "*.MUS"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, (dir / "bad" / "C.LIB").string() + "/M_AIR.MUS: resource truncated\n")
        << refused.err;
    EXPECT_EQ(tree(dir / "out4"), (std::vector<std::string>{"extraction-report.json"}));
    const auto plain = run_program({"--source", "bad", "--out", "out5"}, dir.path());
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(tree(dir / "out5" / "C.LIB"), (std::vector<std::string>{"AIM9M.JT", "M_AIR.MUS"}));
}

TEST(Cli, CreatorSelectsOnlyTheCreatorsResources) {
    TempDir dir;
    write_file(dir / "media" / "A.LIB",
               ts::build_lib_archive({{"QUIKMIS3.PIC", bytes_of("q"), ts::Packing::Stored},
                                      {"F18.PT", f18_record(), ts::Packing::Stored},
                                      {"$F18.PIC", bytes_of("t"), ts::Packing::Stored},
                                      {"OTHER.PIC", bytes_of("o"), ts::Packing::Stored},
                                      {"M_AIR.MUS", bytes_of("m"), ts::Packing::Stored}}));
    const auto result = run_program({"--source", "media", "--creator", "--list"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "A.LIB / $F18.PIC (1 stored bytes, flag 0)\n"
                          "A.LIB / F18.PT (" +
                              std::to_string(f18_record().size()) +
                              " stored bytes, flag 0)\n"
                              "A.LIB / QUIKMIS3.PIC (1 stored bytes, flag 0)\n"
                              "A.LIB: 3 selected / 5 unique resources\n"
                              "Plan (no output written): 3 resources, 0 errors\n");
    EXPECT_FALSE(fs::exists(dir / ".local"));

    // Selections add up; include patterns narrow the sum.
    const auto both = run_program({"--source", "media", "--creator", "--music", "--include", "*.p*",
                                   "--include", "M_*", "--dry-run"},
                                  dir.path());
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "A.LIB: 4 selected / 5 unique resources\n"
                        "Plan (no output written): 4 resources, 0 errors\n");

    // Without --out the default folder below the working folder is used.
    const auto extracted = run_program({"--source", "media", "--creator"}, dir.path());
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(tree(dir / ".local" / "extracted" / "A.LIB"),
              (std::vector<std::string>{"$F18.PIC", "F18.PT", "QUIKMIS3.PIC"}));
}

TEST(Cli, WavPreviewsBesideMusicSamples) {
    TempDir dir;
    std::vector<std::uint8_t> sample(11025);
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = static_cast<std::uint8_t>(i * 13);
    write_file(dir / "media" / "A.LIB",
               ts::build_lib_archive({{"XFI105B.11K", sample, ts::Packing::Dcl},
                                      {"M_AIR.MUS", air_score(), ts::Packing::Stored},
                                      {"&ARMBLLT.5K", bytes_of("ab"), ts::Packing::Stored},
                                      {"AIR12.5K", bytes_of("ab"), ts::Packing::Stored}}));
    const std::vector<std::string> args = {"--source", "media",         "--out", "out",
                                           "--music",  "--include",     "*K",    "--include",
                                           "M_*",      "--wav-previews"};
    const auto first = run_program(args, dir.path());
    EXPECT_EQ(first.status, 0) << first.err;
    // Only the sample ending with .11K gets a preview; the score and the .5K sound get none.
    EXPECT_EQ(tree(dir / "out" / "A.LIB"),
              (std::vector<std::string>{"M_AIR.MUS", "XFI105B.11K", "XFI105B.11K.wav"}));
    EXPECT_EQ(read_file(dir / "out" / "A.LIB" / "XFI105B.11K"), sample);
    const auto preview = read_file(dir / "out" / "A.LIB" / "XFI105B.11K.wav");
    ASSERT_EQ(preview.size(), 11070u);
    EXPECT_TRUE(std::equal(sample.begin(), sample.end(), preview.begin() + 44));
    const std::string report = read_text(dir / "out" / "extraction-report.json");
    EXPECT_NE(report.find("\"status\":\"written\",\"error\":\"\",\"analysis\":{\"format\":"
                          "\"PCM8 mono\",\"sample_rate\":11025,\"samples\":11025,"
                          "\"duration_seconds\":1},\"preview_output\":\"A.LIB/XFI105B.11K.wav\"}"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"name\":\"M_AIR.MUS\""), std::string::npos);
    EXPECT_EQ(report.find("M_AIR.MUS.wav"), std::string::npos);

    // A second run finds both files unchanged and still names the preview.
    const auto second = run_program(args, dir.path());
    EXPECT_EQ(second.status, 0) << second.err;
    const std::string again = read_text(dir / "out" / "extraction-report.json");
    EXPECT_NE(again.find("\"status\":\"unchanged\",\"error\":\"\",\"analysis\":{\"format\":"
                         "\"PCM8 mono\",\"sample_rate\":11025,\"samples\":11025,"
                         "\"duration_seconds\":1},\"preview_output\":\"A.LIB/XFI105B.11K.wav\"}"),
              std::string::npos)
        << again;

    // A differing preview on disk is kept; the entry fails but keeps its analysis and its
    // written sample.
    write_text(dir / "out" / "A.LIB" / "XFI105B.11K.wav", "mine");
    const auto third = run_program(args, dir.path());
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(third.err, (dir / "media" / "A.LIB").string() +
                             "/XFI105B.11K: output differs; use --overwrite to replace "
                             "deliberately\n");
    EXPECT_EQ(read_text(dir / "out" / "A.LIB" / "XFI105B.11K.wav"), "mine");
    EXPECT_NE(read_text(dir / "out" / "extraction-report.json")
                  .find("\"status\":\"error\",\"error\":\"output differs; use --overwrite to "
                        "replace deliberately\",\"analysis\":{\"format\":\"PCM8 mono\","
                        "\"sample_rate\":11025,\"samples\":11025,\"duration_seconds\":1},"
                        "\"preview_output\":null}"),
              std::string::npos);

    // Plan mode writes no preview.
    const auto planned = run_program(
        {"--source", "media", "--out", "out2", "--music", "--wav-previews", "--dry-run"},
        dir.path());
    EXPECT_EQ(planned.status, 0) << planned.err;
    EXPECT_FALSE(fs::exists(dir / "out2"));
}

TEST(Cli, TheaterSelectsItsFilesAndWhatItsScenesNeed) {
    TempDir dir;
    const auto theater_file = [](std::string name) {
        ts::Bit2Fixture fixture = ts::bit2_fixture(1, 1, 1);
        fixture.name = std::move(name);
        return ts::build_bit2(fixture);
    };
    write_file(dir / "media" / "A.LIB",
               ts::build_lib_archive({
                   {"UKR1.MM", ts::text_format()
                                   .line("map ukr.mm")
                                   .line("tmap_named rocks 0 4")
                                   .obj({{"type", "HANGAR.OT"}, {"pos", "0 0 0"}})
                                   .bytes()},
                   {"UKR.T2", theater_file("Ukraine")},
                   {"FRA.T2", theater_file("France")},
                   {"FRA1.MM", bytes_of("junk")},
                   {"ROCKS.PIC", bytes_of("r")},
                   {"HANGAR.OT", ts::ot_record().bytes()},
                   {"HANGAR.SH", triangle_shape()},
                   {"OTHER.PIC", bytes_of("o")},
               }));
    const auto result =
        run_program({"--source", "media", "--out", "out", "--theater", "ukr"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(tree(dir / "out" / "A.LIB"),
              (std::vector<std::string>{"FRA.T2", "HANGAR.OT", "HANGAR.SH", "ROCKS.PIC", "UKR.T2",
                                        "UKR1.MM"}));
    const std::string report = read_text(dir / "out" / "extraction-report.json");
    EXPECT_NE(report.find("\"analysis\":{\"format\":\"mission-environment\",\"map\":"
                          "\"UKR.MM\",\"layer\":\"\",\"layer_parameter\":null,\"clouds\":null,"
                          "\"wind_raw\":null,\"time\":null,\"tmap_col_row_texture_rotation\":[],"
                          "\"named_texture_col_row\":[[\"ROCKS.PIC\", 0, 4]]}"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"analysis\":{\"format\":\"BIT2\",\"name\":\"Ukraine\","),
              std::string::npos);
    EXPECT_NE(report.find("\"name\":\"HANGAR.SH\",\"output\":\"A.LIB/HANGAR.SH\""),
              std::string::npos);

    // An archive that does not open is passed over while the theater's scenes are read, and
    // recorded when its turn comes.
    write_file(dir / "media" / "BAD.LIB", bytes_of("QXLIB\x01"));
    const auto bad =
        run_program({"--source", "media", "--theater", "UKR", "--dry-run"}, dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "A.LIB: 6 selected / 8 unique resources\n"
                       "Plan (no output written): 6 resources, 1 errors\n");
    EXPECT_EQ(bad.err, (dir / "media" / "BAD.LIB").string() + ": archive directory exceeds file\n");

    // Every theater's maps are read; a scene that does not read ends the run.
    const auto all =
        run_program({"--source", "media", "--theater", "all", "--dry-run"}, dir.path());
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.err, "Error: InvalidData: \"expected textFormat mission\"\n");
    EXPECT_EQ(all.out, "");
}

} // namespace
} // namespace kerv_extract
