// Menu reading on arbitrary bytes: as a whole module, and as CODE bytes read directly.
#include "kerv_formats/ui.hpp"

#include <cstddef>
#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kerv_formats::Resource bytes(data, size);
    (void)kerv_formats::ui::load_menu(bytes);
    std::set<std::uint64_t> visited;
    (void)kerv_formats::ui::read_menu(bytes, 0x401000, 0, 0, visited);
    if (visited.size() > kerv_formats::ui::kMaxMenuRows)
        __builtin_trap();
    return 0;
}
