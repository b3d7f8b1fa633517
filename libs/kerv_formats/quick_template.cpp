#include "kerv_formats/quick_template.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/codepage.hpp"
#include "kerv_formats/mission.hpp"
#include "kerv_formats/module_tables.hpp"
#include "kerv_formats/theater.hpp"

#include <algorithm>
#include <utility>

namespace kerv_formats::quick_template {

namespace {

using namespace mission_text;

constexpr std::array<std::string_view, 12> kPlaceholderNames = {
    "sam",        "aaa",       "tank",    "afv",     "vehicle", "small",
    "hovercraft", "destroyer", "cruiser", "carrier", "cargo",   "nothing",
};

// The record keys that become fields of a TemplateObject; all others are kept as they are.
constexpr std::array<std::string_view, 13> kInterpretedKeys = {
    "type",  "pos",   "angle", "nationality", "nationality2", "nationality3", "flags",
    "speed", "alias", "skill", "react",       "searchDist",   "startTime",
};

std::unexpected<FormatError> fail(std::string_view context, std::string_view suffix) {
    return std::unexpected(resource::with_context(context, suffix));
}

// A trimmed line cut at its first white-space character: the word before it and the rest,
// trimmed (empty when the line is one word).
std::pair<std::string_view, std::string_view> split_first_word(std::string_view trimmed_line) {
    if (const auto split = split_field_line(trimmed_line))
        return *split;
    return {trimmed_line, {}};
}

struct OpenRecord {
    std::uint64_t line = 0;
    std::vector<ObjectField> fields;
};

struct OpenRoute {
    std::uint64_t line = 0;
    std::int32_t declared = 0;
    std::optional<std::int32_t> alias;
    std::vector<TemplateWaypoint> waypoints;
};

FormatResult<TemplateObject> close_record(const OpenRecord& record, const QuickTemplate& tmpl) {
    const std::string context = line_context(tmpl.stem, record.line);
    const std::span<const ObjectField> fields = record.fields;
    TemplateObject object;

    const auto type = find_object_field(fields, "type");
    if (!type)
        return fail(context, ": missing object type");
    if (type->starts_with('<')) {
        const auto placeholder = template_placeholder(*type);
        if (!placeholder)
            return fail(context, std::string(": unknown placeholder ") + std::string(*type));
        object.type = *placeholder;
    } else {
        KERV_TRY(std::string name, canonical_resource_name(*type, context));
        object.type = std::move(name);
    }

    const auto pos = find_object_field(fields, "pos");
    if (!pos)
        return fail(context, ": missing object position");
    KERV_TRY(object.pos, parse_integer_triple(*pos, context));
    if (const auto angle = find_object_field(fields, "angle")) {
        KERV_TRY(object.angle, parse_integer_triple(*angle, context));
    }

    constexpr std::array<std::string_view, 3> kNationalityKeys = {"nationality", "nationality2",
                                                                  "nationality3"};
    std::optional<std::size_t> nationality_key;
    for (std::size_t k = 0; k < kNationalityKeys.size(); ++k) {
        if (!find_object_field(fields, kNationalityKeys[k]))
            continue;
        if (nationality_key)
            return fail(context, ": conflicting nationality fields");
        nationality_key = k;
    }
    if (!nationality_key)
        return fail(context, ": object has no nationality");
    KERV_TRY(object.nationality,
             parse_retail_integer(*find_object_field(fields, kNationalityKeys[*nationality_key]),
                                  context));
    object.nationality_key = static_cast<std::uint8_t>(*nationality_key);

    KERV_TRY(const auto flags, object_field_integer(fields, "flags", context));
    KERV_TRY(const auto speed, object_field_integer(fields, "speed", context));
    KERV_TRY(const auto alias, object_field_integer(fields, "alias", context));
    object.flags = flags.value_or(0);
    object.speed = speed.value_or(0);
    object.alias = alias.value_or(0);
    KERV_TRY(object.skill, object_field_integer(fields, "skill", context));

    if (const auto react = find_object_field(fields, "react")) {
        KERV_TRY(object.react, parse_integer_triple(*react, context));
    }
    KERV_TRY(object.search_dist, object_field_integer(fields, "searchDist", context));
    KERV_TRY(object.start_time, object_field_integer(fields, "startTime", context));

    for (const ObjectField& field : fields) {
        if (std::find(kInterpretedKeys.begin(), kInterpretedKeys.end(), field.key) ==
            kInterpretedKeys.end())
            object.extra_fields.push_back(field);
    }
    object.ordinal = static_cast<std::uint32_t>(tmpl.objects.size());
    return object;
}

// U+0001 is one byte in UTF-8, so stripping it bytewise never cuts a character.
std::string_view strip_u0001(std::string_view text) {
    while (text.starts_with('\x01'))
        text.remove_prefix(1);
    while (text.ends_with('\x01'))
        text.remove_suffix(1);
    return text;
}

template <std::size_t N>
FormatResult<std::array<std::int32_t, N>> integer_array(std::string_view value,
                                                        std::string_view context) {
    KERV_TRY(const auto values, parse_integer_list(value, N, context));
    std::array<std::int32_t, N> out{};
    std::copy(values.begin(), values.end(), out.begin());
    return out;
}

// One indented line of a route block.
std::expected<void, FormatError> read_route_line(OpenRoute& route, std::string_view key,
                                                 std::string_view value, std::string_view context) {
    if (key == "w_for") {
        KERV_TRY(const std::int32_t alias, parse_retail_integer(value, context));
        if (route.alias)
            return fail(context, ": duplicate w_for");
        route.alias = alias;
        return {};
    }
    if (key == "w_index") {
        if (route.waypoints.size() >= static_cast<std::size_t>(route.declared))
            return fail(context, ": more waypoints than declared");
        KERV_TRY(const std::int32_t index, parse_retail_integer(value, context));
        if (index < 0 || static_cast<std::size_t>(index) != route.waypoints.size())
            return fail(context, ": waypoint index out of order");
        route.waypoints.emplace_back().index = index;
        return {};
    }
    if (route.waypoints.empty())
        return fail(context, ": waypoint field before w_index");

    TemplateWaypoint& waypoint = route.waypoints.back();
    if (key == "w_name") {
        if (strip_u0001(value).empty()) {
            waypoint.name.clear();
        } else {
            KERV_TRY(waypoint.name, parse_object_name(value, context));
        }
    } else if (key == "w_wng") {
        KERV_TRY(waypoint.wng, integer_array<4>(value, context));
    } else if (key == "w_goal") {
        KERV_TRY(waypoint.goal, parse_retail_integer(value, context));
    } else if (key == "w_next") {
        KERV_TRY(waypoint.next, parse_retail_integer(value, context));
    } else if (key == "w_pos2") {
        KERV_TRY(waypoint.pos2, integer_array<5>(value, context));
    } else if (key == "w_flags") {
        KERV_TRY(waypoint.flags, parse_retail_integer(value, context));
    } else if (key == "w_speed") {
        KERV_TRY(const std::int32_t speed, parse_retail_integer(value, context));
        if (speed < 0)
            return fail(context, ": negative waypoint speed");
        waypoint.speed = speed;
    } else if (key == "w_react") {
        KERV_TRY(waypoint.react, integer_array<3>(value, context));
    } else if (key == "w_searchDist") {
        KERV_TRY(waypoint.search_dist, parse_retail_integer(value, context));
    } else if (key == "w_preferredTargetId" || key == "w_preferredTargetId2") {
        KERV_TRY(waypoint.preferred_target_id, parse_retail_integer(value, context));
    } else {
        return fail(context, std::string(": unsupported waypoint field ") + std::string(key));
    }
    return {};
}

FormatResult<TemplateRoute> close_route(const OpenRoute& route, std::string_view stem) {
    const std::string context = line_context(stem, route.line);
    if (route.waypoints.size() != static_cast<std::size_t>(route.declared))
        return fail(context, ": route declares " + std::to_string(route.declared) +
                                 " waypoints and holds " + std::to_string(route.waypoints.size()));
    if (!route.alias)
        return fail(context, ": route has no w_for");
    return TemplateRoute{*route.alias, route.waypoints};
}

std::expected<void, FormatError> attach_routes(QuickTemplate& tmpl,
                                               std::vector<TemplateRoute>& routes) {
    for (TemplateRoute& route : routes) {
        const std::string alias = std::to_string(route.alias);
        TemplateObject* owner = nullptr;
        for (TemplateObject& object : tmpl.objects) {
            if (object.alias != route.alias)
                continue;
            if (owner)
                return fail(tmpl.stem, ": route alias " + alias + " is ambiguous");
            owner = &object;
        }
        if (!owner)
            return fail(tmpl.stem, ": route for unknown alias " + alias);
        if (owner->route)
            return fail(tmpl.stem, ": two routes for alias " + alias);
        owner->route = std::move(route);
    }
    return {};
}

// The stem of a canonical template name ~Q<theater><target>.M.
std::optional<std::string_view> stem_of(std::string_view name) {
    if (name.size() < 5 || !name.starts_with('~') || name[1] != 'Q' || !name.ends_with(".M"))
        return std::nullopt;
    return name.substr(1, name.size() - 3);
}

} // namespace

FormatResult<QuickTemplate> read_quick_template(std::string_view resource_name, Resource bytes) {
    if (bytes.size() > kMaxTemplateBytes)
        return resource::invalid_data("template exceeds limit");
    KERV_TRY(const std::string name, canonical_resource_name(resource_name, resource_name));
    const auto stem = stem_of(name);
    if (!stem)
        return resource::invalid_data("template name must look like ~Q<theater><target>.M");

    QuickTemplate tmpl;
    tmpl.stem = std::string(*stem);

    const auto end = std::find_if(bytes.begin(), bytes.end(),
                                  [](std::uint8_t b) { return b == 0x00 || b == 0x1A; });
    const std::string text =
        codepage::decode_code_page_text(bytes.first(static_cast<std::size_t>(end - bytes.begin())));

    std::optional<OpenRecord> record;
    std::optional<OpenRoute> route;
    std::vector<TemplateRoute> routes;

    TextLines lines(text);
    std::uint64_t number = 0;
    while (const auto raw = lines.next()) {
        ++number;
        if (raw->size() > kMaxTemplateLineBytes)
            return fail(line_context(tmpl.stem, number), ": line exceeds limit");
        const std::string_view line = trim_white_space(*raw);
        if (line.empty() || line.starts_with(';'))
            continue;
        const std::string context = line_context(tmpl.stem, number);
        const bool indented = starts_with_white_space(*raw);

        if (record) {
            if (line == ".") {
                KERV_TRY(TemplateObject object, close_record(*record, tmpl));
                tmpl.objects.push_back(std::move(object));
                record.reset();
                continue;
            }
            if (!indented)
                return fail(context, ": unterminated object record");
            const auto [key, value] = split_first_word(line);
            if (find_object_field(record->fields, key))
                return fail(context, std::string(": duplicate object field ") + std::string(key));
            if (record->fields.size() >= kMaxTemplateObjectFields)
                return fail(context, ": too many object fields");
            record->fields.push_back(ObjectField{std::string(key), std::string(value)});
            continue;
        }

        if (route) {
            if (line == ".") {
                KERV_TRY(TemplateRoute closed, close_route(*route, tmpl.stem));
                routes.push_back(std::move(closed));
                route.reset();
                continue;
            }
            if (!indented)
                return fail(context, ": unterminated route block");
            const auto [key, value] = split_first_word(line);
            KERV_TRY_VOID(read_route_line(*route, key, value, context));
            continue;
        }

        if (indented)
            return fail(context, ": indented text outside a block");
        const auto [word, argument] = split_first_word(line);
        if (kerv_codec::text::ascii_equal_ignoring_case(word, "textformat"))
            continue;
        if (kerv_codec::text::ascii_equal_ignoring_case(word, "obj") && argument.empty()) {
            if (tmpl.objects.size() >= kMaxTemplateObjects)
                return fail(context, ": too many objects");
            record = OpenRecord{number, {}};
        } else if (kerv_codec::text::ascii_equal_ignoring_case(word, "quickpos")) {
            KERV_TRY(const IntegerTriple quickpos, parse_integer_triple(argument, context));
            if (tmpl.quickpos)
                return fail(context, ": duplicate quickpos");
            tmpl.quickpos = quickpos;
        } else if (kerv_codec::text::ascii_equal_ignoring_case(word, "waypoint2")) {
            KERV_TRY(const std::int32_t count, parse_retail_integer(argument, context));
            if (count < 1 || count > kMaxRouteWaypoints)
                return fail(context, ": waypoint count outside 1 to 10");
            route = OpenRoute{number, count, std::nullopt, {}};
        } else {
            return fail(context, ": unsupported template statement");
        }
    }

    if (record)
        return fail(line_context(tmpl.stem, record->line), ": unterminated object record");
    if (route)
        return fail(line_context(tmpl.stem, route->line), ": unterminated route block");
    KERV_TRY_VOID(attach_routes(tmpl, routes));
    return tmpl;
}

std::string quick_template_resource_name(std::string_view stem) {
    std::string name = "~";
    name += stem;
    name += ".M";
    return name;
}

std::uint8_t template_nationality(const TemplateObject& object,
                                  std::optional<std::string_view> theater) {
    if (object.nationality_key != 0)
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(object.nationality));
    return mission::resolve_nationality(object.nationality, theater);
}

std::optional<TemplatePlaceholder> template_placeholder(std::string_view value) {
    if (value.size() < 2 || !value.starts_with('<') || !value.ends_with('>'))
        return std::nullopt;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < kPlaceholderNames.size(); ++i) {
        if (kerv_codec::text::ascii_equal_ignoring_case(inner, kPlaceholderNames[i]))
            return static_cast<TemplatePlaceholder>(i);
    }
    return std::nullopt;
}

std::string_view placeholder_name(TemplatePlaceholder placeholder) {
    const auto index = static_cast<std::size_t>(placeholder);
    return index < kPlaceholderNames.size() ? kPlaceholderNames[index] : std::string_view{};
}

FormatResult<std::vector<std::int32_t>>
parse_integer_list(std::string_view value, std::size_t count, std::string_view context) {
    KERV_TRY(std::vector<std::int32_t> values, module_tables::parse_integer_list(value, context));
    if (values.size() != count)
        return fail(context, ": expected " + std::to_string(count) + " integers");
    return values;
}

} // namespace kerv_formats::quick_template
