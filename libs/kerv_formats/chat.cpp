#include "kerv_formats/chat.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_formats/codepage.hpp"

#include <algorithm>
#include <utility>

namespace kerv_formats::chat {

namespace {

using codepage::append_utf8;

// Decodes UTF-8 into characters; each byte that does not start a well-formed sequence becomes
// U+FFFD.
std::u32string to_chars(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto decoded = codepage::decode_utf8_char(text.substr(i));
        out.push_back(decoded ? decoded->value : U'\uFFFD');
        i += decoded ? decoded->length : 1;
    }
    return out;
}

std::string to_utf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars)
        append_utf8(out, c);
    return out;
}

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && kerv_codec::text::is_unicode_white_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && kerv_codec::text::is_unicode_white_space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<ChatReceiver> receiver_of(std::u32string_view prefix) {
    static constexpr std::pair<std::u32string_view, ChatReceiver> kPrefixes[] = {
        {U"send to all", ChatReceiver::All},
        {U"send to friendlies", ChatReceiver::Friendlies},
        {U"send to enemies", ChatReceiver::Enemies},
        {U"send to wing", ChatReceiver::Wing},
        {U"send to target", ChatReceiver::Target},
    };
    const std::u32string_view word = trim(prefix);
    for (const auto& [name, receiver] : kPrefixes) {
        if (kerv_codec::text::ascii_equal_ignoring_case(word, name))
            return receiver;
    }
    return std::nullopt;
}

// The upper-cased sound name of a token, when it is one: 1 to 12 bytes ending in ".5K" (at
// least 4 characters) or ".11K" (at least 5).
std::optional<std::string> sound_of(std::u32string_view token) {
    std::u32string upper(token);
    for (char32_t& c : upper)
        c = kerv_codec::text::ascii_upper(c);
    const std::string name = to_utf8(upper);
    if (name.empty() || name.size() > kMaxChatSoundBytes)
        return std::nullopt;
    const std::u32string_view u = upper;
    if ((u.ends_with(U".5K") && u.size() >= 4) || (u.ends_with(U".11K") && u.size() >= 5))
        return name;
    return std::nullopt;
}

} // namespace

ChatQuickMessage parse_chat_quick_message(std::string_view line) {
    const std::u32string chars = to_chars(line);
    std::u32string_view rest = std::u32string_view(chars).substr(0, kMaxChatLineChars);

    ChatQuickMessage message;
    if (const auto first = rest.find(U'\\'); first != std::u32string_view::npos) {
        message.receiver = receiver_of(rest.substr(0, first));
        if (message.receiver)
            rest.remove_prefix(first + 1);
    }
    std::u32string_view text = rest;
    if (const auto last = rest.rfind(U'\\'); last != std::u32string_view::npos) {
        message.sound = sound_of(trim(rest.substr(last + 1)));
        if (message.sound)
            text = rest.substr(0, last);
    }
    message.text = to_utf8(text.substr(0, kMaxChatTextChars));
    return message;
}

std::vector<ChatQuickMessage> read_chat_quick_messages(std::span<const std::uint8_t> bytes) {
    // The code page gives one character per byte and keeps line feeds and carriage returns, so
    // lines are split on the bytes and only the first kMaxChatLineChars bytes of each of the
    // first kMaxChatQuickMessages lines are decoded: the cost does not grow with a long file.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
    std::span<const std::uint8_t> rest = bytes.first(static_cast<std::size_t>(end - bytes.begin()));

    std::vector<ChatQuickMessage> messages;
    while (messages.size() < kMaxChatQuickMessages) {
        const auto feed = std::find(rest.begin(), rest.end(), std::uint8_t{'\n'});
        std::span<const std::uint8_t> line =
            rest.first(static_cast<std::size_t>(feed - rest.begin()));
        if (!line.empty() && line.back() == '\r')
            line = line.first(line.size() - 1);
        line = line.first(std::min(line.size(), kMaxChatLineChars));
        messages.push_back(parse_chat_quick_message(codepage::decode_code_page_text(line)));
        if (feed == rest.end())
            break;
        rest = rest.subspan(static_cast<std::size_t>(feed - rest.begin()) + 1);
    }
    while (!messages.empty() && messages.back().text.empty())
        messages.pop_back();
    return messages;
}

} // namespace kerv_formats::chat
