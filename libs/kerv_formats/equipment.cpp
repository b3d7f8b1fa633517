#include "kerv_formats/equipment.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/record_schemas.hpp"

#include <array>
#include <vector>

namespace kerv_formats::equipment {

namespace {

using brf::BrfStatement;
using resource::invalid_data;

constexpr std::size_t kObjectHeaderLength = record_schemas::kObjectSchema.size();
constexpr std::size_t kJtLength = kObjectHeaderLength + record_schemas::kProjectileSchema.size();
static_assert(kJtLength == 154);

std::unexpected<FormatError> invalid_named(std::string_view prefix, std::string_view name) {
    std::string message(prefix);
    message += name;
    return std::unexpected(make_format_error_owned(ErrorKind::InvalidData, std::move(message)));
}

enum class StoreKind { Weapon, Sensor, Countermeasures };

std::optional<StoreKind> store_kind(std::string_view name) {
    if (name.size() < 3)
        return std::nullopt;
    if (name.ends_with(".JT"))
        return StoreKind::Weapon;
    if (name.size() == 3)
        return std::nullopt;
    if (name.ends_with(".SEE"))
        return StoreKind::Sensor;
    if (name.ends_with(".ECM"))
        return StoreKind::Countermeasures;
    return std::nullopt;
}

std::uint16_t bits_of(std::int16_t value) {
    return static_cast<std::uint16_t>(value);
}

bool is_decimal_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool has_counter_stem(std::string_view stem, std::string_view prefix) {
    if (!stem.starts_with(prefix))
        return false;
    const std::string_view digits = stem.substr(prefix.size());
    return digits.size() <= 3 && is_decimal_digits(digits);
}

} // namespace

FormatResult<EquipmentRecord> read_equipment_record(std::string_view resource_name,
                                                    Resource bytes) {
    KERV_TRY(const brf::BrfDocument document, brf::parse_brf(bytes));
    KERV_TRY(const auto statements, brf::brf_statements(document, ""));

    const std::optional<StoreKind> kind = store_kind(resource_name);
    if (!kind.has_value())
        return invalid_data("unsupported equipment schema");

    EquipmentRecord record;
    if (*kind == StoreKind::Weapon) {
        if (statements.size() != kJtLength)
            return invalid_data("unsupported JT schema");
        // The projectile part is bound first, so its kind errors come before the header's.
        KERV_TRY(record.fields, brf::brf_record(statements.subspan(kObjectHeaderLength),
                                                record_schemas::kProjectileSchema));
        KERV_TRY(record.header, brf::brf_record(statements.first(kObjectHeaderLength),
                                                record_schemas::kObjectSchema));
    } else if (*kind == StoreKind::Sensor) {
        KERV_TRY(record.fields, brf::brf_record(statements, record_schemas::kSeeSchema));
    } else {
        KERV_TRY(record.fields, brf::brf_record(statements, record_schemas::kEcmSchema));
    }

    KERV_TRY(std::vector<std::string> names, brf::brf_block(document, "si_names"));
    if (names.size() != 3)
        return invalid_data("invalid store name block");
    record.name = std::move(names[0]);
    return record;
}

FormatResult<std::int32_t> read_equipment_number(const BrfRecord& record, std::string_view name) {
    const BrfStatement* statement = record.find(name);
    if (statement == nullptr)
        return invalid_named("missing required equipment field ", name);
    return brf::read_brf_number(*statement);
}

FormatResult<std::int16_t> read_equipment_word(const BrfRecord& record, std::string_view name) {
    KERV_TRY(const std::int32_t value, read_equipment_number(record, name));
    if (value < -32768 || value > 32767)
        return invalid_named("equipment word out of range: ", name);
    return static_cast<std::int16_t>(value);
}

FormatResult<std::uint8_t> read_equipment_byte(const BrfRecord& record, std::string_view name) {
    KERV_TRY(const std::int32_t value, read_equipment_number(record, name));
    if (value < 0 || value > 255)
        return invalid_named("equipment byte out of range: ", name);
    return static_cast<std::uint8_t>(value);
}

// The fields named in the code below, checked against the schemas of the store records when
// compiling.
using EquipmentName =
    record_schemas::SchemaName<record_schemas::NameForm::Field, record_schemas::kSeeSchema,
                               record_schemas::kEcmSchema, record_schemas::kProjectileSchema,
                               record_schemas::kObjectSchema>;

namespace {

FormatResult<std::int16_t> field_word(const BrfRecord& record, EquipmentName name) {
    return read_equipment_word(record, name.view());
}

FormatResult<std::uint8_t> field_byte(const BrfRecord& record, EquipmentName name) {
    return read_equipment_byte(record, name.view());
}

} // namespace

// The zone fields are named by index; both zones' names are in the sensor schema.
static_assert(record_schemas::schema_has_joined(record_schemas::kSeeSchema, "zone0", ".minRange",
                                                "") &&
              record_schemas::schema_has_joined(record_schemas::kSeeSchema, "zone1", ".maxAlt",
                                                ""));

FormatResult<std::optional<std::string>> read_equipment_pointer(const BrfRecord& record,
                                                                const BrfDocument& document,
                                                                std::string_view name) {
    const BrfStatement* statement = record.find(name);
    if (statement == nullptr)
        return invalid_data("missing equipment pointer");
    if (statement->keyword == "dword") {
        KERV_TRY(const std::int32_t value, brf::read_brf_number(*statement));
        if (value != 0)
            return invalid_data("invalid equipment pointer kind");
        return std::optional<std::string>();
    }
    if (statement->keyword != "ptr")
        return invalid_data("invalid equipment pointer kind");
    KERV_TRY(const std::vector<std::string> strings, brf::brf_block(document, statement->operand));
    if (strings.size() != 1)
        return invalid_data("equipment pointer must name one resource");
    return std::optional<std::string>(kerv_codec::text::ascii_upper(strings[0]));
}

FormatResult<Zone> read_zone(const BrfRecord& record, unsigned index) {
    const std::string base = "zone" + std::to_string(index);
    Zone zone;
    KERV_TRY(zone.heading, read_equipment_word(record, base + ".h"));
    KERV_TRY(zone.pitch, read_equipment_word(record, base + ".p"));
    KERV_TRY(zone.minimum_range, read_equipment_number(record, base + ".minRange"));
    KERV_TRY(zone.maximum_range, read_equipment_number(record, base + ".maxRange"));
    KERV_TRY(zone.minimum_altitude, read_equipment_number(record, base + ".minAlt"));
    KERV_TRY(zone.maximum_altitude, read_equipment_number(record, base + ".maxAlt"));
    if (zone.minimum_range < 0 || zone.minimum_range > zone.maximum_range ||
        zone.minimum_altitude > zone.maximum_altitude)
        return invalid_data("invalid equipment acquisition/launch zone");
    return zone;
}

FormatResult<Seeker> read_seeker(const BrfRecord& record, SeekerVariant variant) {
    Seeker seeker;
    KERV_TRY(seeker.signature, field_byte(record, "sig"));
    if (seeker.signature >= 5)
        return invalid_data("unreviewed signature selector");
    const bool weapon = variant == SeekerVariant::Weapon;
    KERV_TRY(seeker.flags[0],
             weapon ? field_byte(record, "flags[1]") : field_byte(record, "flags"));
    KERV_TRY(seeker.flags[1],
             weapon ? field_byte(record, "flags[2]") : field_byte(record, "flags[1]"));
    KERV_TRY(seeker.look_down, field_byte(record, "lookDown"));
    KERV_TRY(seeker.doppler_above, field_byte(record, "dopplerSpeedAbove"));
    KERV_TRY(seeker.doppler_below, field_byte(record, "dopplerSpeedBelow"));
    KERV_TRY(seeker.doppler_minimum_range, field_byte(record, "dopplerMinRange"));
    KERV_TRY(seeker.all_aspect, field_byte(record, "allAspect"));
    KERV_TRY(seeker.zones[0], read_zone(record, 0));
    KERV_TRY(seeker.zones[1], read_zone(record, 1));
    KERV_TRY(seeker.chaff_flare_chance, field_byte(record, "chaffFlareChance"));
    KERV_TRY(seeker.deception_chance, field_byte(record, "deceptionChance"));
    return seeker;
}

FormatResult<Seeker> read_see_sensor(std::string_view resource_name, Resource bytes) {
    const std::string name = kerv_codec::text::ascii_upper(resource_name);
    if (name.size() <= 3 || !name.ends_with(".SEE"))
        return invalid_data("expected SEE sensor");
    KERV_TRY(const EquipmentRecord record, read_equipment_record(name, bytes));
    KERV_TRY(const std::uint8_t struct_type, field_byte(record.fields, "structType"));
    if (struct_type != 10)
        return invalid_data("unreviewed SEE type");
    return read_seeker(record.fields, SeekerVariant::Sensor);
}

FormatResult<Countermeasures> read_ecm_equipment(std::string_view resource_name, Resource bytes) {
    const std::string name = kerv_codec::text::ascii_upper(resource_name);
    if (name.size() <= 3 || !name.ends_with(".ECM"))
        return invalid_data("expected ECM equipment");
    KERV_TRY(const EquipmentRecord record, read_equipment_record(name, bytes));
    const BrfRecord& fields = record.fields;
    KERV_TRY(const std::uint8_t struct_type, field_byte(fields, "structType"));
    if (struct_type != 9)
        return invalid_data("unreviewed ECM type");

    Countermeasures set;
    KERV_TRY(const std::int16_t weight, field_word(fields, "weight"));
    set.weight = bits_of(weight);
    KERV_TRY(set.flags, field_byte(fields, "flags"));
    KERV_TRY(const std::int16_t mode_flags, field_word(fields, "flags[1]"));
    set.mode_flags = bits_of(mode_flags);
    KERV_TRY(set.chaff[0], field_byte(fields, "chaffLoaded"));
    KERV_TRY(set.chaff[1], field_byte(fields, "chaffChance"));
    KERV_TRY(set.chaff[2], field_byte(fields, "chaffH"));
    KERV_TRY(set.chaff[3], field_byte(fields, "chaffP"));
    KERV_TRY(set.flare[0], field_byte(fields, "flaresLoaded"));
    KERV_TRY(set.flare[1], field_byte(fields, "flareChance"));
    KERV_TRY(set.flare[2], field_byte(fields, "flareH"));
    KERV_TRY(set.flare[3], field_byte(fields, "flareP"));
    KERV_TRY(set.radar_deception_chance, field_byte(fields, "rdChance"));
    KERV_TRY(const std::int16_t radar_add, field_word(fields, "rdSigAdd"));
    set.radar_signature_add = bits_of(radar_add);
    KERV_TRY(set.radar_noise_range[0], field_byte(fields, "rNoiseMinDist"));
    KERV_TRY(set.radar_noise_range[1], field_byte(fields, "rNoiseMaxDist"));
    KERV_TRY(set.infrared_deception_chance, field_byte(fields, "irdChance"));
    KERV_TRY(const std::int16_t infrared_add, field_word(fields, "irdSigAdd"));
    set.infrared_signature_add = bits_of(infrared_add);
    KERV_TRY(set.infrared_lose_lock_time, field_byte(fields, "irdLoseLockTime"));
    return set;
}

FormatResult<Tank> read_gas_tank(Resource bytes) {
    KERV_TRY(const brf::BrfDocument document, brf::parse_brf(bytes));
    KERV_TRY(const auto statements, brf::brf_statements(document, ""));

    if (statements.size() != 5 || statements[0].keyword != "byte")
        return invalid_data("unreviewed GAS layout");
    KERV_TRY(const std::int32_t struct_type, brf::read_brf_number(statements[0]));
    if (struct_type != 8 || statements[1].keyword != "ptr" || statements[2].keyword != "word" ||
        statements[3].keyword != "byte" || statements[4].keyword != "dword")
        return invalid_data("unreviewed GAS layout");

    KERV_TRY(const std::vector<std::string> names, brf::brf_block(document, statements[1].operand));
    if (names.size() != 3)
        return invalid_data("invalid GAS identity");

    Tank tank;
    KERV_TRY(tank.fuel_weight, brf::read_brf_number(statements[4]));
    if (tank.fuel_weight < 0)
        return invalid_data("negative tank fuel mass");
    // A word reads as a signed 16-bit value and a byte as 0..255: both fit their fields.
    KERV_TRY(const std::int32_t empty_weight, brf::read_brf_number(statements[2]));
    tank.empty_weight = static_cast<std::uint16_t>(empty_weight);
    KERV_TRY(const std::int32_t flags, brf::read_brf_number(statements[3]));
    tank.flags = static_cast<std::uint8_t>(flags);
    return tank;
}

bool is_used_sound_resource(std::string_view resource_name) {
    static constexpr std::array<std::string_view, 9> kScores{
        "M_AIR.MUS",   "M_DECK.MUS",   "M_HOME.MUS",   "M_SUCC.MUS",  "M_VALK.MUS",
        "M_EJECT.MUS", "M_NORMAL.MUS", "M_DANGER.MUS", "M_LAUNCH.MUS"};
    // Samples of the program's own sound cues.
    static constexpr std::array<std::string_view, 22> kSamples{
        "XFI311AB.11K", "XFI310CA.11K", "XFI310CB.11K", "XFI526C.11K",  "AIR28A.11K",
        "AIR02A.11K",   "AIR30A.11K",   "AIR30B.11K",   "XFI204CA.11K", "XFI204CB.11K",
        "XFI107B.11K",  "AIR37A.11K",   "AIR14A.11K",   "AIR14A.11K",   "XFI105B.11K",
        "XFI108B.11K",  "AIR25A.11K",   "XFI109B.11K",  "XFI104B.11K",  "AIR48A.11K",
        "AIR26A.11K",   "AIR39A.11K"};

    const std::string name = kerv_codec::text::ascii_upper(resource_name);
    for (const std::string_view score : kScores) {
        if (name == score)
            return true;
    }
    for (const std::string_view sample : kSamples) {
        if (name == sample)
            return true;
    }
    if (name == "FINAL6.11K")
        return true;

    constexpr std::string_view kSuffix = ".11K";
    if (!name.ends_with(kSuffix) || name.size() < kSuffix.size() + 3)
        return false;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - kSuffix.size());
    return has_counter_stem(stem, "AIR") || has_counter_stem(stem, "VALK");
}

} // namespace kerv_formats::equipment
