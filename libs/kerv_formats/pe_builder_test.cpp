// The image builder of the test support library: readers of dialogs, menus, fonts and the
// executable's tables are tested on its images, so its layout is checked field by field here.
#include "kerv_formats/resource.hpp"
#include "kerv_test_support/pe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kerv_formats::Resource;
using kerv_formats::resource::read_u16_le_at;
using kerv_formats::resource::read_u32_le_at;
using kerv_test_support::PeBuilder;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t u32(const Bytes& b, std::uint64_t at) {
    return read_u32_le_at(b, at).value();
}
std::uint16_t u16(const Bytes& b, std::uint64_t at) {
    return read_u16_le_at(b, at).value();
}

std::string text_at(const Bytes& b, std::size_t at) {
    std::string s;
    while (at < b.size() && b[at] != 0)
        s.push_back(static_cast<char>(b[at++]));
    return s;
}

TEST(PeBuilder, HeadersSectionsImportsAndRelocations) {
    PeBuilder pe;
    pe.header_offset(0x80).image_base(0x400000).import_section(0x3000);
    pe.add_code_section(Bytes(10, 0xC3), 0x1000);
    pe.add_section("DATA", Bytes(4, 7), 0x2000, 0x100);
    pe.add_import("gfx.dll", "_DrawText").add_import("gfx.dll", "_DrawDial");
    pe.add_import_ordinal("sys.dll", 9);
    pe.add_relocation(0x1004).add_relocation(0x1008).add_relocation(0x1010).add_relocation(0x2000);
    const Bytes image = pe.build();
    const auto layout = pe.layout();

    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(u32(image, 60), 0x80u);
    EXPECT_EQ(u32(image, 0x80), 0x00004550u); // "PE\0\0"
    EXPECT_EQ(u16(image, 0x84), 0x014C);
    EXPECT_EQ(u16(image, 0x86), 4); // CODE, DATA, imports, relocations
    EXPECT_EQ(u16(image, 0x80 + 20), 224);
    EXPECT_EQ(u16(image, 0x80 + 24), 0x10B);
    EXPECT_EQ(u32(image, 0x80 + 52), 0x400000u);

    // Section headers: name, sizes, addresses, raw data position, characteristics.
    const std::size_t table = layout.section_table_offset;
    EXPECT_EQ(table, 0x80u + 24 + 224);
    EXPECT_EQ(text_at(image, table), "CODE");
    EXPECT_EQ(u32(image, table + 36) & 0x20000000u, 0x20000000u);
    EXPECT_EQ(text_at(image, table + 40), "DATA");
    EXPECT_EQ(u32(image, table + 40 + 8), 0x100u);
    EXPECT_EQ(u32(image, table + 40 + 12), 0x2000u);
    EXPECT_EQ(u32(image, table + 40 + 16), 4u);
    EXPECT_EQ(u32(image, table + 40 + 20), layout.raw_offsets[1]);
    EXPECT_EQ(u32(image, table + 40 + 36) & 0x20000000u, 0u);
    EXPECT_EQ(image[layout.raw_offsets[1]], 7);
    EXPECT_EQ(text_at(image, table + 80), ".idata");
    EXPECT_EQ(text_at(image, table + 120), ".reloc");

    // Import directory entry and descriptors (RVAs); slots hold the hint/name RVAs.
    EXPECT_EQ(u32(image, 0x80 + 128), 0x3000u);
    EXPECT_EQ(u32(image, 0x80 + 132), 60u);
    const std::size_t idata = layout.raw_offsets[2];
    const auto at_rva = [&](std::uint32_t rva) { return idata + (rva - 0x3000); };
    const std::uint32_t lookup = u32(image, idata), slots = u32(image, idata + 16);
    EXPECT_EQ(text_at(image, at_rva(u32(image, idata + 12))), "gfx.dll");
    EXPECT_EQ(pe.import_slot_address("gfx.dll", "_DrawDial"), 0x400000u + slots + 4);
    EXPECT_EQ(text_at(image, at_rva(u32(image, at_rva(lookup + 4))) + 2), "_DrawDial");
    EXPECT_EQ(u32(image, at_rva(slots + 4)), u32(image, at_rva(lookup + 4)));
    EXPECT_EQ(u32(image, at_rva(slots + 8)), 0u);
    EXPECT_EQ(text_at(image, at_rva(u32(image, idata + 20 + 12))), "sys.dll");
    EXPECT_EQ(u32(image, at_rva(u32(image, idata + 20 + 16))), 0x80000009u);
    EXPECT_EQ(pe.import_slot_address("sys.dll", "#9"), 0x400000u + u32(image, idata + 36));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(image[idata + 40 + i], 0);
    EXPECT_THROW((void)pe.import_slot_address("gfx.dll", "_Missing"), std::logic_error);

    // Relocation directory and blocks: the odd block is padded with a type-0 entry.
    const std::uint32_t reloc_rva = pe.relocation_section_rva();
    EXPECT_EQ(u32(image, 0x80 + 160), reloc_rva);
    EXPECT_EQ(u32(image, 0x80 + 164), 16u + 12u);
    const std::size_t reloc = layout.raw_offsets[3];
    EXPECT_EQ(u32(image, reloc), 0x1000u);
    EXPECT_EQ(u32(image, reloc + 4), 16u);
    EXPECT_EQ(u16(image, reloc + 8), 0x3004);
    EXPECT_EQ(u16(image, reloc + 12), 0x3010);
    EXPECT_EQ(u16(image, reloc + 14), 0);
    EXPECT_EQ(u32(image, reloc + 16), 0x2000u);
    EXPECT_EQ(u32(image, reloc + 20), 12u);
    EXPECT_EQ(u16(image, reloc + 24), 0x3000);
}

} // namespace
