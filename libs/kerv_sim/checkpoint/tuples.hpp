#pragma once
// Codecs of three short records that other record codecs hold by value or as an option, each
// member coded against the same member of the baseline record (zero without one), and the
// display text of the AI rule error.

#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace kerv_sim::checkpoint::tuples {

// A time and a count (a flare's last smoke puff): float delta, then delta u16.
using F64U16Pair = std::pair<double, std::uint16_t>;

CheckpointResult<void> serialize_f64_u16_pair(WriteStream& s, const F64U16Pair& pair,
                                              const F64U16Pair* baseline = nullptr);
CheckpointResult<void> serialize_f64_u16_pair(ReadStream& s, F64U16Pair& pair,
                                              const F64U16Pair* baseline = nullptr);

CheckpointResult<void> checkpoint_write_f64_u16_pair(const F64U16Pair& pair, BitWriter& writer,
                                                     const F64U16Pair* baseline = nullptr);
CheckpointResult<F64U16Pair> checkpoint_read_f64_u16_pair(BitReader& reader,
                                                          const F64U16Pair* baseline = nullptr);

// A tick and two values: delta u64, float delta, float delta (the generic tuple form gives the
// same bits).
using Sample = std::tuple<std::uint64_t, double, double>;

CheckpointResult<void> serialize_sample(WriteStream& s, const Sample& sample,
                                        const Sample* baseline = nullptr);
CheckpointResult<void> serialize_sample(ReadStream& s, Sample& sample,
                                        const Sample* baseline = nullptr);

CheckpointResult<Sample> checkpoint_read_sample(BitReader& reader,
                                                const Sample* baseline = nullptr);

// Two values, a number and a flag. The number travels first, ahead of the floats; the flag bit
// takes no baseline.
struct TwoFloatRecord {
    double first = 0.0;
    double second = 0.0;
    std::uint32_t number = 0;
    bool flag = false;

    bool operator==(const TwoFloatRecord&) const = default;
};

CheckpointResult<void> serialize(WriteStream& s, const TwoFloatRecord& record,
                                 const TwoFloatRecord* baseline);
CheckpointResult<void> serialize(ReadStream& s, TwoFloatRecord& record,
                                 const TwoFloatRecord* baseline);

CheckpointResult<void> checkpoint_write_two_float_record(const TwoFloatRecord& record,
                                                         BitWriter& writer,
                                                         const TwoFloatRecord* baseline = nullptr);
CheckpointResult<TwoFloatRecord>
checkpoint_read_two_float_record(BitReader& reader, const TwoFloatRecord* baseline = nullptr);

struct F64U16PairCodec {
    using value_type = F64U16Pair;
    CheckpointResult<void> encode(const F64U16Pair& value, BitWriter& writer,
                                  const F64U16Pair* baseline) const {
        return checkpoint_write_f64_u16_pair(value, writer, baseline);
    }
    CheckpointResult<F64U16Pair> decode(BitReader& reader, const F64U16Pair* baseline) const {
        return checkpoint_read_f64_u16_pair(reader, baseline);
    }
};

// The error an AI wing rule raises for a rule it cannot apply.
struct AiRuleError {
    enum class Kind : std::uint8_t { Unspecified, InvalidInput };
    Kind kind = Kind::Unspecified;
    std::string_view text; // a static text

    bool operator==(const AiRuleError&) const = default;
};

// Appends the error's prefix ("unspecified AI rule: " or "invalid AI input: ") and its text.
void fmt_two_state(const AiRuleError& error, std::string& out);

// The displayed text alone.
std::string ai_rule_error_message(const AiRuleError& error);

} // namespace kerv_sim::checkpoint::tuples

namespace kerv_sim::checkpoint {
template <> struct FieldCodec<tuples::F64U16Pair> : tuples::F64U16PairCodec {};
} // namespace kerv_sim::checkpoint
