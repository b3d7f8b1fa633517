#include "kerv_formats/mission.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/theater.hpp"

#include <algorithm>
#include <array>

namespace kerv_formats::mission {

namespace {

using namespace mission_text;

std::string_view strip_trailing_nuls(std::string_view text) {
    while (text.ends_with('\0'))
        text.remove_suffix(1);
    return text;
}

constexpr std::array<std::string_view, 10> kInterpretedKeys = {
    "type",         "pos",   "angle", "nationality", "nationality2",
    "nationality3", "flags", "speed", "name",        "alias",
};

struct OpenRecord {
    std::uint64_t line = 0;
    std::vector<ObjectField> fields;
};

FormatResult<ObjectPlacement> close_record(const OpenRecord& record, const MissionLayout& layout,
                                           const std::optional<std::string>& comment) {
    const std::string context = line_context(layout.name, record.line);
    const std::span<const ObjectField> fields = record.fields;
    ObjectPlacement placement;

    const auto type = find_object_field(fields, "type");
    if (!type)
        return std::unexpected(resource::with_context(context, ": missing object type"));
    KERV_TRY(placement.type_name, canonical_resource_name(*type, context));

    const auto pos = find_object_field(fields, "pos");
    if (!pos)
        return std::unexpected(resource::with_context(context, ": missing object position"));
    KERV_TRY(placement.pos, parse_integer_triple(*pos, context));

    if (const auto angle = find_object_field(fields, "angle")) {
        KERV_TRY(placement.angle, parse_integer_triple(*angle, context));
    }

    const bool has1 = find_object_field(fields, "nationality").has_value();
    placement.has_nationality2 = find_object_field(fields, "nationality2").has_value();
    placement.has_nationality3 = find_object_field(fields, "nationality3").has_value();
    if (int{has1} + int{placement.has_nationality2} + int{placement.has_nationality3} > 1)
        return std::unexpected(resource::with_context(context, ": conflicting nationality fields"));
    for (std::string_view key : {"nationality3", "nationality2", "nationality"}) {
        KERV_TRY(const auto value, object_field_integer(fields, key, context));
        if (value)
            placement.nationality = value;
    }

    KERV_TRY(placement.flags, object_field_integer(fields, "flags", context));
    KERV_TRY(placement.speed, object_field_integer(fields, "speed", context));
    if (const auto name = find_object_field(fields, "name")) {
        KERV_TRY(placement.name, parse_object_name(*name, context));
    }
    KERV_TRY(placement.alias, object_field_integer(fields, "alias", context));

    for (const ObjectField& field : fields) {
        if (std::find(kInterpretedKeys.begin(), kInterpretedKeys.end(), field.key) ==
            kInterpretedKeys.end())
            placement.extra_fields.push_back(field);
    }
    placement.comment = comment;
    placement.source = layout.name;
    placement.ordinal = static_cast<std::uint32_t>(layout.placements.size());
    return placement;
}

FormatResult<std::string> map_resource_name(std::string_view word) {
    return theater::parse_map_resource_name(
        std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
}

bool is_tmap_position(std::int32_t v) {
    return v % 4 == 0 && v >= -4096 && v <= 4096;
}

} // namespace

// The 8-bit nationality code of a "nationality" value: the code with its top bit set aside,
// codes from 8 on moved up by one, and five codes moved to the theater's own sides in the
// theaters whose code begins with K, T or U.
std::uint8_t resolve_nationality(std::int32_t value, std::optional<std::string_view> theater) {
    const std::uint32_t n = static_cast<std::uint32_t>(value) & 0xFF;
    std::uint32_t v = n & 0x7F;
    if (v >= 8)
        v += 1;
    if (theater && !theater->empty()) {
        const auto code = theater::theater_code_of(*theater);
        char first = code ? code->front() : theater->front();
        first = kerv_codec::text::ascii_upper(first);
        if (first == 'K' || first == 'T' || first == 'U') {
            switch (v) {
            case 5:
                v = 23;
                break;
            case 6:
                v = 24;
                break;
            case 13:
                v = 22;
                break;
            case 14:
                v = 20;
                break;
            case 15:
                v = 21;
                break;
            default:
                break;
            }
        }
    }
    return static_cast<std::uint8_t>(v | (n & 0x80));
}

FormatResult<MissionLayout> read_mission_layout(std::string_view resource_name, Resource bytes) {
    if (bytes.size() > kMaxMissionBytes)
        return resource::invalid_data("mission layout exceeds limit");
    KERV_TRY(const std::string text, decode_text_format(bytes));
    MissionLayout layout;
    KERV_TRY(layout.name, canonical_resource_name(resource_name, resource_name));

    std::vector<std::int32_t>* table = nullptr;
    std::optional<OpenRecord> record;
    std::optional<std::string> comment;

    TextLines lines(text);
    std::uint64_t number = 0;
    while (const auto raw = lines.next()) {
        ++number;
        const auto context = [&] { return line_context(layout.name, number); };
        if (raw->size() > kMaxMissionLineBytes)
            return std::unexpected(resource::with_context(context(), ": line exceeds limit"));
        const bool indented = starts_with_white_space(*raw);
        const std::string_view line = trim_white_space(strip_trailing_nuls(*raw));
        if (line.empty())
            continue;
        if (line.starts_with(';')) {
            if (auto text_of_comment = comment_of_line(line))
                comment = std::move(text_of_comment);
            continue;
        }

        if (record) {
            if (line == ".") {
                KERV_TRY(ObjectPlacement placement, close_record(*record, layout, comment));
                if (layout.placements.size() >= kMaxObjectPlacements)
                    return resource::invalid_data("too many object placements");
                layout.placements.push_back(std::move(placement));
                record.reset();
                continue;
            }
            if (!indented)
                return std::unexpected(
                    resource::with_context(context(), ": unterminated object record"));
            const auto field = split_field_line(line);
            if (!field)
                return std::unexpected(
                    resource::with_context(context(), ": object field missing value"));
            const auto& [key, value] = *field;
            if (find_object_field(record->fields, key)) {
                std::string suffix = ": duplicate object field ";
                suffix += key;
                return std::unexpected(resource::with_context(context(), suffix));
            }
            if (record->fields.size() >= kMaxObjectFields)
                return std::unexpected(
                    resource::with_context(context(), ": too many object fields"));
            record->fields.push_back(ObjectField{std::string(key), std::string(value)});
            continue;
        }

        if (table && indented) {
            KERV_TRY(const std::int32_t entry, parse_retail_integer(line, context()));
            if (table->size() >= kMaxSideTableEntries)
                return std::unexpected(
                    resource::with_context(context(), ": side table exceeds limit"));
            table->push_back(entry);
            continue;
        }
        table = nullptr;
        if (line == "obj") {
            record = OpenRecord{number, {}};
        } else if (line == "sides") {
            table = &layout.sides;
        } else if (line == "sides2") {
            table = &layout.sides2;
        } else if (line.starts_with("map ")) {
            KERV_TRY(layout.map,
                     canonical_resource_name(trim_white_space(line.substr(4)), context()));
        }
    }
    if (record)
        return std::unexpected(resource::with_context(line_context(layout.name, record->line),
                                                      ": unterminated object record"));

    for (ObjectPlacement& placement : layout.placements) {
        if (!placement.nationality)
            continue;
        if (placement.has_nationality2 || placement.has_nationality3)
            placement.resolved_nationality =
                static_cast<std::uint32_t>(*placement.nationality) & 0xFF;
        else
            placement.resolved_nationality =
                resolve_nationality(*placement.nationality, layout.map);
    }
    return layout;
}

FormatResult<std::int32_t> environment_integer(std::span<const std::string_view> words,
                                               std::size_t index) {
    if (index >= words.size())
        return resource::invalid_data("missing environment value");
    const auto value = parse_decimal_i32(words[index]);
    if (!value)
        return resource::invalid_data("invalid environment integer");
    return *value;
}

FormatResult<MissionMetadata> read_mission_metadata(Resource bytes) {
    if (bytes.size() > kMaxMissionBytes)
        return resource::invalid_data("mission metadata exceeds limit");
    KERV_TRY(const std::string text, decode_text_format(bytes));

    MissionMetadata metadata;
    const auto insert = [&](TmapPlacement placement) -> std::expected<void, FormatError> {
        metadata.placements.insert_or_assign(std::pair{placement.x, placement.z},
                                             std::move(placement));
        if (metadata.placements.size() > kMaxTmapPlacements)
            return resource::invalid_data("too many tmap placements");
        return {};
    };

    TextLines lines(text);
    while (const auto raw = lines.next()) {
        if (starts_with_white_space(*raw))
            continue;
        const std::vector<std::string_view> words = split_white_space(strip_trailing_nuls(*raw));
        if (words.empty())
            continue;
        const std::string_view keyword = words[0];

        if (keyword == "map") {
            if (words.size() < 2)
                return resource::invalid_data("missing map");
            KERV_TRY(metadata.map, map_resource_name(words[1]));
        } else if (keyword == "layer") {
            if (words.size() < 2)
                return resource::invalid_data("missing layer");
            KERV_TRY(metadata.layer, map_resource_name(words[1]));
            KERV_TRY(metadata.layer_value, environment_integer(words, 2));
        } else if (keyword == "clouds") {
            KERV_TRY(metadata.clouds, environment_integer(words, 1));
        } else if (keyword == "wind") {
            KERV_TRY(const std::int32_t first, environment_integer(words, 1));
            KERV_TRY(const std::int32_t second, environment_integer(words, 2));
            metadata.wind = std::pair{first, second};
        } else if (keyword == "time") {
            KERV_TRY(const std::int32_t hour, environment_integer(words, 1));
            KERV_TRY(const std::int32_t minute, environment_integer(words, 2));
            if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
                return resource::invalid_data("invalid mission time");
            metadata.time = std::pair{hour, minute};
        } else if (keyword == "tmap") {
            KERV_TRY(const std::int32_t x, environment_integer(words, 1));
            KERV_TRY(const std::int32_t z, environment_integer(words, 2));
            KERV_TRY(const std::int32_t texture, environment_integer(words, 3));
            KERV_TRY(const std::int32_t rotation, environment_integer(words, 4));
            if (!is_tmap_position(x) || !is_tmap_position(z) || texture < 0 || texture > 299 ||
                rotation < 0 || rotation > 3)
                return resource::invalid_data("unsupported tmap placement");
            KERV_TRY_VOID(insert(TmapPlacement{std::nullopt, static_cast<std::uint64_t>(texture), x,
                                               z, static_cast<std::uint8_t>(rotation)}));
        } else if (keyword == "tmap_named") {
            if (words.size() < 2)
                return resource::invalid_data("missing named texture");
            KERV_TRY(const std::string name, map_resource_name(words[1]));
            if (name.size() > 12 || name.find('.') != std::string::npos)
                return resource::invalid_data("invalid named terrain texture");
            KERV_TRY(const std::int32_t x, environment_integer(words, 2));
            KERV_TRY(const std::int32_t z, environment_integer(words, 3));
            if (!is_tmap_position(x) || !is_tmap_position(z))
                return resource::invalid_data("unsupported tmap placement");
            KERV_TRY_VOID(insert(TmapPlacement{name + ".PIC", 0, x, z, 0}));
        }
    }
    return metadata;
}

std::string theater_picture_name(const TmapPlacement& placement, std::string_view theater_code) {
    if (placement.texture_name)
        return *placement.texture_name;
    // The first three characters (not bytes) of the code.
    std::size_t end = 0;
    for (std::size_t count = 0; end < theater_code.size();) {
        if ((static_cast<std::uint8_t>(theater_code[end]) & 0xC0) != 0x80 && count++ == 3)
            break;
        ++end;
    }
    std::string name(theater_code.substr(0, end));
    name += std::to_string(placement.texture_index);
    name += ".PIC";
    return name;
}

} // namespace kerv_formats::mission
