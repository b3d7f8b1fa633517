#pragma once
// Builds retail theater and mission fixtures for tests: BIT2 theater files with their header
// filled in from the grid sizes (any field can be overridden to make a damaged file), and
// retail texts ("textFormat" layouts and metadata, numbered mission texts) line by line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_test_support {

struct Bit2Cell {
    std::uint8_t color = 0;
    std::uint8_t terrain_class = 0;
    std::uint8_t elevation = 0;
};

struct Bit2Fixture {
    std::string magic = "BIT2";
    // Raw code-page bytes of the two text fields, padded with zero bytes (or cut) to 80 and
    // 16 bytes.
    std::string name = "Test Theater";
    std::string map_name = "TEST.MM";
    std::uint32_t scale = 1;
    std::uint32_t coarse_width = 1;
    std::uint32_t coarse_height = 1;
    // Written as they are; `bit2_fixture` fills them to the sizes above.
    std::vector<Bit2Cell> fine_cells;
    std::vector<Bit2Cell> coarse_cells;
    // Header values written instead of those that follow from the sizes.
    std::optional<std::uint32_t> fine_width;
    std::optional<std::uint32_t> fine_height;
    std::optional<std::uint32_t> fine_offset;
    std::optional<std::uint32_t> coarse_offset;
    // Bytes appended after the coarse grid.
    std::vector<std::uint8_t> trailing;
};

// A consistent fixture whose fine cell i is (i, i >> 8, i >> 16) and whose coarse cell i is
// (i, 200, i >> 8), all modulo 256.
Bit2Fixture bit2_fixture(std::uint32_t scale, std::uint32_t coarse_width,
                         std::uint32_t coarse_height);

std::vector<std::uint8_t> build_bit2(const Bit2Fixture& fixture);

// Lines of retail text, joined by line feeds (or CR LF) into code-page bytes. Line text is
// taken byte for byte, so "\x82" is the code-page byte 0x82.
class TextBuilder {
public:
    TextBuilder& line(std::string_view text);
    // An object record: "obj", one "<indent><key> <value>" line per field, then ".".
    TextBuilder& obj(std::initializer_list<std::pair<std::string_view, std::string_view>> fields,
                     std::string_view indent = "  ");
    // A mission text section header, ".section <number>".
    TextBuilder& section(unsigned number);
    TextBuilder& crlf(bool on = true);
    // Whether the last line ends with a line end too (the default).
    TextBuilder& final_newline(bool on);

    std::vector<std::uint8_t> bytes() const;
    std::string text() const;

private:
    std::vector<std::string> lines_;
    bool crlf_ = false;
    bool final_newline_ = true;
};

// A text that begins with the "textFormat" header line.
TextBuilder text_format();

} // namespace kerv_test_support
