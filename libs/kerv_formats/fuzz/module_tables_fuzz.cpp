// The light-remap table read and the integer list parser on arbitrary bytes. The first eight
// bytes give the CODE base, the pointer table offset and the table count; the rest is CODE,
// and also the text of an integer list.
#include "kerv_formats/module_tables.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    namespace mt = kerv_formats::module_tables;
    const std::uint64_t base = std::uint64_t{data[0]} << 16 | std::uint64_t{data[1]} << 8;
    const std::uint64_t offset = std::uint64_t{data[2]} << 8 | data[3];
    const std::uint32_t count = std::uint32_t{data[4]} << 8 | data[5];
    const kerv_formats::Resource code(data + 8, size - 8);
    const auto tables = mt::read_light_remap_tables(code, base, offset, count);
    if (tables && tables->size() != count)
        __builtin_trap();

    const std::string_view text(reinterpret_cast<const char*>(code.data()), code.size());
    const auto values = mt::parse_integer_list(text, "fuzz");
    if (values && values->size() > text.size())
        __builtin_trap();
    return 0;
}
