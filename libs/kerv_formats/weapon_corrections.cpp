#include "kerv_formats/weapon_corrections.hpp"

#include <cmath>
#include <limits>

namespace kerv_formats::weapon_corrections {

namespace {

using weapons::Damage;
using weapons::Zone;

struct Alias {
    std::string_view name;
    std::string_view record;
};

constexpr std::array<Alias, 6> kAliases{{
    {"R27T.JT", "AA10.JT"},
    {"R27ER.JT", "AA10.JT"},
    {"R27ET.JT", "AA10.JT"},
    {"GBU12.JT", "PAVEWAY.JT"},
    {"GBU16.JT", "PAVEWAY.JT"},
    {"GBU38.JT", "GBU29.JT"},
}};

constexpr std::array<WeaponCorrection, 3> kCorrections{{
    {"GBU12.JT", "PAVEWAY.JT", 500, 4, "GB12.SH"},
    {"GBU16.JT", "PAVEWAY.JT", 1000, 2, "GB16.SH"},
    {"GBU38.JT", "GBU29.JT", 500, 4, "GB38.SH"},
}};

struct DisplayRow {
    std::string_view name;
    WeaponDisplayNames names;
};

constexpr std::array<DisplayRow, 19> kDisplayNames{{
    {"AA2.JT", {"AA-2A", "R-3S (AA-2A Atoll)"}},
    {"AA6.JT", {"AA-6A", "R-40R family (AA-6A Acrid)"}},
    {"AA8.JT", {"AA-8", "R-60M (AA-8 Aphid)"}},
    {"AA9.JT", {"AA-9", "R-33 (AA-9 Amos)"}},
    {"AA10.JT", {"AA-10A", "R-27R (AA-10A Alamo-A)"}},
    {"R27T.JT", {"AA-10B", "R-27T (AA-10B Alamo-B)"}},
    {"R27ER.JT", {"AA-10C", "R-27ER (AA-10C Alamo-C)"}},
    {"R27ET.JT", {"AA-10D", "R-27ET (AA-10D Alamo-D)"}},
    {"AA11.JT", {"AA-11", "R-73 (AA-11 Archer)"}},
    {"AA11B.JT", {"AA-11B", "AA-11B (game IR variant)"}},
    {"AA12.JT", {"AA-12", "R-77 (AA-12 Adder)"}},
    {"PL10.JT", {"PL10-R", "PL-10 (1997 radar concept)"}},
    {"R530.JT", {"S530D", "Super 530D"}},
    {"R550.JT", {"R-550", "R-550 Magic 2"}},
    {"MICA.JT", {"MICA-EM", "MICA EM"}},
    {"AIM54C.JT", {"AIM-54C", "AIM-54C Phoenix"}},
    {"GBU12.JT", {"GBU-12", "GBU-12 Paveway II (500 lb)"}},
    {"GBU16.JT", {"GBU-16", "GBU-16 Paveway II (1000 lb)"}},
    {"GBU38.JT", {"GBU-38", "GBU-38 JDAM (500 lb)"}},
}};

constexpr std::array<std::string_view, 2> kRearAspect{"AA2.JT", "AIM9B.JT"};
constexpr std::array<std::string_view, 9> kAllAspect{"AA8.JT",   "PL7.JT",   "AA11.JT",
                                                     "R550.JT",  "R27T.JT",  "AIM9M.JT",
                                                     "AIM9X.JT", "AA11B.JT", "R27ET.JT"};

std::int32_t saturate_i32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int16_t saturate_i16(std::int32_t value) {
    if (value > 32767)
        return 32767;
    if (value < -32768)
        return -32768;
    return static_cast<std::int16_t>(value);
}

// Multiplies by a small factor saturating at the 32-bit limits, then divides truncating.
std::int32_t scale_i32(std::int32_t value, std::int64_t times, std::int64_t divisor) {
    return saturate_i32(std::int64_t{value} * times) / static_cast<std::int32_t>(divisor);
}

// Three halves of a time, at most 32767.
std::uint16_t three_halves(std::uint16_t value) {
    const std::uint32_t scaled = std::uint32_t{value} * 3u / 2u;
    return static_cast<std::uint16_t>(scaled > 32767u ? 32767u : scaled);
}

// Turns the seeker into an all-aspect infrared one.
void make_infrared(Weapon& weapon, std::int32_t weight, std::int32_t second_zone_range) {
    weapon.flags &= ~std::uint32_t{256u | 512u};
    weapon.seeker.signature = 2;
    weapon.seeker.all_aspect = 1;
    weapon.seeker.zones[0].maximum_range = 60000;
    weapon.seeker.zones[1].maximum_range = second_zone_range;
    weapon.weight = weight;
}

// A collateral radius divided by the cube root of the damage divisor, rounded half away from
// zero into the 16-bit range.
std::int16_t scaled_radius(std::int16_t radius, std::uint16_t divisor) {
    const double value =
        std::round(static_cast<double>(radius) / std::cbrt(static_cast<double>(divisor)));
    if (!(value > -32768.0))
        return -32768;
    if (value > 32767.0)
        return 32767;
    return static_cast<std::int16_t>(value);
}

void insert_absent(ResourceSet& resources, const std::string& name,
                   const std::vector<std::uint8_t>& bytes) {
    if (!resources.contains(name))
        resources.emplace(name, bytes);
}

} // namespace

std::span<const WeaponCorrection> weapon_correction_rows() {
    return kCorrections;
}

std::optional<std::string_view> weapon_file_alias(std::string_view name) {
    for (const Alias& alias : kAliases) {
        if (alias.name == name)
            return alias.record;
    }
    return std::nullopt;
}

std::optional<WeaponDisplayNames> weapon_display_names(std::string_view name) {
    for (const DisplayRow& row : kDisplayNames) {
        if (row.name == name)
            return row.names;
    }
    return std::nullopt;
}

void apply_weapon_corrections(Weapon& weapon) {
    const std::string& source = weapon.source;
    Damage& damage = weapon.damage;
    if (source == "C_105.JT" || source == "C_40.JT") {
        for (std::int16_t& value : damage.by_class)
            value = saturate_i16(std::int32_t{value} * 2);
        if (source == "C_105.JT") {
            damage.collateral_radius = 100;
            damage.collateral_percent = 35;
        }
    }

    if (const auto names = weapon_display_names(source)) {
        weapon.hud_name = std::string(names->short_name);
        weapon.name = std::string(names->long_name);
    }

    if (source == "R27T.JT")
        make_infrared(weapon, 541, 100000);

    for (const WeaponCorrection& row : kCorrections) {
        if (row.name != source)
            continue;
        weapon.weight = static_cast<std::int32_t>(row.weight_lbs);
        weapon.shape = std::string(row.shape);
        for (std::int16_t& value : damage.by_class)
            value = static_cast<std::int16_t>(value / row.damage_divisor);
        damage.collateral_radius = scaled_radius(damage.collateral_radius, row.damage_divisor);
    }

    if (source == "R27ER.JT" || source == "R27ET.JT") {
        weapon.weight = 772;
        weapon.movement.acceleration = scale_i32(weapon.movement.acceleration, 5, 4);
        weapon.movement.fuel_t = three_halves(weapon.movement.fuel_t);
        weapon.movement.remove_t = three_halves(weapon.movement.remove_t);
        for (Zone& zone : weapon.seeker.zones)
            zone.maximum_range = scale_i32(zone.maximum_range, 3, 2);
        if (source == "R27ET.JT")
            make_infrared(weapon, 756, 150000);
    }
}

InfraredAspectClass infrared_aspect_class(std::string_view name) {
    for (const std::string_view listed : kRearAspect) {
        if (listed == name)
            return InfraredAspectClass::RearAspect;
    }
    for (const std::string_view listed : kAllAspect) {
        if (listed == name)
            return InfraredAspectClass::AllAspect;
    }
    return InfraredAspectClass::Unlisted;
}

std::array<std::int16_t, 5> effective_damage_by_class(const Weapon& weapon) {
    std::array<std::int16_t, 5> damage = weapon.damage.by_class;
    if (weapon.source == "C_105.JT") {
        damage[1] = 0;
        damage[3] = 0;
    }
    return damage;
}

std::optional<std::string> weapon_source_resource(std::string_view name,
                                                  const ResourceSet& resources) {
    if (const auto alias = weapon_file_alias(name))
        return std::string(*alias);
    for (const WeaponCorrection& row : kCorrections) {
        if (row.shape != name)
            continue;
        const auto it = resources.find(std::string(row.source));
        if (it == resources.end())
            return std::nullopt;
        const auto weapon = weapons::read_jt_projectile(row.source, it->second);
        if (!weapon.has_value())
            return std::nullopt;
        return weapon->shape;
    }
    return std::nullopt;
}

void add_authored_weapon_resources(ResourceSet& resources) {
    aircraft_stations::add_authored_tanks(resources);

    for (const WeaponCorrection& row : kCorrections) {
        const auto source = resources.find(std::string(row.source));
        if (source == resources.end())
            continue;
        const std::vector<std::uint8_t> bytes = source->second;
        const auto weapon = weapons::read_jt_projectile(row.source, bytes);
        if (weapon.has_value() && weapon->shape.has_value()) {
            const auto shape = resources.find(*weapon->shape);
            if (shape != resources.end()) {
                const std::vector<std::uint8_t> shape_bytes = shape->second;
                insert_absent(resources, std::string(row.shape), shape_bytes);
            }
        }
        insert_absent(resources, std::string(row.name), bytes);
    }

    const auto aa10 = resources.find("AA10.JT");
    if (aa10 != resources.end()) {
        const std::vector<std::uint8_t> bytes = aa10->second;
        for (const char* name : {"R27ER.JT", "R27T.JT", "R27ET.JT"})
            insert_absent(resources, name, bytes);
    }
}

} // namespace kerv_formats::weapon_corrections
