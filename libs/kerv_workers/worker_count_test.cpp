#include "kerv_workers/executor.hpp"
#include "kerv_workers/worker_count.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kerv_workers;

constexpr std::string_view kNotANumber = "KERV_WORKERS must be a nonnegative integer";

TEST(ParseWorkerCount, DefaultFollowsProcessorCount) {
    struct Case {
        std::uint64_t processors;
        std::uint32_t count;
    };
    const std::vector<Case> cases{
        {0, 0}, {1, 0},  {3, 0},  {4, 0},  {5, 2},          {6, 3},
        {8, 5}, {10, 7}, {11, 8}, {16, 8}, {UINT64_MAX, 8},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_worker_count(std::nullopt, c.processors);
        ASSERT_TRUE(parsed.has_value()) << c.processors;
        EXPECT_EQ(*parsed, c.count) << c.processors << " processors";
    }
}

TEST(ParseWorkerCount, ExplicitNumbersIgnoreProcessors) {
    struct Case {
        std::string_view text;
        std::uint32_t count;
    };
    const std::vector<Case> cases{
        {"0", 0},
        {"1", 1},
        {"+3", 3},
        {"007", 7},
        {"8", 8},
        {"20", 8},
        {"+0", 0},
        {"18446744073709551615", 8}, // the largest 64-bit number
        {"000000000000000000000000000004", 4},
    };
    for (const auto& c : cases) {
        for (const std::uint64_t processors : {1u, 64u}) {
            const auto parsed = parse_worker_count(c.text, processors);
            ASSERT_TRUE(parsed.has_value()) << c.text;
            EXPECT_EQ(*parsed, c.count) << c.text;
        }
    }
}

TEST(ParseWorkerCount, RejectsEverythingButAnUnsignedNumber) {
    const std::vector<std::string_view> cases{
        "",
        "+",
        "-1",
        "-0",
        " 4",
        "4 ",
        "3x",
        "++3",
        "0x10",
        "1e3",
        "4\n",
        "18446744073709551616",    // 2^64
        "99999999999999999999999", // far past 64 bits
        "\xd9\xa3",                // ARABIC-INDIC DIGIT THREE is not an ASCII digit
    };
    for (const auto text : cases) {
        const auto parsed = parse_worker_count(text, 16);
        ASSERT_FALSE(parsed.has_value()) << '"' << text << '"';
        EXPECT_EQ(parsed.error(), kNotANumber);
    }
}

TEST(EvaluateWorkerCount, CountsAndMessages) {
    struct Case {
        std::optional<std::string_view> raw;
        std::uint64_t processors;
        WorkerCount count;
        std::optional<std::string_view> message;
    };
    const std::string invalid_utf8("4\xff", 2);
    const std::vector<Case> cases{
        {std::nullopt, 8, {5, false}, std::nullopt},
        {std::nullopt, 4, {0, false}, std::nullopt},
        {"0", 16, {0, true}, std::nullopt},
        {"1", 1, {1, true}, std::nullopt},
        {"12", 2, {8, true}, std::nullopt},
        {"",
         16,
         {0, false},
         "kerv-workers: KERV_WORKERS must be a nonnegative integer; using serial execution"},
        {"-1",
         16,
         {0, false},
         "kerv-workers: KERV_WORKERS must be a nonnegative integer; using serial execution"},
        {invalid_utf8,
         16,
         {0, false},
         "kerv-workers: KERV_WORKERS is not valid text; using serial execution"},
        // Valid text that is not a number gets the number message, not the text one.
        {"\xc3\xa9",
         16,
         {0, false},
         "kerv-workers: KERV_WORKERS must be a nonnegative integer; using serial execution"},
    };
    for (const auto& c : cases) {
        const auto reading = evaluate_worker_count(c.raw, c.processors);
        const std::string label(c.raw.value_or("<unset>"));
        EXPECT_EQ(reading.count, c.count) << label;
        EXPECT_EQ(reading.message, c.message) << label;
    }
}

TEST(ConfiguredExecutors, FrameAndBackgroundShapes) {
    struct Case {
        std::optional<std::string_view> raw;
        std::uint64_t processors;
        std::uint32_t frame_threads; // 0: serial
        bool frame_gated;
        std::uint32_t background_threads;
    };
    const std::vector<Case> cases{
        {std::nullopt, 4, 0, false, 0}, {std::nullopt, 5, 2, true, 2},
        {std::nullopt, 8, 4, true, 5},  {std::nullopt, 16, 4, true, 8},
        {"0", 16, 0, false, 0},         {"1", 16, 1, false, 1},
        {"6", 2, 6, false, 6},          {"99", 2, 8, false, 8},
        {"bad", 16, 0, false, 0},
    };
    const auto gate = std::make_shared<FrameGate>([] { return std::uint64_t{0}; });
    for (const auto& c : cases) {
        const std::string label =
            std::string(c.raw.value_or("<unset>")) + " / " + std::to_string(c.processors);
        const WorkerCount count = evaluate_worker_count(c.raw, c.processors).count;
        const Executor frame = make_frame_executor(count, gate);
        EXPECT_EQ(frame.threads(), c.frame_threads) << label;
        EXPECT_EQ(frame.is_serial(), c.frame_threads == 0) << label;
        EXPECT_EQ(frame.gate() != nullptr, c.frame_gated) << label;
        if (c.frame_gated) {
            EXPECT_EQ(frame.gate(), gate) << label;
        }
        const Executor background = make_background_executor(count);
        EXPECT_EQ(background.threads(), c.background_threads) << label;
        EXPECT_EQ(background.gate(), nullptr) << label;
        // Building an executor starts no thread.
        EXPECT_FALSE(frame.pool_started());
        EXPECT_FALSE(background.pool_started());
    }
}

TEST(ReadWorkerCount, StableForTheProcess) {
    const WorkerCount first = read_worker_count();
    EXPECT_LE(first.count, kMaxWorkers);
    EXPECT_EQ(read_worker_count(), first);
}

} // namespace
