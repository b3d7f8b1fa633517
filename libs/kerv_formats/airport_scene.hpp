#pragma once
// Airport scene definitions: "textFormat" resources whose placements put static objects on a
// theater map. The walk over a set of scenes proves that every resource they need (theater
// map, terrain textures, static-object records, their shapes and the shapes' textures) is in
// the archives, and names them all, so that the import can copy exactly that set.

#include "kerv_formats/lib.hpp"
#include "kerv_formats/resource.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::airport_scene {

// Per-resource byte limit of every read of the walk (16 MiB; exactly that passes).
inline constexpr std::uint64_t kSceneResourceByteLimit = 16ull * 1024 * 1024;
// Most distinct placement types all scenes together may name.
inline constexpr std::size_t kMaxReferencedTypes = 2048;

// The bytes of `name` from the first archive that holds it (names compared in ASCII upper
// case). A name in no archive fails with kind NotFound and "missing airport scene resource "
// followed by the name as given.
FormatResult<std::vector<std::uint8_t>>
load_scene_resource(std::span<const lib::LibArchive> archives, std::string_view name);

// Every resource the scenes need, upper-cased, in byte order: the scenes themselves, the ".T2"
// name of each theater map, the terrain textures, the placement types and, for each type, its
// shape and the textures the shape draws with. Each of these except the ".T2" names is read to
// prove it exists. The first failure ends the walk; a reference that cannot be read is reported
// with the resource that needs it, keeping the kind of the underlying error.
FormatResult<std::set<std::string>>
read_scene_definitions(std::span<const lib::LibArchive> archives,
                       std::span<const std::string> scene_names);

} // namespace kerv_formats::airport_scene
