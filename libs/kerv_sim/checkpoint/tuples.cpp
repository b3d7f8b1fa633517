#include "kerv_sim/checkpoint/tuples.hpp"

namespace kerv_sim::checkpoint::tuples {

namespace {

template <Stream S>
CheckpointResult<void> serialize_pair(S& s, Io<S, F64U16Pair> pair, const F64U16Pair* base) {
    KERV_TRY_VOID(serialize_f64(s, pair.first, baseline_of(base, &F64U16Pair::first)));
    return serialize_int(s, pair.second, baseline_of(base, &F64U16Pair::second));
}

template <Stream S>
CheckpointResult<void> serialize_triple(S& s, Io<S, Sample> sample, const Sample* base) {
    KERV_TRY_VOID(
        serialize_int(s, std::get<0>(sample), base == nullptr ? nullptr : &std::get<0>(*base)));
    KERV_TRY_VOID(
        serialize_f64(s, std::get<1>(sample), base == nullptr ? nullptr : &std::get<1>(*base)));
    return serialize_f64(s, std::get<2>(sample), base == nullptr ? nullptr : &std::get<2>(*base));
}

// The number travels ahead of the floats.
template <Stream S>
CheckpointResult<void> serialize_record(S& s, Io<S, TwoFloatRecord> record,
                                        const TwoFloatRecord* base) {
    KERV_TRY_VOID(serialize_int(s, record.number, baseline_of(base, &TwoFloatRecord::number)));
    KERV_TRY_VOID(serialize_f64(s, record.first, baseline_of(base, &TwoFloatRecord::first)));
    KERV_TRY_VOID(serialize_f64(s, record.second, baseline_of(base, &TwoFloatRecord::second)));
    return serialize_bool(s, record.flag);
}

} // namespace

CheckpointResult<void> serialize_f64_u16_pair(WriteStream& s, const F64U16Pair& pair,
                                              const F64U16Pair* baseline) {
    return serialize_pair(s, pair, baseline);
}
CheckpointResult<void> serialize_f64_u16_pair(ReadStream& s, F64U16Pair& pair,
                                              const F64U16Pair* baseline) {
    return serialize_pair(s, pair, baseline);
}

CheckpointResult<void> serialize_sample(WriteStream& s, const Sample& sample,
                                        const Sample* baseline) {
    return serialize_triple(s, sample, baseline);
}
CheckpointResult<void> serialize_sample(ReadStream& s, Sample& sample, const Sample* baseline) {
    return serialize_triple(s, sample, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const TwoFloatRecord& record,
                                 const TwoFloatRecord* baseline) {
    return serialize_record(s, record, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, TwoFloatRecord& record,
                                 const TwoFloatRecord* baseline) {
    return serialize_record(s, record, baseline);
}

CheckpointResult<void> checkpoint_write_f64_u16_pair(const F64U16Pair& pair, BitWriter& writer,
                                                     const F64U16Pair* baseline) {
    WriteStream s(writer);
    return serialize_f64_u16_pair(s, pair, baseline);
}

CheckpointResult<F64U16Pair> checkpoint_read_f64_u16_pair(BitReader& reader,
                                                          const F64U16Pair* baseline) {
    ReadStream s(reader);
    F64U16Pair pair{};
    KERV_TRY_VOID(serialize_f64_u16_pair(s, pair, baseline));
    return pair;
}

CheckpointResult<Sample> checkpoint_read_sample(BitReader& reader, const Sample* baseline) {
    ReadStream s(reader);
    Sample sample{};
    KERV_TRY_VOID(serialize_sample(s, sample, baseline));
    return sample;
}

CheckpointResult<void> checkpoint_write_two_float_record(const TwoFloatRecord& record,
                                                         BitWriter& writer,
                                                         const TwoFloatRecord* baseline) {
    return checkpoint_encode(record, writer, baseline);
}

CheckpointResult<TwoFloatRecord> checkpoint_read_two_float_record(BitReader& reader,
                                                                  const TwoFloatRecord* baseline) {
    return checkpoint_decode<TwoFloatRecord>(reader, baseline);
}

void fmt_two_state(const AiRuleError& error, std::string& out) {
    out += error.kind == AiRuleError::Kind::InvalidInput ? "invalid AI input: "
                                                         : "unspecified AI rule: ";
    out += error.text;
}

std::string ai_rule_error_message(const AiRuleError& error) {
    std::string out;
    fmt_two_state(error, out);
    return out;
}

} // namespace kerv_sim::checkpoint::tuples
