#include "kerv_formats/carrier.hpp"

#include "kerv_codec/numeric.hpp"
#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <utility>

namespace kerv_formats::carrier {

namespace {

// A key whose signed order is the IEEE total order of the float (-NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN).
std::int32_t total_order_key(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    const auto flip = static_cast<std::uint32_t>(bits >> 31) >> 1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^ flip);
}

bool total_less(const DeckPoint& a, const DeckPoint& b) {
    const std::int32_t ax = total_order_key(a[0]), bx = total_order_key(b[0]);
    if (ax != bx)
        return ax < bx;
    return total_order_key(a[1]) < total_order_key(b[1]);
}

// (b - a) x (p - a): positive when p lies to the left of the line from a to b.
float cross(const DeckPoint& a, const DeckPoint& b, const DeckPoint& p) {
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// One half of the hull over the points in the order given, without its last point.
template <class It> std::vector<DeckPoint> hull_chain(It first, It last) {
    std::vector<DeckPoint> chain;
    for (; first != last; ++first) {
        while (chain.size() >= 2 && !(cross(chain[chain.size() - 2], chain.back(), *first) > 0))
            chain.pop_back();
        chain.push_back(*first);
    }
    chain.pop_back();
    return chain;
}

struct DeckGroup {
    float area = 0;
    std::vector<DeckPoint> points;
};

constexpr DeckProp kNimzProps[] = {
    {"CATGUY.SH", -15, 0, 1011, 32760}, {"MULEA.SH", 292, 0, -408, -20384},
    {"MULEB.SH", 205, 0, -158, 4004},   {"MULEC.SH", -387, 0, -729, -3276},
    {"NIMZT.SH", 360, 0, -195, 0},
};
constexpr DeckProp kKittProps[] = {
    {"CATGUY.SH", -15, 0, 1011, 32760}, {"MULEA.SH", 252, 0, -408, -20384},
    {"MULEB.SH", 205, 0, -158, 4004},   {"MULEC.SH", -347, 0, -729, -3276},
    {"KITTT.SH", 300, 0, -190, 0},
};
constexpr DeckProp kClemProps[] = {
    {"CATGUY.SH", 70, 20, 1420, 32760}, {"MULEA.SH", 330, 0, -700, -20384},
    {"MULEB.SH", 466, 0, 700, 4004},    {"MULEC.SH", -410, 0, -729, -3276},
    {"CLEMT.SH", 380, 0, 230, 0},
};
constexpr DeckProp kWaspProps[] = {
    {"MULEA.SH", 80, 0, 320, -25116},
    {"WASPT.SH", 0, 0, 0, 0},
};

constexpr CarrierLayout kLayouts[] = {
    {"NIMZ.SH", "NIMZ_A.SH", "NIMZ.NT", "Eisenhower (NIMZ.NT)", kNimzProps},
    {"KITT.SH", "KITT_A.SH", "KITT.NT", "Kitty Hawk (KITT.NT)", kKittProps},
    {"CLEM.SH", "CLEM_A.SH", "CLEM.NT", "Clemenceau (CLEM.NT)", kClemProps},
    {"WASP.SH", "WASP_A.SH", "WASP.NT", "Wasp (WASP.NT)", kWaspProps},
};

} // namespace

std::optional<CarrierDeck> build_carrier_deck(const shape::ShapeGeometry& geometry) {
    std::map<std::int64_t, DeckGroup> groups;
    for (const shape::ShapePolygon& polygon : geometry.polygons) {
        const auto& vertices = polygon.positions;
        if (vertices.size() < 3)
            continue;
        const float h = vertices.front()[2];
        if (std::any_of(vertices.begin(), vertices.end(),
                        [&](const shape::ShapePoint& v) { return std::fabs(v[2] - h) > 0.001f; }))
            continue;
        float doubled = 0;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const auto& a = vertices[i];
            const auto& b = vertices[(i + 1) % vertices.size()];
            doubled += a[0] * b[1] - a[1] * b[0];
        }
        const auto key = kerv_codec::numeric::sat_cast<std::int64_t>(std::round(h * 1000.0f));
        DeckGroup& group = groups[key];
        group.area += std::fabs(doubled) * 0.5f;
        for (const auto& v : vertices)
            group.points.push_back({v[0], v[1]});
    }
    if (groups.empty())
        return std::nullopt;

    auto chosen = groups.begin();
    for (auto it = groups.begin(); it != groups.end(); ++it)
        if (total_order_key(it->second.area) >= total_order_key(chosen->second.area))
            chosen = it;
    CarrierDeck deck;
    deck.height = static_cast<float>(chosen->first) / 1000.0f;
    deck.area = chosen->second.area;
    deck.outline = convex_hull(std::move(chosen->second.points));
    return deck;
}

std::vector<DeckPoint> convex_hull(std::vector<DeckPoint> points) {
    // -0 and +0 are one coordinate: the order below would put them apart and keep both.
    for (DeckPoint& point : points)
        for (float& coordinate : point)
            coordinate = coordinate == 0.0f ? 0.0f : coordinate;
    if (points.size() <= 1)
        return points;
    std::stable_sort(points.begin(), points.end(), total_less);
    points.erase(std::unique(points.begin(), points.end(),
                             [](const DeckPoint& a, const DeckPoint& b) {
                                 return a[0] == b[0] && a[1] == b[1];
                             }),
                 points.end());
    if (points.size() <= 2)
        return points;
    std::vector<DeckPoint> hull = hull_chain(points.begin(), points.end());
    const std::vector<DeckPoint> upper = hull_chain(points.rbegin(), points.rend());
    hull.insert(hull.end(), upper.begin(), upper.end());
    return hull;
}

bool deck_contains(std::span<const DeckPoint> outline, DeckPoint point) {
    const std::size_t n = outline.size();
    if (n < 3)
        return false;
    for (std::size_t i = 1; i <= n; ++i)
        if (!(cross(outline[i - 1], outline[i % n], point) >= 0))
            return false;
    return true;
}

std::span<const CarrierLayout> carrier_layouts() {
    return kLayouts;
}

std::optional<CarrierLayout> carrier_layout(std::string_view shape_name) {
    if (shape_name.size() != 7)
        return std::nullopt;
    for (const CarrierLayout& layout : kLayouts)
        if (std::equal(shape_name.begin(), shape_name.end(), layout.shape.begin(),
                       layout.shape.end(), [](char a, char b) {
                           return kerv_codec::text::ascii_upper(a) ==
                                  kerv_codec::text::ascii_upper(b);
                       }))
            return layout;
    return std::nullopt;
}

FormatResult<HudPanel> read_hud_panel_name(Resource module) {
    KERV_TRY(const module::CodeSection code, module::read_data_module(module));
    const Resource bytes = code.bytes;
    if (bytes.size() < kHudMinCodeBytes)
        return resource::invalid_data("resource truncated");

    const Resource field = bytes.subspan(kHudPanelNameOffset, kHudPanelNameField);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.end())
        return resource::invalid_data("unterminated HUD panel name");
    if (std::any_of(field.begin(), end, [](std::uint8_t b) { return b < 33 || b > 126; }))
        return resource::invalid_data("unreviewed HUD panel name bytes");

    HudPanel panel;
    if (end != field.begin())
        panel.panel_name = std::string(field.begin(), end);
    panel.primary_palette_index = bytes[kHudPrimaryPaletteOffset];
    panel.hud_word = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(bytes[kHudWordOffset] | (bytes[kHudWordOffset + 1] << 8)));
    panel.hud_byte = bytes[kHudByteOffset];
    return panel;
}

} // namespace kerv_formats::carrier
