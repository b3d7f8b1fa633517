#include "kerv_test_support/sky_tables.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/retail_image.hpp"

#include <algorithm>
#include <stdexcept>

namespace kerv_test_support {

namespace {

using kerv_formats::weather::clouds::CloudLayout;
using kerv_formats::weather::flare::FlareTable;

constexpr std::uint32_t kImageBase = 0x400000;
constexpr std::uint32_t kPage = 0x1000;
// The shape name sits this far after the lens-flare table, past the longest tables.
constexpr std::uint32_t kNameAfterFlare = 0x200;

std::uint32_t page_of(std::uint64_t address) {
    return static_cast<std::uint32_t>(address & ~std::uint64_t{kPage - 1});
}

void put_bytes(std::vector<std::uint8_t>& out, std::size_t offset,
               std::span<const std::uint8_t> bytes) {
    if (out.size() < offset + bytes.size())
        out.resize(offset + bytes.size());
    std::ranges::copy(bytes, out.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

std::vector<std::uint8_t> flare_row(std::int32_t position, std::uint32_t size,
                                    std::uint32_t style) {
    return ByteBuilder().u32(static_cast<std::uint32_t>(position)).u32(size).u32(style).take();
}

std::array<std::uint8_t, 7> cloud_repeat_call(std::uint8_t count, std::int32_t size) {
    const auto s = static_cast<std::uint32_t>(size);
    return {0x6A,
            count,
            0x68,
            static_cast<std::uint8_t>(s),
            static_cast<std::uint8_t>(s >> 8),
            static_cast<std::uint8_t>(s >> 16),
            static_cast<std::uint8_t>(s >> 24)};
}

SkyTablesBuilder::SkyTablesBuilder(const kerv_formats::ui::fingerprint::ReviewedBuild& build)
    : build_(build) {
    flare({{-512, 40, 265}, {0, 256, 266}, {1024, 1, 265}});
    CloudLayout layout;
    layout.repeat_size = 0x40000;
    layout.repeat_count = 2;
    layout.placements = {{0x1000, 0x3FFFF, -3, 1}, {0, 0, 7, 3}, {0x20000, 0x100, 0, 2}};
    clouds(std::move(layout));
    cloud_name({'c', 'l', 'o', 'u', 'd', '1', '.', 'S', 'H', 0});
}

SkyTablesBuilder& SkyTablesBuilder::flare(FlareTable table) {
    flare_ = std::move(table);
    flare_bytes_.clear();
    for (const auto& circle : flare_) {
        const auto row = flare_row(circle.position, circle.size, circle.style);
        flare_bytes_.insert(flare_bytes_.end(), row.begin(), row.end());
    }
    const auto end = flare_row(0, 0, 0);
    flare_bytes_.insert(flare_bytes_.end(), end.begin(), end.end());
    return *this;
}

SkyTablesBuilder& SkyTablesBuilder::flare_bytes(std::vector<std::uint8_t> bytes) {
    flare_bytes_ = std::move(bytes);
    return *this;
}

SkyTablesBuilder& SkyTablesBuilder::clouds(CloudLayout layout) {
    clouds_ = std::move(layout);
    call_ = cloud_repeat_call(clouds_.repeat_count, clouds_.repeat_size);
    std::vector<CloudRow> rows;
    for (const auto& p : clouds_.placements)
        rows.push_back(CloudRow{p.kind, std::nullopt, 0, p.x, 0, p.z, p.extra});
    return cloud_rows(rows);
}

SkyTablesBuilder& SkyTablesBuilder::cloud_call(std::array<std::uint8_t, 7> bytes) {
    call_ = bytes;
    return *this;
}

SkyTablesBuilder& SkyTablesBuilder::cloud_rows(const std::vector<CloudRow>& rows, bool end_row) {
    ByteBuilder b;
    for (const CloudRow& row : rows) {
        b.u32(row.kind).u32(row.name_address.value_or(cloud_name_address())).u32(row.word_8);
        b.u32(static_cast<std::uint32_t>(row.x)).u32(row.word_16);
        b.u32(static_cast<std::uint32_t>(row.z)).u16(static_cast<std::uint16_t>(row.extra));
    }
    if (end_row)
        b.zeros(26);
    cloud_bytes_ = b.take();
    return *this;
}

SkyTablesBuilder& SkyTablesBuilder::cloud_name(std::vector<std::uint8_t> bytes) {
    name_bytes_ = std::move(bytes);
    return *this;
}

std::uint32_t SkyTablesBuilder::cloud_name_address() const {
    return static_cast<std::uint32_t>(build_.flare_address + kNameAfterFlare);
}

PeBuilder SkyTablesBuilder::pe() const {
    PeBuilder pe = RetailImageBuilder(build_).pe();

    const std::uint32_t call_page = page_of(build_.cloud_addresses[0]);
    std::vector<std::uint8_t> code(kPage, 0xCC);
    put_bytes(code, static_cast<std::size_t>(build_.cloud_addresses[0] - call_page), call_);
    code.resize(kPage);

    const std::uint32_t data_page =
        page_of(std::min(build_.cloud_addresses[1], build_.flare_address));
    for (std::size_t i = 0; i < 3; ++i) {
        const PeSection& section = pe.section(i);
        if (section.virtual_address + kImageBase + section.virtual_size > data_page)
            throw std::logic_error("retail image sections reach the sky tables");
    }
    std::vector<std::uint8_t> data;
    // The cloud rows go in last: the longest layouts run into the lens-flare table.
    put_bytes(data, static_cast<std::size_t>(build_.flare_address - data_page), flare_bytes_);
    put_bytes(data, static_cast<std::size_t>(cloud_name_address() - data_page), name_bytes_);
    put_bytes(data, static_cast<std::size_t>(build_.cloud_addresses[1] - data_page), cloud_bytes_);

    pe.add_section(".cloud", code, call_page - kImageBase, kPage, kPeCodeSection);
    pe.add_section(".sky", data, data_page - kImageBase, static_cast<std::uint32_t>(data.size()),
                   kPeDataSection);
    return pe;
}

std::vector<std::uint8_t> SkyTablesBuilder::build() const {
    return pe().build();
}

} // namespace kerv_test_support
