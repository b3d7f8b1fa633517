#pragma once
// The pending cockpit messages of an aircraft's systems state (damage and system warnings), the
// last field of that state's coding. At most 64 messages are held; each is a short UTF-8 text.
//
// Coded form: the count as a varint, then each message as a short string (8 bits of byte length,
// then the bytes). No baseline takes part: the messages are always written in full, and a
// baseline list changes no bit. The reader refuses a count above 64 (ValueOutOfRange) before it
// reads any message; it does not compare the count with the bits left, the bound of 64 keeps the
// work small.
//
// The list is a raw-form field: its codecs return the bare bit-level error, as the systems
// record that holds it does. Inside a field list:
//   KERV_TRY_VOID(messages::serialize_message_list(s, record.messages,
//                                                  baseline_of(base, &Record::messages)));

#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kerv_sim::checkpoint::messages {

using MessageList = std::vector<std::string>;

// The most messages a list holds, and the most a reader accepts.
inline constexpr std::uint64_t kMaxMessages = 64;

// The list's field list, for both streams. Writing refuses a list of more than 64 messages
// (ValueOutOfRange) before writing anything, and stops at the first message over 255 bytes
// (StringTooLong) or not UTF-8 (InvalidUtf8) with that error. Reading fails with ValueOutOfRange
// for a count above 64, UnexpectedEnd when the data ends inside the list and InvalidUtf8 for a
// message that is not UTF-8. Failures are always Bits errors. The baseline is not read.
CheckpointResult<void> serialize_message_list(WriteStream& s, const MessageList& list,
                                              const MessageList* baseline = nullptr);
CheckpointResult<void> serialize_message_list(ReadStream& s, MessageList& list,
                                              const MessageList* baseline = nullptr);

// The raw-form encoder and decoder.
CodecResult<void> checkpoint_write_message_list(const MessageList& list, BitWriter& writer,
                                                const MessageList* baseline = nullptr);
CodecResult<MessageList> checkpoint_read_message_list(BitReader& reader,
                                                      const MessageList* baseline = nullptr);

} // namespace kerv_sim::checkpoint::messages
