#include "kerv_formats/theater.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/codepage.hpp"

#include <algorithm>

namespace kerv_formats::theater {

namespace {

constexpr std::string_view kApa[] = {"APA"};
constexpr std::string_view kBal[] = {"BAL"};
constexpr std::string_view kCub[] = {"CUB"};
constexpr std::string_view kEgy[] = {"EGY"};
constexpr std::string_view kFra[] = {"FRA"};
constexpr std::string_view kGre[] = {"GRE"};
constexpr std::string_view kIra[] = {"IRA"};
constexpr std::string_view kKurile[] = {"KURILE", "KURIL"};
constexpr std::string_view kLfa[] = {"LFA"};
constexpr std::string_view kNsk[] = {"NSK"};
constexpr std::string_view kPgu[] = {"PGU"};
constexpr std::string_view kSpa[] = {"SPA"};
constexpr std::string_view kTviet[] = {"TVIET", "VIET", "TVI"};
constexpr std::string_view kUkr[] = {"UKR"};
constexpr std::string_view kVla[] = {"VLA"};
constexpr std::string_view kWta[] = {"WTA"};

// The characters a variant stem may carry after the code ("~UKR2"), per theater; an empty
// set means the code must end the stem.
std::string_view variant_characters(std::string_view code) {
    if (code == "KURILE" || code == "TVIET")
        return "";
    if (code == "UKR" || code == "VLA")
        return "12345678F";
    if (code == "BAL")
        return "01234567F";
    if (code == "EGY")
        return "123456789F";
    if (code == "FRA")
        return "0123456789F";
    return "F";
}

std::string_view strip_suffixes(std::string_view name, std::string_view suffix) {
    while (name.ends_with(suffix))
        name.remove_suffix(suffix.size());
    return name;
}

bool is_map_name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '$' ||
           c == '~';
}

template <class Map> FormatResult<std::vector<Theater>> list_theaters_in(const Map& resources) {
    std::vector<Theater> theaters;
    for (const TheaterRow& row : theater_table) {
        const auto found = resources.find(std::string(row.code) + ".T2");
        if (found == resources.end())
            continue;
        KERV_TRY(TerrainGrid grid, read_bit2_terrain(Resource(found->second)));
        theaters.push_back(Theater{std::string(row.code), std::move(grid.name)});
    }
    const std::size_t file_count = theaters.size();
    for (const auto& [key, bytes] : resources) {
        const std::string_view name = key;
        if (!name.starts_with('~') || !name.ends_with(".MM") || name.size() < 4)
            continue;
        const auto code = theater_code_of(name);
        if (!code)
            continue;
        const auto base = std::find_if(theaters.begin(), theaters.begin() + file_count,
                                       [&](const Theater& t) { return t.stem == *code; });
        if (base == theaters.begin() + file_count)
            continue;
        const std::string_view stem = name.substr(0, name.size() - 3);
        std::string_view shown = stem;
        while (shown.starts_with('~'))
            shown.remove_prefix(1);
        std::string display = base->display_name + " (" + std::string(shown) + ")";
        theaters.push_back(Theater{std::string(stem), std::move(display)});
    }
    return theaters;
}

} // namespace

const std::array<TheaterRow, 16> theater_table = {{
    {"APA", kApa},
    {"BAL", kBal},
    {"CUB", kCub},
    {"EGY", kEgy},
    {"FRA", kFra},
    {"GRE", kGre},
    {"IRA", kIra},
    {"KURILE", kKurile},
    {"LFA", kLfa},
    {"NSK", kNsk},
    {"PGU", kPgu},
    {"SPA", kSpa},
    {"TVIET", kTviet},
    {"UKR", kUkr},
    {"VLA", kVla},
    {"WTA", kWta},
}};

std::optional<std::string_view> theater_code_of(std::string_view name) {
    const std::string_view rest = strip_suffixes(strip_suffixes(name, ".MM"), ".T2");
    if (rest.empty())
        return std::nullopt;
    for (const TheaterRow& row : theater_table) {
        if (rest == row.code)
            return row.code;
    }
    if (rest.front() != '$' && rest.front() != '~')
        return std::nullopt;
    const std::string_view stem = rest.substr(1);
    for (const TheaterRow& row : theater_table) {
        if (!stem.starts_with(row.code))
            continue;
        const std::string_view after = stem.substr(row.code.size());
        const std::string_view allowed = variant_characters(row.code);
        if (allowed.empty() ? after.empty()
                            : after.size() == 1 && allowed.find(after[0]) != std::string_view::npos)
            return row.code;
    }
    return std::nullopt;
}

FormatResult<std::vector<Theater>>
list_theaters(const std::map<std::string, std::vector<std::uint8_t>>& resources) {
    return list_theaters_in(resources);
}

FormatResult<std::vector<Theater>> list_theaters(const std::map<std::string, Resource>& resources) {
    return list_theaters_in(resources);
}

bool is_theater_resource(std::string_view name_text, std::string_view selection_text) {
    const std::string name = kerv_codec::text::ascii_upper(name_text);
    const std::string selection = kerv_codec::text::ascii_upper(selection_text);
    const std::string_view n = name;

    if (n.ends_with(".T2") || n.ends_with(".LAY"))
        return true;
    for (const TheaterRow& row : theater_table) {
        if (selection != "ALL" && selection != row.code)
            continue;
        for (std::string_view alias : row.aliases) {
            for (std::string_view prefix : {"", "~", "IFM"}) {
                if (n.starts_with(prefix) && n.substr(prefix.size()).starts_with(alias))
                    return true;
            }
        }
    }
    if (n == "PALETTE.PAL")
        return true;
    if (n.ends_with(".PIC")) {
        for (std::string_view prefix : {"SKY", "CLOUD", "GRND", "OCEAN"}) {
            if (n.starts_with(prefix))
                return true;
        }
    }
    static constexpr std::string_view kShared[] = {
        "SUN.SH",    "MOON.SH",   "STARS.SH",   "LAND.PIC",    "CLOUD1.SH",    "CLOUDS.SH",
        "_MOON.PIC", "VLAND.PIC", "V_LAND.PIC", "_CLOUD1.PIC", "QUIKMIS3.PIC", "QUIKMISS.PIC",
    };
    return std::find(std::begin(kShared), std::end(kShared), n) != std::end(kShared);
}

FormatResult<std::string> decode_theater_text(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::span<const std::uint8_t> field(bytes.begin(), end);
    for (std::uint8_t b : field) {
        const char32_t c = b < 0x80 ? char32_t{b} : codepage::kCodePageTable[b - 0x80];
        if (!codepage::is_code_page_text_char(c))
            return resource::invalid_data("undrawable character in theater name");
    }
    return codepage::decode_code_page_text(field);
}

FormatResult<std::string> parse_map_resource_name(std::span<const std::uint8_t> bytes) {
    KERV_TRY(std::string name, decode_theater_text(bytes));
    name = kerv_codec::text::ascii_upper(name);
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_map_name_byte))
        return resource::invalid_data("invalid theater map resource name");
    return name;
}

FormatResult<TerrainGrid> read_bit2_terrain(Resource bytes) {
    if (bytes.size() < 4)
        return resource::invalid_data("resource truncated");
    if (!std::equal(bytes.begin(), bytes.begin() + 4, std::string_view("BIT2").begin()))
        return resource::invalid_data("expected BIT2 terrain");
    if (bytes.size() < kBit2HeaderSize)
        return resource::invalid_data("resource truncated");

    TerrainGrid grid;
    KERV_TRY(grid.name, decode_theater_text(bytes.subspan(4, 80)));
    KERV_TRY(grid.map_name, parse_map_resource_name(bytes.subspan(84, 16)));

    const auto field = [&](std::size_t offset) -> std::uint64_t {
        return static_cast<std::uint64_t>(bytes[offset]) |
               static_cast<std::uint64_t>(bytes[offset + 1]) << 8 |
               static_cast<std::uint64_t>(bytes[offset + 2]) << 16 |
               static_cast<std::uint64_t>(bytes[offset + 3]) << 24;
    };
    const std::uint64_t scale = field(121);
    const std::uint64_t coarse_width = field(125);
    const std::uint64_t coarse_height = field(129);
    const std::uint64_t coarse_offset = field(133);
    const std::uint64_t fine_width = field(137);
    const std::uint64_t fine_height = field(141);
    const std::uint64_t fine_offset = field(145);

    // All values are below 2^32, so the products below cannot overflow 64 bits.
    if (scale < 1 || scale > kMaxTerrainScale || coarse_width < 1 ||
        coarse_width > kMaxCoarseSide || coarse_height < 1 || coarse_height > kMaxCoarseSide ||
        fine_width != scale * coarse_width || fine_height != scale * coarse_height ||
        fine_width * fine_height > kMaxFineCells)
        return resource::invalid_data("invalid terrain dimensions");

    const std::uint64_t fine_count = fine_width * fine_height;
    const std::uint64_t coarse_count = coarse_width * coarse_height;
    if (fine_offset != kBit2HeaderSize || coarse_offset != kBit2HeaderSize + 3 * fine_count ||
        bytes.size() != coarse_offset + 3 * coarse_count)
        return resource::invalid_data("invalid terrain grid offsets/length");

    const auto cells = [&](std::uint64_t offset, std::uint64_t count) {
        std::vector<TerrainCell> out;
        out.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset + 3 * i;
            out.push_back(TerrainCell{bytes[at], bytes[at + 1], bytes[at + 2]});
        }
        return out;
    };
    grid.fine_cells = cells(fine_offset, fine_count);
    grid.coarse_cells = cells(coarse_offset, coarse_count);
    grid.coarse_width = coarse_width;
    grid.coarse_height = coarse_height;
    grid.scale = scale;
    grid.fine_width = fine_width;
    grid.fine_height = fine_height;
    return grid;
}

TerrainCell terrain_cell(const TerrainGrid& grid, std::uint64_t column, std::uint64_t row) {
    const std::uint64_t c = std::min(column, grid.fine_width - 1);
    const std::uint64_t r = std::min(row, grid.fine_height - 1);
    return grid.fine_cells[r * grid.fine_width + c];
}

std::optional<TerrainCell> terrain_cell_for_step(const TerrainGrid& grid, std::int32_t column,
                                                 std::int32_t row, std::uint64_t step) {
    if (column < 0 || row < 0 || grid.scale == 0)
        return std::nullopt;
    const auto c = static_cast<std::uint64_t>(column);
    const auto r = static_cast<std::uint64_t>(row);
    if (step < grid.scale) {
        if (c >= grid.fine_width || r >= grid.fine_height)
            return std::nullopt;
        return grid.fine_cells[r * grid.fine_width + c];
    }
    const std::uint64_t cc = c / grid.scale;
    const std::uint64_t cr = r / grid.scale;
    if (cc >= grid.coarse_width || cr >= grid.coarse_height)
        return std::nullopt;
    return grid.coarse_cells[cr * grid.coarse_width + cc];
}

} // namespace kerv_formats::theater
