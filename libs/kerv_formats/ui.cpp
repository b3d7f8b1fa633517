#include "kerv_formats/ui.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>

namespace kerv_formats::ui {

namespace {

using resource::invalid_data;
using resource::read_u32_le_at;

constexpr std::uint64_t kRowBytes = 24;
constexpr std::uint64_t kMarkerOffset = 18;
constexpr std::uint8_t kLabelAt19 = 0x1E;
constexpr std::uint8_t kDetailSeparator = 0x01;
constexpr std::uint8_t kArrow = 0x1D;
constexpr std::uint8_t kDelete = 0x7F;

bool is_label_byte(std::uint8_t b) {
    return b == kDetailSeparator || b == kArrow || (b >= 0x20 && b <= 0x7F);
}

// The label bytes at `start`, up to their terminating zero.
FormatResult<Resource> scan_label(Resource code, std::uint64_t start) {
    for (std::uint64_t i = 0;; ++i) {
        if (start >= code.size() || i >= code.size() - start)
            return invalid_data("unterminated menu label");
        const std::uint8_t b = code[start + i];
        if (b == 0)
            return code.subspan(start, i);
        if (i == kMaxMenuLabel)
            return invalid_data("unterminated menu label");
        if (!is_label_byte(b))
            return invalid_data("unsupported menu text");
    }
}

std::string caption_text(Resource caption) {
    std::string text;
    for (std::uint8_t b : caption) {
        if (b == kArrow)
            text += "->";
        else
            text.push_back(static_cast<char>(b));
    }
    return text;
}

std::string detail_text(Resource detail) {
    std::string text;
    for (std::uint8_t b : detail) {
        if (b != kDelete)
            text.push_back(static_cast<char>(b));
    }
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

FormatResult<std::vector<MenuRow>> read_menu(Resource code, std::uint64_t base,
                                             std::uint64_t offset, std::uint32_t depth,
                                             std::set<std::uint64_t>& visited) {
    if (depth > kMaxMenuDepth)
        return invalid_data("menu nesting limit");
    std::vector<MenuRow> rows;
    for (;;) {
        if (visited.size() >= kMaxMenuRows || visited.contains(offset))
            return invalid_data("cyclic/oversize menu");
        visited.insert(offset);
        if (offset > code.size() || code.size() - offset < kRowBytes)
            return invalid_data("resource truncated");

        KERV_TRY(std::uint32_t sibling, read_u32_le_at(code, offset));
        KERV_TRY(std::uint32_t submenu, read_u32_le_at(code, offset + 4));
        std::uint64_t label_start = offset + kRowBytes;
        if (depth > 0) {
            const std::uint8_t marker = code[offset + kMarkerOffset];
            if (marker == kLabelAt19)
                label_start = offset + 19;
            else if (marker != 0)
                return invalid_data("unreviewed menu row");
        }
        KERV_TRY(Resource label, scan_label(code, label_start));
        const auto split = std::find(label.begin(), label.end(), kDetailSeparator);
        const auto caption_size = static_cast<std::size_t>(split - label.begin());
        const Resource caption = label.first(caption_size);
        const Resource detail = split == label.end() ? Resource() : label.subspan(caption_size + 1);

        std::vector<MenuRow> children;
        if (submenu != 0) {
            if (submenu < base)
                return invalid_data("menu child RVA");
            KERV_TRY(std::vector<MenuRow> read,
                     read_menu(code, base, submenu - base, depth + 1, visited));
            children = std::move(read);
        }
        if (!caption.empty()) {
            rows.push_back(
                MenuRow{caption_text(caption), detail_text(detail), std::move(children)});
        } else {
            // A row without a caption only groups its submenu into this list.
            std::move(children.begin(), children.end(), std::back_inserter(rows));
        }

        if (sibling == 0)
            return rows;
        if (sibling < base)
            return invalid_data("menu sibling RVA");
        offset = sibling - base;
    }
}

FormatResult<std::vector<MenuRow>> load_menu(Resource resource) {
    KERV_TRY(module::CodeSection section, module::read_data_module(resource));
    std::set<std::uint64_t> visited;
    return read_menu(section.bytes, section.base, 0, 0, visited);
}

} // namespace kerv_formats::ui
