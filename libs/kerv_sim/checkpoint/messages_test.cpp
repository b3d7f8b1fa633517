#include "kerv_sim/checkpoint/messages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;
using namespace kerv_sim::checkpoint::messages;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const BitWriter& writer) {
    return {writer.bytes().begin(), writer.bytes().end()};
}

Bytes encode(const MessageList& list, const MessageList* baseline = nullptr) {
    BitWriter writer;
    EXPECT_TRUE(checkpoint_write_message_list(list, writer, baseline).has_value());
    return bytes_of(writer);
}

TEST(MessageListCodec, RoundTripsInFullWhateverTheBaseline) {
    MessageList full;
    for (int i = 0; i < 64; ++i)
        full.push_back("engine " + std::to_string(i) + " \xC3\xBC" + "berhitzt");
    const MessageList longest{std::string(255, 'w'), ""};
    const MessageList empty;

    // The empty list is the single varint 0.
    EXPECT_EQ(encode(empty), (Bytes{0x00}));

    for (const MessageList* list : std::vector<const MessageList*>{&empty, &full, &longest}) {
        const Bytes bytes = encode(*list);
        // A baseline changes no bit, on either side.
        EXPECT_EQ(encode(*list, &full), bytes);
        EXPECT_EQ(encode(*list, &longest), bytes);
        for (const MessageList* baseline : std::vector<const MessageList*>{nullptr, &full}) {
            BitReader reader(bytes);
            const auto decoded = checkpoint_read_message_list(reader, baseline);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, *list);
            EXPECT_EQ(reader.remaining_bits(), 0u);
        }
    }
    // Count, then 8 bits of length and the bytes of each message.
    EXPECT_EQ(encode(MessageList{"ab"}), (Bytes{0x01, 0x02, 'a', 'b'}));
}

TEST(MessageListCodec, WriterStopsAtTheFirstMessageTheReaderWouldRefuse) {
    struct Case {
        const char* what;
        MessageList list;
        CodecError error;
    };
    const Case cases[] = {
        {"256 bytes", {"ok", std::string(256, 'x'), "never written"}, CodecError::StringTooLong},
        {"not UTF-8", {"ok", "\xC3\x28", "never written"}, CodecError::InvalidUtf8},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        const auto result = checkpoint_write_message_list(c.list, writer);
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        // The count and the first message, nothing of the refused one or after it.
        EXPECT_EQ(writer.bit_len(), 8u + 8u + 16u) << c.what;
    }
    // More messages than the reader takes: refused before anything is written.
    BitWriter writer;
    const auto result = checkpoint_write_message_list(MessageList(65, "m"), writer);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), CodecError::ValueOutOfRange);
    EXPECT_EQ(writer.bit_len(), 0u);
}

TEST(MessageListCodec, ReaderRefusesBadStreams) {
    struct Case {
        const char* what;
        std::function<void(BitWriter&)> stream;
        CodecError error;
    };
    const std::vector<Case> cases = {
        // Were the messages read first, the missing bytes would give UnexpectedEnd.
        {"count 65", [](BitWriter& w) { w.write_varint(65); }, CodecError::ValueOutOfRange},
        {"count 2^63", [](BitWriter& w) { w.write_varint(std::uint64_t{1} << 63); },
         CodecError::ValueOutOfRange},
        {"cut inside a message",
         [](BitWriter& w) {
             w.write_varint(1);
             (void)w.write_bits(4, 8);
             (void)w.write_bits('a' | ('b' << 8), 16);
         },
         CodecError::UnexpectedEnd},
        {"cut before a length", [](BitWriter& w) { w.write_varint(2); }, CodecError::UnexpectedEnd},
        {"not UTF-8",
         [](BitWriter& w) {
             w.write_varint(1);
             (void)w.write_bits(2, 8);
             (void)w.write_bits(0xED | (0xA0 << 8), 16);
         },
         CodecError::InvalidUtf8},
        {"overlong count varint", [](BitWriter& w) { (void)w.write_bits(0x0080, 16); },
         CodecError::NonCanonical},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        c.stream(writer);
        BitReader reader(writer.bytes());
        const auto decoded = checkpoint_read_message_list(reader);
        ASSERT_FALSE(decoded.has_value()) << c.what;
        EXPECT_EQ(decoded.error(), c.error) << c.what;
    }
}

// A record that ends with its messages, as the systems record does.
struct Panel {
    std::uint32_t lamps = 0;
    MessageList messages;
    bool operator==(const Panel&) const = default;
};

template <Stream S> CheckpointResult<void> serialize(S& s, Io<S, Panel> panel, const Panel* base) {
    KERV_TRY_VOID(serialize_int(s, panel.lamps, baseline_of(base, &Panel::lamps)));
    return serialize_message_list(s, panel.messages, baseline_of(base, &Panel::messages));
}

TEST(MessageListCodec, IsTheLastFieldOfARecord) {
    const Panel panel{3, {"hydraulics", "fire"}};
    const Panel base{3, {"other"}};
    BitWriter writer;
    ASSERT_TRUE(checkpoint_encode(panel, writer, &base).has_value());
    BitWriter expected;
    expected.push_bool(false); // lamps unchanged
    ASSERT_TRUE(checkpoint_write_message_list(panel.messages, expected).has_value());
    EXPECT_EQ(bytes_of(writer), bytes_of(expected));
    BitReader reader(writer.bytes());
    const auto decoded = checkpoint_decode<Panel>(reader, &base);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, panel);
}

} // namespace
