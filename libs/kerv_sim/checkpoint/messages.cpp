#include "kerv_sim/checkpoint/messages.hpp"

namespace kerv_sim::checkpoint::messages {

namespace {

template <Stream S>
CheckpointResult<void> serialize_list(S& s, Io<S, MessageList> list, const MessageList*) {
    std::uint64_t count = list.size();
    // A longer list than the reader takes would make a record that cannot be read back.
    if (S::IsWriting && count > kMaxMessages)
        return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
    KERV_TRY_VOID(serialize_varint(s, count));
    if constexpr (S::IsReading) {
        if (count > kMaxMessages)
            return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
        list.assign(static_cast<std::size_t>(count), std::string{});
    }
    for (auto& message : list)
        KERV_TRY_VOID(serialize_short_string(s, message));
    return {};
}

} // namespace

CheckpointResult<void> serialize_message_list(WriteStream& s, const MessageList& list,
                                              const MessageList* baseline) {
    return serialize_list(s, list, baseline);
}

CheckpointResult<void> serialize_message_list(ReadStream& s, MessageList& list,
                                              const MessageList* baseline) {
    return serialize_list(s, list, baseline);
}

CodecResult<void> checkpoint_write_message_list(const MessageList& list, BitWriter& writer,
                                                const MessageList* baseline) {
    WriteStream s(writer);
    return to_raw(serialize_message_list(s, list, baseline));
}

CodecResult<MessageList> checkpoint_read_message_list(BitReader& reader,
                                                      const MessageList* baseline) {
    ReadStream s(reader);
    MessageList list;
    KERV_TRY_VOID(to_raw(serialize_message_list(s, list, baseline)));
    return list;
}

} // namespace kerv_sim::checkpoint::messages
