#include "kerv_extract/args.hpp"

#include <gtest/gtest.h>

namespace kerv_extract::args {
namespace {

using kerv_formats::aircraft::AircraftId;

std::expected<ParsedArgs, ExtractError> parse(std::vector<std::string> args) {
    return parse_extract_args(args);
}

std::string failure(std::vector<std::string> args) {
    auto parsed = parse(std::move(args));
    return parsed ? std::string("(accepted)") : records::render_error(parsed.error());
}

TEST(ParseArgs, Defaults) {
    auto parsed = parse({"--source", "media"});
    ASSERT_TRUE(parsed);
    const ExtractOptions& options = parsed->options;
    EXPECT_FALSE(parsed->help);
    EXPECT_EQ(options.source, "media");
    EXPECT_EQ(options.out, ".local/extracted");
    EXPECT_EQ(options.max_entry_bytes, 268435456u);
    EXPECT_FALSE(options.theater);
    EXPECT_TRUE(options.include.empty() && options.exclude_archive.empty() &&
                options.aircraft.empty());
    EXPECT_FALSE(options.weapons || options.music || options.creator || options.wav_previews ||
                 options.list || options.dry_run || options.overwrite);
}

TEST(ParseArgs, EveryOption) {
    auto parsed = parse({"--source",
                         "a",
                         "--source",
                         "b",
                         "--out",
                         "--list",
                         "--aircraft",
                         "F18",
                         "--aircraft",
                         "f18",
                         "--aircraft",
                         "f31.pt",
                         "--weapons",
                         "--music",
                         "--creator",
                         "--wav-previews",
                         "--theater",
                         "apa",
                         "--theater",
                         "All",
                         "--include",
                         "*.PIC",
                         "--include",
                         "X*",
                         "--exclude-archive",
                         "setup.esa:*",
                         "--list",
                         "--dry-run",
                         "--overwrite",
                         "--max-entry-mib",
                         "+8",
                         "--weapons"});
    ASSERT_TRUE(parsed) << parsed.error().message;
    const ExtractOptions& options = parsed->options;
    EXPECT_EQ(options.source, "b");
    EXPECT_EQ(options.out, "--list");
    EXPECT_EQ(options.aircraft,
              (std::vector<AircraftId>{AircraftId::F18, AircraftId::F18, AircraftId::X31}));
    EXPECT_EQ(options.theater, "ALL");
    EXPECT_EQ(options.include, (std::vector<std::string>{"*.PIC", "X*"}));
    EXPECT_EQ(options.exclude_archive, std::vector<std::string>{"setup.esa:*"});
    EXPECT_TRUE(options.weapons && options.music && options.creator && options.wav_previews &&
                options.list && options.dry_run && options.overwrite);
    EXPECT_EQ(options.max_entry_bytes, 8u * 1048576u);
    EXPECT_EQ(parse({"--source", "s", "--theater", "apa"})->options.theater, "APA");
    EXPECT_EQ(parse({"--source", "s", "--max-entry-mib", "1024"})->options.max_entry_bytes,
              1073741824u);
}

TEST(ParseArgs, Help) {
    EXPECT_TRUE(parse({"--help"})->help);
    EXPECT_TRUE(parse({"--list", "-h", "--bogus"})->help);
    EXPECT_EQ(failure({"--bogus", "--help"}), "\"Unknown argument: --bogus\"");
}

TEST(ParseArgs, Failures) {
    const std::string codes =
        "APA, BAL, CUB, EGY, FRA, GRE, IRA, KURILE, LFA, NSK, PGU, SPA, TVIET, UKR, VLA, WTA";
    struct Case {
        std::vector<std::string> args;
        std::string rendered;
    };
    const Case cases[] = {
        {{}, "\"--source is required; use --help\""},
        {{"--source", ""}, "\"--source is required; use --help\""},
        {{"--source"}, "\"--source needs a path\""},
        {{"--source", "s", "--out"}, "\"--out needs a path\""},
        {{"--source", "s", "--include"}, "\"--include needs a glob\""},
        {{"--source", "s", "--exclude-archive"},
         "\"--exclude-archive needs a source-relative glob\""},
        {{"--source", "s", "--aircraft"},
         "\"--aircraft needs a supported aircraft ID (see --help)\""},
        {{"--source", "s", "--theater"}, "\"--theater needs a code or all\""},
        {{"--source", "s", "--max-entry-mib"}, "\"--max-entry-mib needs a number\""},
        {{"--source", "s", "--theater", "kuril"},
         "\"Unknown theater KURIL; use all or one of: " + codes + "\""},
        {{"--source", "s", "--theater", "viet"},
         "\"Unknown theater VIET; use all or one of: " + codes + "\""},
        {{"--source", "s", "--theater", "tvi"},
         "\"Unknown theater TVI; use all or one of: " + codes + "\""},
        {{"--source", "s", "--max-entry-mib", "0"}, "\"entry limit must be 1..1024 MiB\""},
        {{"--source", "s", "--max-entry-mib", "1025"}, "\"entry limit must be 1..1024 MiB\""},
        {{"--source", "s", "--max-entry-mib", "18446744073709551616"},
         "Overflow: \"number too large to fit in target type\""},
        {{"--source", "s", "--max-entry-mib", "18446744073709551615"},
         "\"entry limit must be 1..1024 MiB\""},
        {{"--source", "s", "--max-entry-mib", "-1"},
         "InvalidDigit: \"invalid digit found in string\""},
        {{"--source", "s", "--max-entry-mib", "+"},
         "InvalidDigit: \"invalid digit found in string\""},
        {{"--source", "s", "--max-entry-mib", "8 "},
         "InvalidDigit: \"invalid digit found in string\""},
        {{"--source", "s", "--max-entry-mib", ""},
         "Empty: \"cannot parse integer from empty string\""},
        {{"--source", "s", "--wav-previews"}, "\"--wav-previews requires --music\""},
        {{"--wav-previews", "--bogus", "--source", "s"}, "\"Unknown argument: --bogus\""},
        {{"--source", "s", "--SOURCE", "t"}, "\"Unknown argument: --SOURCE\""},
        {{"--source=s"}, "\"Unknown argument: --source=s\""},
        {{"--source", "s", "media"}, "\"Unknown argument: media\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.args), c.rendered);

    auto aircraft = parse({"--source", "s", "--aircraft", "zz"});
    ASSERT_FALSE(aircraft);
    EXPECT_EQ(aircraft.error().kind, "InvalidData");
    EXPECT_TRUE(aircraft.error().message.starts_with("supported aircraft: f18, rafale"));
    EXPECT_TRUE(parse({"--wav-previews", "--source", "s", "--music"}));
}

} // namespace
} // namespace kerv_extract::args
