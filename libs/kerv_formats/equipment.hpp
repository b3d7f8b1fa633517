#pragma once
// Store and equipment records: the common reader of weapon (.JT), sensor (.SEE) and
// countermeasure (.ECM) records, the checked field reads every store reader uses, the seeker
// part with its acquisition and launch zones, and the sensor, countermeasure and fuel tank
// (.GAS) readers. Also the selection of the retail sound resources the program uses.

#include "kerv_formats/brf.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_formats::equipment {

using brf::BrfDocument;
using brf::BrfRecord;

struct EquipmentRecord {
    // The first name of the record's name block.
    std::string name;
    // The projectile part of a weapon record; the whole block of a sensor or countermeasure set.
    BrfRecord fields;
    // The object header of a weapon record; empty otherwise.
    BrfRecord header;
};

// An acquisition or launch zone of a seeker.
struct Zone {
    std::int16_t heading = 0;
    std::int16_t pitch = 0;
    std::int32_t minimum_range = 0; // never negative
    std::int32_t maximum_range = 0; // at least minimum_range
    std::int32_t minimum_altitude = 0;
    std::int32_t maximum_altitude = 0; // at least minimum_altitude

    bool operator==(const Zone&) const = default;
};

struct Seeker {
    std::array<std::uint8_t, 2> flags{};
    // The signature selector, 0 to 4.
    std::uint8_t signature = 0;
    std::uint8_t look_down = 0;
    std::uint8_t doppler_above = 0;
    std::uint8_t doppler_below = 0;
    std::uint8_t doppler_minimum_range = 0;
    std::uint8_t all_aspect = 0;
    std::array<Zone, 2> zones{};
    std::uint8_t chaff_flare_chance = 0;
    std::uint8_t deception_chance = 0;

    bool operator==(const Seeker&) const = default;
};

// Where a seeker part sits: in a weapon's projectile part (flag bytes flags[1], flags[2]) or
// in a sensor record (flags, flags[1]).
enum class SeekerVariant : std::uint8_t { Weapon, Sensor };

struct Countermeasures {
    std::uint16_t weight = 0;
    std::uint8_t flags = 0;
    std::uint16_t mode_flags = 0;
    // Loaded, chance, heading, pitch.
    std::array<std::uint8_t, 4> chaff{};
    std::array<std::uint8_t, 4> flare{};
    std::uint8_t radar_deception_chance = 0;
    std::uint16_t radar_signature_add = 0;
    // Minimum and maximum distance.
    std::array<std::uint8_t, 2> radar_noise_range{};
    std::uint8_t infrared_deception_chance = 0;
    std::uint16_t infrared_signature_add = 0;
    std::uint8_t infrared_lose_lock_time = 0;

    bool operator==(const Countermeasures&) const = default;
};

// An external fuel tank.
struct Tank {
    std::uint16_t empty_weight = 0;
    std::int32_t fuel_weight = 0; // never negative
    std::uint8_t flags = 0;

    bool operator==(const Tank&) const = default;
};

// Reads a weapon, sensor or countermeasure record; the kind comes from the name's suffix
// (".JT", ".SEE", ".ECM", compared as given).
FormatResult<EquipmentRecord> read_equipment_record(std::string_view resource_name, Resource bytes);

// Checked reads of a bound field: any number of the statement's width, a signed 16-bit value,
// an unsigned byte.
FormatResult<std::int32_t> read_equipment_number(const BrfRecord& record, std::string_view name);
FormatResult<std::int16_t> read_equipment_word(const BrfRecord& record, std::string_view name);
FormatResult<std::uint8_t> read_equipment_byte(const BrfRecord& record, std::string_view name);

// The upper-cased name of the one resource a pointer field names; nothing for the empty
// pointer (dword 0).
FormatResult<std::optional<std::string>>
read_equipment_pointer(const BrfRecord& record, const BrfDocument& document, std::string_view name);

FormatResult<Zone> read_zone(const BrfRecord& record, unsigned index);
FormatResult<Seeker> read_seeker(const BrfRecord& record, SeekerVariant variant);

FormatResult<Seeker> read_see_sensor(std::string_view resource_name, Resource bytes);
FormatResult<Countermeasures> read_ecm_equipment(std::string_view resource_name, Resource bytes);
FormatResult<Tank> read_gas_tank(Resource bytes);

// Whether the program plays this retail music score or sound sample (ASCII case ignored).
bool is_used_sound_resource(std::string_view resource_name);

} // namespace kerv_formats::equipment
