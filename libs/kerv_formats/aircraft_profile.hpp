#pragma once
// The resources an import copies for a set of aircraft: each aircraft's record, cockpit art,
// fonts, menu, palette, sounds and shapes, optionally the shared combat effects and every weapon
// and equipment record, and everything those resources name, found by reading the records and
// by scanning the other resources for names. Reads the archives, changes nothing.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_formats/resource.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kerv_formats::aircraft_profile {

using aircraft::AircraftId;

// Bounds of the walk: a malformed archive cannot grow it without end.
inline constexpr std::size_t kMaxDependencyNames = 4096;
inline constexpr std::size_t kMaxDependencyEdges = 32768;

// Labels of the edges that root the walk, in place of a resource name.
inline constexpr std::string_view kSelectedProfileRoot = "@selected-profile";
inline constexpr std::string_view kCombatEffectsRoot = "@VH-combat-effects";

// Why one resource depends on another.
enum class EdgeReason : std::uint8_t {
    // A name the selection itself requires (from a root label).
    ProfileRoot,
    // The weapon a host keeps on a station of the aircraft.
    HostRetainedStationSeed,
    // The "$" thumbnail picture of a tank record.
    GeneratedTankThumbnail,
    // A string statement of a record naming a resource.
    BrfString,
    // A symbol statement: native code the system does not run.
    NativeSymbolUnimplemented,
    // A name found in a resource's bytes.
    LiteralCandidate,
    // A resource name in a companion record that no archive holds.
    UnresolvedModuleCandidate,
    // A "~" art name that no archive holds, as is or as a picture.
    UnresolvedArtCandidate,
};

// "profile-root", "host-retained-station-seed", "generated-tank-thumbnail", "brf-string",
// "native-symbol-unimplemented", "literal-candidate", "unresolved-module-candidate",
// "unresolved-art-candidate".
std::string_view edge_reason_name(EdgeReason reason);

struct DependencyEdge {
    // A resource name or a root label.
    std::string from;
    std::string to;
    EdgeReason reason = EdgeReason::ProfileRoot;
    // The target is in the archives.
    bool resolved = false;

    auto operator<=>(const DependencyEdge&) const = default;
    bool operator==(const DependencyEdge&) const = default;
};

struct AircraftProfile {
    // The resource names to import, as the archives store them.
    std::set<std::string> dependencies;
    // Every distinct edge the walk recorded.
    std::set<DependencyEdge> edges;
};

// The shared combat effects (sounds, shapes and pictures), in the order they are required.
std::span<const std::string_view> combat_effect_names();

// The resources `identities` need (repeats allowed), and with `all_combat_records` also every
// weapon and equipment record, closed over the names they refer to. Archives later in the list
// take precedence when one name is held by several. A missing resource fails the load with a
// message naming it and, for a reference found while reading, the resource that refers to it.
FormatResult<AircraftProfile> load_aircraft_profile(std::span<const lib::LibArchive> archives,
                                                    std::span<const AircraftId> identities,
                                                    bool all_combat_records);

// The dependency names of load_aircraft_profile alone.
FormatResult<std::set<std::string>>
aircraft_import_dependencies(std::span<const lib::LibArchive> archives,
                             std::span<const AircraftId> identities, bool all_combat_records);

} // namespace kerv_formats::aircraft_profile
