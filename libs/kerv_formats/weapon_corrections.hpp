#pragma once
// Reviewed corrections of retail weapon records, keyed by resource name: weapons served from
// the record they derive from, display names, derived bomb and missile values, the infrared
// aspect class, and the resources the program derives for them at import.

#include "kerv_formats/aircraft_stations.hpp"
#include "kerv_formats/weapons.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kerv_formats::weapon_corrections {

using aircraft_stations::ResourceSet;
using weapons::Weapon;

// A bomb derived from a retail record: its own mass, shape and reduced damage.
struct WeaponCorrection {
    std::string_view name;
    std::string_view source;
    std::uint32_t weight_lbs;
    std::uint16_t damage_divisor;
    std::string_view shape;
};

std::span<const WeaponCorrection> weapon_correction_rows();

enum class InfraredAspectClass : std::uint8_t { RearAspect = 0, AllAspect = 1, Unlisted = 2 };

struct WeaponDisplayNames {
    // For the head-up display.
    std::string_view short_name;
    std::string_view long_name;
};

// The retail record a derived weapon is served from.
std::optional<std::string_view> weapon_file_alias(std::string_view name);
std::optional<WeaponDisplayNames> weapon_display_names(std::string_view name);

// Applied once to every weapon the reader returns, as its last step.
void apply_weapon_corrections(Weapon& weapon);

InfraredAspectClass infrared_aspect_class(std::string_view name);

// Damage by target class as the impacts use it.
std::array<std::int16_t, 5> effective_damage_by_class(const Weapon& weapon);

// The resource whose bytes stand for a derived weapon or shape name; nothing for other names
// or when the source cannot be read.
std::optional<std::string> weapon_source_resource(std::string_view name,
                                                  const ResourceSet& resources);

// Adds the authored tanks and the derived weapon records and shapes, each under a name that
// is still absent.
void add_authored_weapon_resources(ResourceSet& resources);

} // namespace kerv_formats::weapon_corrections
