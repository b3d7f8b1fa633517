#include "kerv_formats/chat.hpp"
#include "kerv_formats/codepage.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/resource_usage.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::chat;
using kerv_test_support::to_bytes;
using std::nullopt;

ChatQuickMessage message(std::string text, std::optional<std::string> sound = nullopt,
                         std::optional<ChatReceiver> receiver = nullopt) {
    return ChatQuickMessage{std::move(text), std::move(sound), receiver};
}

TEST(ChatQuickMessages, ParsesReceiverTextAndSound) {
    const std::pair<std::string, ChatQuickMessage> cases[] = {
        {"send to wing\\Break left\\RADIO1.5K",
         message("Break left", "RADIO1.5K", ChatReceiver::Wing)},
        {"  SEND TO WING \\Break left\\ RADIO1.5K ",
         message("Break left", "RADIO1.5K", ChatReceiver::Wing)},
        {"Send To Friendlies\\Rejoin", message("Rejoin", nullopt, ChatReceiver::Friendlies)},
        {"send to all\\x", message("x", nullopt, ChatReceiver::All)},
        {"send to enemies\\x", message("x", nullopt, ChatReceiver::Enemies)},
        {"send to target\\x", message("x", nullopt, ChatReceiver::Target)},
        {"send to wing\\", message("", nullopt, ChatReceiver::Wing)},
        // No backslash: the whole line, no receiver, no sound.
        {"send to wing", message("send to wing")},
        // Neither a receiver nor a sound: backslashes stay in the text.
        {"sendto wing\\a\\b\\not a sound", message("sendto wing\\a\\b\\not a sound")},
        {"Hello\\wave.11k", message("Hello", "WAVE.11K")},
        {"a\\b\\c.5K", message("a\\b", "C.5K")},
        // Sound names: at least one character before the dot, at most 12 bytes.
        {"x\\.5K", message("x\\.5K")},
        {"x\\A.5K", message("x", "A.5K")},
        {"x\\.11K", message("x\\.11K")},
        {"x\\A.11K", message("x", "A.11K")},
        {"x\\ABCDEFGHI.11K", message("x\\ABCDEFGHI.11K")},
        {"x\\ABCDEFGH.11K", message("x", "ABCDEFGH.11K")},
        {"x\\ABCDEFGHIJKL.11K", message("x\\ABCDEFGHIJKL.11K")},
        {"x\\A.22K", message("x\\A.22K")},
        // The text is not trimmed.
        {"send to all\\  padded  \\A.5K", message("  padded  ", "A.5K", ChatReceiver::All)},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(parse_chat_quick_message(line), expected) << line;
}

TEST(ChatQuickMessages, CharacterLimits) {
    // The text keeps 50 characters (not bytes).
    std::string long_text;
    for (int i = 0; i < 60; ++i)
        long_text += "\u00E9";
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "\u00E9";
    EXPECT_EQ(parse_chat_quick_message(long_text).text, fifty);

    // Only the first 159 characters of a line are read: a sound after them is lost.
    const std::string filler(150, 'x');
    EXPECT_EQ(parse_chat_quick_message(filler + "\\ABCDE.5K").sound, "ABCDE.5K"); // 159
    const auto cut = parse_chat_quick_message(filler + "\\ABCDEF.5K");            // 160
    EXPECT_EQ(cut.sound, nullopt);
    EXPECT_EQ(cut.text, std::string(50, 'x'));
    // A sound name of fewer than 12 characters is too long when it has more than 12 bytes.
    EXPECT_EQ(parse_chat_quick_message("x\\\u00E9\u00E9\u00E9\u00E9\u00E9.5K").sound, nullopt);
    EXPECT_EQ(parse_chat_quick_message("x\\\u00E9\u00E9\u00E9\u00E9.5K").sound,
              "\u00E9\u00E9\u00E9\u00E9.5K");
}

TEST(ChatQuickMessages, ReadsTheFile) {
    // Carriage returns, code page text, a blank line kept between messages.
    const auto file = to_bytes("send to wing\\Go\\GO.5K\r\nCaf\x82\r\n\r\nLast\r\n\r\n\n");
    const auto messages = read_chat_quick_messages(file);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], message("Go", "GO.5K", ChatReceiver::Wing));
    EXPECT_EQ(messages[1], message("Caf\u00E9"));
    EXPECT_EQ(messages[2], message(""));
    EXPECT_EQ(messages[3], message("Last"));

    // At most 12 lines are read.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "m" + std::to_string(i) + "\n";
    const auto twelve = read_chat_quick_messages(to_bytes(twenty));
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve[11].text, "m11");

    // Nothing after the end-of-file mark appears.
    const auto cut = read_chat_quick_messages(to_bytes("one\ntwo\x1Athree\nfour"));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].text, "two");

    // Only one carriage return is removed; a line without a feed is the last one.
    const auto doubled = read_chat_quick_messages(to_bytes("a\r\r\nb"));
    ASSERT_EQ(doubled.size(), 2u);
    EXPECT_EQ(doubled[0].text, "a\r");
    EXPECT_EQ(doubled[1].text, "b");

    EXPECT_TRUE(read_chat_quick_messages(to_bytes("")).empty());
    EXPECT_TRUE(read_chat_quick_messages(to_bytes("\r\n\n\x1A"
                                                  "text"))
                    .empty());
}

TEST(ChatQuickMessages, OnlyWhatTheMessagesNeedIsDecoded) {
    // 16 MiB of code page text with one feed near its start: 12 lines of at most 159
    // characters are read, without decoding the rest.
    std::vector<std::uint8_t> file(std::size_t{16} << 20, 0x9F);
    file[10] = '\n';
    std::vector<ChatQuickMessage> messages;
    const std::uint64_t pages = kerv_test_support::page_faults_during(
        [&] { messages = read_chat_quick_messages(file); });
    EXPECT_LT(pages, (std::uint64_t{4} << 20) / kerv_test_support::page_bytes());
    ASSERT_EQ(messages.size(), 2u);
    const auto decoded = [&](std::size_t from, std::size_t n) {
        return kerv_formats::codepage::decode_code_page_text(std::span(file).subspan(from, n));
    };
    EXPECT_EQ(messages[0].text, decoded(0, 10));
    EXPECT_EQ(messages[1].text, decoded(11, kMaxChatTextChars));

    // A sound ending on the 159th character is kept; one past it is cut.
    for (auto [before, kept] : {std::pair{kMaxChatLineChars - 5, true}, {kMaxChatLineChars - 4, false}}) {
        const auto read = read_chat_quick_messages(to_bytes(std::string(before, 'x') + "\\A.5K\r\n"));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].sound.has_value(), kept) << before;
    }
}

TEST(ChatQuickMessages, MalformedUtf8IsReadAsReplacementCharacters) {
    EXPECT_EQ(parse_chat_quick_message("a\xFF"
                                       "b\xC3")
                  .text,
              "a\uFFFDb\uFFFD");
}

} // namespace
