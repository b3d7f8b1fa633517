#include "kerv_formats/module_tables.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/mission_text.hpp"

#include <algorithm>
#include <limits>

namespace kerv_formats::module_tables {

FormatResult<std::vector<LightRemapTable>> read_light_remap_tables(Resource code,
                                                                   std::uint64_t code_base,
                                                                   std::uint64_t table_offset,
                                                                   std::uint32_t count) {
    constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
    std::vector<LightRemapTable> tables;
    // Every pointer takes four bytes of CODE, so a count beyond that fails before it fills.
    tables.reserve(std::min<std::uint64_t>(count, code.size() / 4 + 1));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (table_offset > kU64Max - 4 * i)
            return resource::invalid_data("offset overflow");
        const std::uint64_t entry = table_offset + 4 * i;
        if (entry > code.size() || code.size() - entry < 4)
            return resource::invalid_data("resource truncated");
        KERV_TRY(const std::uint32_t address, resource::read_u32_le_at(code, entry));
        if (address < code_base)
            return resource::invalid_data("light remap before CODE");
        const std::uint64_t offset = address - code_base;
        if (offset > code.size() || code.size() - offset < kLightRemapBytes)
            return resource::invalid_data("resource truncated");
        LightRemapTable& table = tables.emplace_back();
        std::copy_n(code.begin() + static_cast<std::ptrdiff_t>(offset), kLightRemapBytes,
                    table.begin());
    }
    return tables;
}

std::vector<std::string> expand_numbered_names(std::string_view prefix, std::uint32_t first,
                                               std::uint32_t last, std::string_view suffix) {
    std::vector<std::string> names;
    // A wide counter, so a range that ends at the largest u32 still stops.
    for (std::uint64_t n = first; n <= last; ++n) {
        std::string name(prefix);
        name += std::to_string(n);
        name += suffix;
        names.push_back(std::move(name));
    }
    return names;
}

FormatResult<std::vector<std::int32_t>> parse_integer_list(std::string_view text,
                                                           std::string_view label) {
    std::vector<std::int32_t> values;
    for (const std::string_view word : mission_text::split_white_space(text)) {
        KERV_TRY(const std::int32_t value, mission_text::parse_retail_integer(word, label));
        values.push_back(value);
    }
    return values;
}

} // namespace kerv_formats::module_tables
