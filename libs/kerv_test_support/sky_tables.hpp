#pragma once
// Extends the retail executable images of retail_image.hpp with the lens-flare table and the
// cloud layout at the addresses a reviewed build's record gives. Two sections are added to the
// image of RetailImageBuilder: an executable one around the cloud repeat call (a 4 KiB page of
// 0xCC with the call in place) and a data section holding the cloud layout table, the lens-flare
// table and the cloud shape name. By default both tables read back as flare() and clouds(); each
// part can be replaced with raw bytes to make the readers fail.

#include "kerv_formats/ui/fingerprint.hpp"
#include "kerv_formats/weather/clouds.hpp"
#include "kerv_formats/weather/flare.hpp"
#include "kerv_test_support/pe.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kerv_test_support {

// One 12-byte row of the lens-flare table.
std::vector<std::uint8_t> flare_row(std::int32_t position, std::uint32_t size, std::uint32_t style);

// One 26-byte row of the cloud layout table; without a name address the row names the image's
// cloud shape name.
struct CloudRow {
    std::uint32_t kind = 1;
    std::optional<std::uint32_t> name_address;
    std::uint32_t word_8 = 0;
    std::int32_t x = 0;
    std::uint32_t word_16 = 0;
    std::int32_t z = 0;
    std::int16_t extra = 0;
};

// The seven bytes "push count; push size".
std::array<std::uint8_t, 7> cloud_repeat_call(std::uint8_t count, std::int32_t size);

class SkyTablesBuilder {
public:
    explicit SkyTablesBuilder(const kerv_formats::ui::fingerprint::ReviewedBuild& build);

    // A table written row by row, then an end row.
    SkyTablesBuilder& flare(kerv_formats::weather::flare::FlareTable table);
    // The bytes at the table address, as given (no end row is added).
    SkyTablesBuilder& flare_bytes(std::vector<std::uint8_t> bytes);

    // The repeat call and the placements as rows naming the cloud shape, then an end row.
    SkyTablesBuilder& clouds(kerv_formats::weather::clouds::CloudLayout layout);
    SkyTablesBuilder& cloud_call(std::array<std::uint8_t, 7> bytes);
    // Rows written as given, followed by an end row unless `end_row` is false.
    SkyTablesBuilder& cloud_rows(const std::vector<CloudRow>& rows, bool end_row = true);
    // The bytes stored at the cloud shape name's address (by default "cloud1.SH" and a zero).
    SkyTablesBuilder& cloud_name(std::vector<std::uint8_t> bytes);
    std::uint32_t cloud_name_address() const;

    const kerv_formats::weather::flare::FlareTable& flare() const { return flare_; }
    const kerv_formats::weather::clouds::CloudLayout& clouds() const { return clouds_; }

    PeBuilder pe() const;
    std::vector<std::uint8_t> build() const;

private:
    kerv_formats::ui::fingerprint::ReviewedBuild build_;
    kerv_formats::weather::flare::FlareTable flare_;
    kerv_formats::weather::clouds::CloudLayout clouds_;
    std::vector<std::uint8_t> flare_bytes_;
    std::array<std::uint8_t, 7> call_{};
    std::vector<std::uint8_t> cloud_bytes_;
    std::vector<std::uint8_t> name_bytes_;
};

} // namespace kerv_test_support
