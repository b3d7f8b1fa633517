#include "kerv_formats/airport_scene.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/mission.hpp"
#include "kerv_formats/shape.hpp"
#include "kerv_formats/static_object.hpp"
#include "kerv_formats/theater.hpp"

#include <optional>
#include <utility>

namespace kerv_formats::airport_scene {

namespace {

// `error` with `prefix` put before its message; the kind stays.
FormatError wrapped(std::string prefix, const FormatError& error) {
    prefix += error.message;
    return resource::make_format_error_owned(error.kind, std::move(prefix));
}

} // namespace

FormatResult<std::vector<std::uint8_t>>
load_scene_resource(std::span<const lib::LibArchive> archives, std::string_view name) {
    const std::string key = kerv_codec::text::ascii_upper(name);
    for (const lib::LibArchive& archive : archives)
        if (archive.entries().contains(key))
            return lib::read_lib_resource(archive, key, kSceneResourceByteLimit);
    return std::unexpected(resource::make_format_error_owned(
        ErrorKind::NotFound, "missing airport scene resource " + std::string(name)));
}

FormatResult<std::set<std::string>>
read_scene_definitions(std::span<const lib::LibArchive> archives,
                       std::span<const std::string> scene_names) {
    std::set<std::string> result;
    std::set<std::string> types;

    for (const std::string& scene_name : scene_names) {
        KERV_TRY(const std::vector<std::uint8_t> scene, load_scene_resource(archives, scene_name));
        result.insert(kerv_codec::text::ascii_upper(scene_name));

        KERV_TRY(const mission::MissionMetadata metadata, mission::read_mission_metadata(scene));
        const std::optional<std::string_view> theater = theater::theater_code_of(metadata.map);
        if (!theater)
            return resource::invalid_data("unreviewed scenery map reference");
        result.insert(std::string(*theater) + ".T2");

        for (const auto& [position, placement] : metadata.placements) {
            std::string picture = mission::theater_picture_name(placement, *theater);
            if (result.contains(picture))
                continue;
            KERV_TRY_VOID(load_scene_resource(archives, picture));
            result.insert(std::move(picture));
        }

        KERV_TRY(const mission::MissionLayout layout,
                 mission::read_mission_layout(scene_name, scene));
        for (const mission::ObjectPlacement& placement : layout.placements)
            types.insert(placement.type_name);
    }

    if (types.size() > kMaxReferencedTypes)
        return resource::invalid_data("scene definition count exceeds bound");

    for (const std::string& type : types) {
        auto type_bytes = load_scene_resource(archives, type);
        if (!type_bytes)
            return std::unexpected(
                wrapped(type + ": required by a scene placement: ", type_bytes.error()));
        const auto record = static_object::read_ot_static(*type_bytes);
        if (!record)
            return std::unexpected(wrapped(type + ": static definition: ", record.error()));
        result.insert(type);
        if (!record->shape)
            continue;

        const std::string& shape_name = *record->shape;
        result.insert(shape_name);
        const auto shape_bytes = load_scene_resource(archives, shape_name);
        if (!shape_bytes)
            return std::unexpected(
                wrapped(shape_name + ": referred by " + type + ": ", shape_bytes.error()));
        // A shape that cannot be drawn still counts; only its textures go unchecked.
        const auto geometry = shape::shape_geometry(*shape_bytes);
        if (!geometry)
            continue;
        // A texture drawn by several polygons is read once per shape.
        std::set<std::string> checked;
        for (const shape::ShapePolygon& polygon : geometry->polygons) {
            std::string texture = kerv_codec::text::ascii_upper(polygon.texture);
            if (texture.empty() || checked.contains(texture))
                continue;
            const auto texture_bytes = load_scene_resource(archives, texture);
            if (!texture_bytes)
                return std::unexpected(
                    wrapped(texture + ": referred by " + shape_name + ": ", texture_bytes.error()));
            checked.insert(texture);
            result.insert(std::move(texture));
        }
    }
    return result;
}

} // namespace kerv_formats::airport_scene
