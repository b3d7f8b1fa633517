#include "kerv_sim/checkpoint/tuples.hpp"

namespace kerv_sim::checkpoint::tuples {

CheckpointResult<void> checkpoint_write_f64_u16_pair(const F64U16Pair& pair, BitWriter& writer,
                                                     const F64U16Pair* baseline) {
    KERV_TRY_VOID(
        checkpoint_write_f64(pair.first, writer, baseline == nullptr ? nullptr : &baseline->first));
    return checkpoint_write_u16(pair.second, writer,
                                baseline == nullptr ? nullptr : &baseline->second);
}

CheckpointResult<F64U16Pair> checkpoint_read_f64_u16_pair(BitReader& reader,
                                                          const F64U16Pair* baseline) {
    KERV_TRY(const double first,
             checkpoint_read_f64(reader, baseline == nullptr ? nullptr : &baseline->first));
    KERV_TRY(const std::uint16_t second,
             checkpoint_read_u16(reader, baseline == nullptr ? nullptr : &baseline->second));
    return F64U16Pair{first, second};
}

CheckpointResult<Sample> checkpoint_read_sample(BitReader& reader, const Sample* baseline) {
    KERV_TRY(const std::uint64_t tick,
             checkpoint_read_u64(reader, baseline == nullptr ? nullptr : &std::get<0>(*baseline)));
    KERV_TRY(const double a,
             checkpoint_read_f64(reader, baseline == nullptr ? nullptr : &std::get<1>(*baseline)));
    KERV_TRY(const double b,
             checkpoint_read_f64(reader, baseline == nullptr ? nullptr : &std::get<2>(*baseline)));
    return Sample{tick, a, b};
}

CheckpointResult<void> checkpoint_write_two_float_record(const TwoFloatRecord& record,
                                                         BitWriter& writer,
                                                         const TwoFloatRecord* baseline) {
    KERV_TRY_VOID(checkpoint_write_u32(record.number, writer,
                                       baseline_of(baseline, &TwoFloatRecord::number)));
    KERV_TRY_VOID(
        checkpoint_write_f64(record.first, writer, baseline_of(baseline, &TwoFloatRecord::first)));
    KERV_TRY_VOID(checkpoint_write_f64(record.second, writer,
                                       baseline_of(baseline, &TwoFloatRecord::second)));
    return checkpoint_write_bool(record.flag, writer);
}

CheckpointResult<TwoFloatRecord> checkpoint_read_two_float_record(BitReader& reader,
                                                                  const TwoFloatRecord* baseline) {
    TwoFloatRecord record;
    KERV_TRY(record.number,
             checkpoint_read_u32(reader, baseline_of(baseline, &TwoFloatRecord::number)));
    KERV_TRY(record.first,
             checkpoint_read_f64(reader, baseline_of(baseline, &TwoFloatRecord::first)));
    KERV_TRY(record.second,
             checkpoint_read_f64(reader, baseline_of(baseline, &TwoFloatRecord::second)));
    KERV_TRY(record.flag, checkpoint_read_bool(reader));
    return record;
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
