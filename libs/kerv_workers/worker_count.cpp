#include "kerv_workers/worker_count.hpp"

#include "kerv_codec/utf8.hpp"

#include "kerv_workers/platform.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace kerv_workers {

namespace {

constexpr std::string_view kMessagePrefix = "kerv-workers: ";
constexpr std::string_view kNotANumber = "KERV_WORKERS must be a nonnegative integer";

// An unsigned decimal number: optional "+", one or more ASCII digits, no overflow of 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (const char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::expected<std::uint32_t, std::string> parse_worker_count(std::optional<std::string_view> text,
                                                             std::uint64_t processors) {
    if (!text) {
        // Leave three processors to the game loop, the host thread and the system; a pool of
        // one thread only adds overhead.
        const std::uint64_t spare = processors > 3 ? processors - 3 : 0;
        if (spare < 2)
            return 0;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(spare, kMaxWorkers));
    }
    const auto value = parse_unsigned(*text);
    if (!value)
        return std::unexpected(std::string(kNotANumber));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, kMaxWorkers));
}

WorkerCountReading evaluate_worker_count(std::optional<std::string_view> raw_value,
                                         std::uint64_t processors) {
    WorkerCountReading reading;
    if (raw_value && !kerv_codec::is_valid_utf8(*raw_value)) {
        reading.message =
            std::string(kMessagePrefix) + "KERV_WORKERS is not valid text; using serial execution";
        return reading;
    }
    const auto parsed = parse_worker_count(raw_value, processors);
    if (!parsed) {
        reading.message = std::string(kMessagePrefix) + parsed.error() + "; using serial execution";
        return reading;
    }
    reading.count = WorkerCount{*parsed, raw_value.has_value()};
    return reading;
}

WorkerCount read_worker_count() {
    static const WorkerCount count = [] {
        const char* raw = std::getenv("KERV_WORKERS");
        const auto reading = evaluate_worker_count(
            raw != nullptr ? std::optional<std::string_view>(raw) : std::nullopt,
            platform::available_processors());
        if (reading.message)
            std::cerr << (*reading.message + "\n");
        return reading.count;
    }();
    return count;
}

} // namespace kerv_workers
