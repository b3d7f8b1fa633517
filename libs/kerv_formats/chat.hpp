#pragma once
// Chat quick messages: the retail text file of one-key multiplayer messages. Each line is a
// message text, optionally addressed to a group of receivers ("send to wing\...") and
// optionally followed by a retail speech sound ("...\RADIO1.5K"). Reading never fails:
// malformed lines become plain messages.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::chat {

inline constexpr std::size_t kMaxChatQuickMessages = 12;
inline constexpr std::size_t kMaxChatLineChars = 159;
inline constexpr std::size_t kMaxChatTextChars = 50;
inline constexpr std::size_t kMaxChatSoundBytes = 12;

enum class ChatReceiver : std::uint8_t { All, Friendlies, Enemies, Wing, Target };

struct ChatQuickMessage {
    // At most 50 characters, UTF-8.
    std::string text;
    // An upper-cased retail sound name ending in ".5K" or ".11K".
    std::optional<std::string> sound;
    std::optional<ChatReceiver> receiver;

    bool operator==(const ChatQuickMessage&) const = default;
};

// The messages of the file's first 12 lines (code page bytes; a 0x1A byte ends the file),
// without empty messages at the end.
std::vector<ChatQuickMessage> read_chat_quick_messages(std::span<const std::uint8_t> bytes);

// One line of text (UTF-8; malformed bytes are read as U+FFFD).
ChatQuickMessage parse_chat_quick_message(std::string_view line);

} // namespace kerv_formats::chat
