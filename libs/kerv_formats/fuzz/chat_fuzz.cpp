// Chat quick message reading on arbitrary bytes, and the code-page upper-casing of its texts.
#include "kerv_formats/chat.hpp"
#include "kerv_formats/codepage.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto messages = kerv_formats::chat::read_chat_quick_messages({data, size});
    if (messages.size() > kerv_formats::chat::kMaxChatQuickMessages)
        __builtin_trap();
    for (const auto& message : messages)
        (void)kerv_formats::codepage::code_page_upper_case(message.text);
    // The raw bytes as (possibly malformed) UTF-8.
    (void)kerv_formats::chat::parse_chat_quick_message({reinterpret_cast<const char*>(data), size});
    (void)kerv_formats::codepage::code_page_upper_case({reinterpret_cast<const char*>(data), size});
    return 0;
}
