#include "kerv_formats/music.hpp"

#include "kerv_test_support/ui_modules.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kerv_formats::music;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

// A prefix instruction for `name`.
Bytes prefix(const std::string& name) {
    Bytes out{0xFF};
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

MusicScore read(const Bytes& code) {
    auto score = read_music_score(code);
    if (!score) {
        ADD_FAILURE() << score.error().text();
        return {};
    }
    return *score;
}

TEST(MusicScore, SmallestScore) {
    const MusicScore score = read({0xFF, 0x41, 0x00, 0x05, 0xFC});
    EXPECT_EQ(score.prefix, "A");
    const std::map<std::uint32_t, ScoreInstruction> expected = {
        {0, {Prefix{"A"}, 3}},
        {3, {Track{5}, 4}},
        {4, {Stop{}, 5}},
    };
    EXPECT_EQ(score.instructions, expected);
    EXPECT_EQ(score.tracks, std::set<std::uint8_t>{5});
    EXPECT_EQ(score.unused_bytes, 0u);
}

TEST(MusicScore, DecodesEveryKindAndFollowsBothBranchesOfAChance) {
    const Bytes code = concat({
        prefix("tr"),             // 0
        {0xF9},                   // 4
        {0xFA, 100, 19, 0, 0, 0}, // 5: with 100% to 19
        {0xFB, 0, 248},           // 11
        {0xFD, 3, 1, 9, 1},       // 14
        {0xFC},                   // 19
    });
    // The choice ends at 19, where the stop is; the chance jump's target is the same stop.
    const MusicScore score = read(code);
    EXPECT_EQ(score.prefix, "TR");
    const std::map<std::uint32_t, ScoreInstruction> expected = {
        {0, {Prefix{"tr"}, 4}},         {4, {MarkFlag{}, 5}},
        {5, {ChanceJump{100, 19}, 11}}, {11, {ChanceTrack{0, 248}, 14}},
        {14, {Choice{{1, 9, 1}}, 19}},  {19, {Stop{}, 20}},
    };
    EXPECT_EQ(score.instructions, expected);
    EXPECT_EQ(score.tracks, (std::set<std::uint8_t>{1, 9, 248}));
    EXPECT_EQ(score.unused_bytes, 0u);
}

TEST(MusicScore, UnreachedBytesAreUnusedAndTrackZeroNamesNothing) {
    const MusicScore score = read(concat(
        {prefix("A"), {0x00, 0xFE, 12, 0, 0, 0}, {0x07, 0xFD, 0}, {0x08, 0xFC, 0x09, 0x0A}}));
    // Reached: prefix, track 0, jump, track 8, stop; skipped: 7, FD 00 and the two last bytes.
    EXPECT_EQ(score.instructions.size(), 5u);
    EXPECT_EQ(score.tracks, std::set<std::uint8_t>{8});
    EXPECT_EQ(score.unused_bytes, 5u);
}

TEST(MusicScore, SectionBounds) {
    for (const Bytes& code : {Bytes{}, Bytes{0xFC}, Bytes{0x05, 0xFF, 0x41, 0x00, 0xFC}}) {
        expect_invalid(read_music_score(code),
                       "score requires a bounded CODE section and initial prefix");
    }
    Bytes largest = concat({prefix("A"), {0xFC}});
    largest.resize(65536, 0xEE);
    auto score = read_music_score(largest);
    ASSERT_TRUE(score.has_value()) << score.error().text();
    EXPECT_EQ(score->unused_bytes, 65536u - 4);
    largest.push_back(0);
    expect_invalid(read_music_score(largest),
                   "score requires a bounded CODE section and initial prefix");
}

TEST(MusicScore, Prefixes) {
    struct Case {
        const char* what;
        Bytes code;
        std::string result; // the prefix, or the message when refused
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"lower case", concat({prefix("ab1"), {0xFC}}), "AB1", true},
        {"equal prefix again", concat({prefix("ab1"), prefix("AB1"), {0xFC}}), "AB1", true},
        {"31 characters", concat({prefix(std::string(31, 'Z')), {0xFC}}), std::string(31, 'Z'),
         true},
        {"different prefix", concat({prefix("ab1"), prefix("CD"), {0xFC}}),
         "multiple score prefixes require review", false},
        {"underscore", concat({prefix("A_B"), {0xFC}}), "unsafe score prefix", false},
        {"empty", concat({prefix(""), {0xFC}}), "unsafe score prefix", false},
        {"32 characters", concat({prefix(std::string(32, 'Z')), {0xFC}}),
         "unterminated score prefix", false},
        {"section ends in the name", {0xFF, 'A', 'B'}, "unterminated score prefix", false},
        {"opcode alone", {0xFF}, "unterminated score prefix", false},
        {"long name with a bad character", concat({prefix(std::string(40, '_')), {0xFC}}),
         "unterminated score prefix", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto score = read_music_score(c.code);
        if (c.accepted) {
            ASSERT_TRUE(score.has_value()) << score.error().text();
            EXPECT_EQ(score->prefix, c.result);
        } else {
            expect_invalid(score, c.result);
        }
    }
}

TEST(MusicScore, OperandChecks) {
    struct Case {
        Bytes instruction;
        const char* message; // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {{0xFA, 100, 0, 0, 0, 0}, nullptr},
        {{0xFA, 101, 0, 0, 0, 0}, "invalid score chance"},
        {{0xFB, 100, 248}, nullptr},
        {{0xFB, 50, 249}, "invalid score chance/track"},
        {{0xFB, 50, 0}, "invalid score chance/track"},
        {{0xFB, 101, 1}, "invalid score chance/track"},
        {{0xFD, 1, 248}, nullptr},
        {{0xFD, 0}, "empty score choice"},
        {{0xFD, 2, 1, 0}, "invalid score track"},
        {{0xFD, 2, 255, 1}, "invalid score track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        auto score = read_music_score(concat({prefix("A"), c.instruction, {0xFC}}));
        if (c.message)
            expect_invalid(score, c.message);
        else
            EXPECT_TRUE(score.has_value()) << score.error().text();
    }
}

TEST(MusicScore, TruncatedInstructions) {
    for (const Bytes& tail : {Bytes{0x05}, Bytes{0xFA, 10, 0, 0, 0}, Bytes{0xFB, 10},
                              Bytes{0xFD, 3, 1, 2}, Bytes{0xFE, 0, 0}, Bytes{0xFE, 0, 1, 0, 0}}) {
        expect_invalid(read_music_score(concat({prefix("A"), tail})), "resource truncated");
    }
}

TEST(MusicScore, JumpsAndOverlaps) {
    // A jump to itself ends the walk.
    const MusicScore self = read(concat({prefix("A"), {0xFE, 3, 0, 0, 0}}));
    EXPECT_EQ(self.instructions.size(), 2u);
    EXPECT_EQ(self.unused_bytes, 0u);

    // A jump into the prefix's name.
    expect_invalid(read_music_score(concat({prefix("A"), {0xFE, 1, 0, 0, 0}})),
                   "score overlap or instruction limit");
    // Tracks at 9 and 10, then a jump back to 8, whose operands cover them.
    expect_invalid(read_music_score(concat(
                       {prefix("A"), {0xFE, 9, 0, 0, 0}, {0xFB, 0x05, 0x07}, {0xFE, 8, 0, 0, 0}})),
                   "overlapping score operands");
    // The next instruction of a chance jump is visited before its target: here both lead to
    // the same stop.
    const MusicScore both = read(concat({prefix("A"), {0xFA, 50, 9, 0, 0, 0}, {0xFC}}));
    EXPECT_EQ(both.instructions.size(), 3u);
}

TEST(MusicScore, InstructionLimit) {
    for (std::size_t tracks : {4094u, 4095u}) {
        Bytes code = prefix("A");
        code.insert(code.end(), tracks, 0x01);
        code.push_back(0xFC);
        auto score = read_music_score(code);
        if (tracks == 4094) {
            ASSERT_TRUE(score.has_value()) << score.error().text();
            EXPECT_EQ(score->instructions.size(), 4096u);
        } else {
            expect_invalid(score, "score overlap or instruction limit");
        }
    }
}

TEST(MusicScore, LoadsFromADataModule) {
    const Bytes code = concat({prefix("trk"), {0x07, 0xFC}});
    auto score = load_music_score(kerv_test_support::data_module(code));
    ASSERT_TRUE(score.has_value()) << score.error().text();
    EXPECT_EQ(score->tracks, std::set<std::uint8_t>{7});
    EXPECT_EQ(sample_file_name(*score, 7), "TRK007.11K");
    EXPECT_EQ(sample_file_name(*score, 248), "TRK248.11K");
    EXPECT_EQ(sample_file_name(*score, 0), "TRK000.11K");

    Bytes module = kerv_test_support::data_module(code);
    module[0] = 'X';
    expect_invalid(load_music_score(module), "invalid module");
    expect_invalid(load_music_score(kerv_test_support::data_module(Bytes{})),
                   "score requires a bounded CODE section and initial prefix");
}

} // namespace
