#include "kerv_test_support/theaters.hpp"

#include "kerv_test_support/bytes.hpp"

namespace kerv_test_support {

Bit2Fixture bit2_fixture(std::uint32_t scale, std::uint32_t coarse_width,
                         std::uint32_t coarse_height) {
    Bit2Fixture fixture;
    fixture.scale = scale;
    fixture.coarse_width = coarse_width;
    fixture.coarse_height = coarse_height;
    const std::size_t fine_count =
        std::size_t{scale} * coarse_width * std::size_t{scale} * coarse_height;
    fixture.fine_cells.resize(fine_count);
    for (std::size_t i = 0; i < fine_count; ++i)
        fixture.fine_cells[i] =
            Bit2Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                     static_cast<std::uint8_t>(i >> 16)};
    const std::size_t coarse_count = std::size_t{coarse_width} * coarse_height;
    fixture.coarse_cells.resize(coarse_count);
    for (std::size_t i = 0; i < coarse_count; ++i)
        fixture.coarse_cells[i] =
            Bit2Cell{static_cast<std::uint8_t>(i), 200, static_cast<std::uint8_t>(i >> 8)};
    return fixture;
}

std::vector<std::uint8_t> build_bit2(const Bit2Fixture& fixture) {
    const std::uint32_t fine_width =
        fixture.fine_width.value_or(fixture.scale * fixture.coarse_width);
    const std::uint32_t fine_height =
        fixture.fine_height.value_or(fixture.scale * fixture.coarse_height);
    const auto fine_bytes = static_cast<std::uint32_t>(3 * fixture.fine_cells.size());

    ByteBuilder b;
    b.text(fixture.magic);
    b.fixed_text(fixture.name, 80);
    b.fixed_text(fixture.map_name, 16);
    b.zeros(21);
    b.u32(fixture.scale);
    b.u32(fixture.coarse_width);
    b.u32(fixture.coarse_height);
    b.u32(fixture.coarse_offset.value_or(149 + fine_bytes));
    b.u32(fine_width);
    b.u32(fine_height);
    b.u32(fixture.fine_offset.value_or(149));
    for (const Bit2Cell& cell : fixture.fine_cells)
        b.u8(cell.color).u8(cell.terrain_class).u8(cell.elevation);
    for (const Bit2Cell& cell : fixture.coarse_cells)
        b.u8(cell.color).u8(cell.terrain_class).u8(cell.elevation);
    b.bytes(fixture.trailing);
    return b.take();
}

TextBuilder& TextBuilder::line(std::string_view text) {
    lines_.emplace_back(text);
    return *this;
}

TextBuilder&
TextBuilder::obj(std::initializer_list<std::pair<std::string_view, std::string_view>> fields,
                 std::string_view indent) {
    line("obj");
    for (const auto& [key, value] : fields)
        lines_.push_back(std::string(indent) + std::string(key) + " " + std::string(value));
    return line(".");
}

TextBuilder& TextBuilder::section(unsigned number) {
    return line(".section " + std::to_string(number));
}

TextBuilder& TextBuilder::crlf(bool on) {
    crlf_ = on;
    return *this;
}

TextBuilder& TextBuilder::final_newline(bool on) {
    final_newline_ = on;
    return *this;
}

std::string TextBuilder::text() const {
    const std::string_view end = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        if (i + 1 < lines_.size() || final_newline_)
            out += end;
    }
    return out;
}

std::vector<std::uint8_t> TextBuilder::bytes() const {
    const std::string t = text();
    return std::vector<std::uint8_t>(t.begin(), t.end());
}

TextBuilder text_format() {
    TextBuilder builder;
    builder.line("textFormat");
    return builder;
}

} // namespace kerv_test_support
