#pragma once
// A theater's airfields as the simulation sees them: the placed airfield objects, the runways
// laid on them, the airports that group runways and an alias map from object ids to the runway
// ids that stand for them. Ground contact, landing and approach guidance are answered from this
// set. The per-world airport state keeps what the tower knows (selected airport, last reply,
// hit points left per object, destroyed objects, landing clearance) and counts the ticks of a
// completed landing; it travels in world checkpoints.

#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace kerv_sim::native::runways {

using Vec2 = std::array<double, 2>; // (x, z)
using Vec3 = std::array<double, 3>; // x east, y up, z north

// ---------------------------------------------------------------------------------------------
// Boxes

struct OrientedBox {
    Vec3 center{};      // ft
    Vec3 half{};        // half extents across, up and along, ft
    double heading = 0; // radians
    double pitch = 0;
    double bank = 0;

    bool operator==(const OrientedBox&) const = default;
};

// The box's right, up and forward axes in world components.
struct BoxAxes {
    Vec3 right{};
    Vec3 up{};
    Vec3 forward{};
};

BoxAxes oriented_box_axes(const OrientedBox& box);

// ---------------------------------------------------------------------------------------------
// The runway set

struct AirfieldObject {
    std::uint32_t id = 0;    // not 0, unique in the set
    std::int32_t points = 0; // hit points when intact
    std::string name;
    std::string file; // retail object file, possibly with a directory
    OrientedBox box;
    std::array<double, 2> further{}; // finite, not negative; the world's builder gives them meaning
};

struct Runway {
    std::uint32_t object = 0; // the airfield object it lies on; the runway's key
    std::uint32_t airport = 0;
    std::string name;
    OrientedBox surface;    // the paved slab
    Vec3 approach_center{}; // middle of the runway, on its surface
    double elevation_ft = 0;
    double heading = 0; // runway direction, radians
    double length_ft = 0;
};

struct Airport {
    std::uint32_t id = 0;
    std::vector<std::uint32_t> runways; // runway ids, possibly aliases
};

struct RunwaySet {
    std::vector<AirfieldObject> objects;
    std::vector<Runway> runways;
    std::vector<Airport> airports;
    std::map<std::uint32_t, std::uint32_t> aliases; // an absent id stands for itself
};

enum class ApproachEnd : std::uint8_t { Near = 0, Far = 1 };

// A runway is short below this length.
inline constexpr double kShortRunwayFt = 2000.0;

// "invalid or duplicate static object" or "runway references invalid object".
std::expected<void, std::string> validate_static_objects(const RunwaySet& set);

std::uint32_t resolve_runway_alias(const RunwaySet& set, std::uint32_t id);

struct RunwayLookup {
    const Runway* runway = nullptr; // nullptr when no runway lies on the resolved id
    std::uint32_t resolved = 0;
};
RunwayLookup runway_by_id(const RunwaySet& set, std::uint32_t id);

const Airport* airport_by_id(const RunwaySet& set, std::uint32_t id);

// False when the id names no runway.
bool is_runway_short(const RunwaySet& set, std::uint32_t id);

// The object (not resolved through the aliases) is a dirt strip: the last path component of its
// file is "dtstrp.ot" in any ASCII case.
bool is_dirt_strip(const RunwaySet& set, std::uint32_t id);

// Every listed id that names a runway names a short one, and at least one does.
bool airport_all_runways_short(const RunwaySet& set, const Airport& airport);

// ---------------------------------------------------------------------------------------------
// Runway geometry

struct RunwayHeight {
    std::uint32_t object = 0;
    double height = 0;
};

// The runway under (x, z), the smallest object id where runways overlap, with its surface height.
std::optional<RunwayHeight> runway_height_at(const RunwaySet& set, double x, double z);

// The height of the runway's surface plane at (x, z), without a containment test; none when the
// surface is within 1e-6 of vertical.
std::optional<double> runway_surface_height(const Runway& runway, double x, double z);

struct RunwayFootprint {
    Vec2 minimum{}; // (x, z), 1 ft outside the corners
    Vec2 maximum{};
    double highest = 0; // highest surface height at the corners
};
std::optional<RunwayFootprint> runway_footprint(const Runway& runway);

struct DeparturePoint {
    Vec3 point{};
    double heading = 0;
};
DeparturePoint runway_departure_point(const Runway& runway);

// The threshold of an end (horizontal (x, z)) and the landing direction there.
Vec2 runway_end_point(const Runway& runway, ApproachEnd end);
double runway_landing_heading(const Runway& runway, ApproachEnd end);

// 1000 ft past the threshold along the landing direction, on the surface.
Vec3 runway_aim_point(const Runway& runway, ApproachEnd end);

// The 3-degree glide path that meets the runway at the aim point, `distance_ft` to go from the
// threshold.
double glide_path_height(double distance_ft);
double threshold_crossing_height();

struct ApproachPose {
    Vec3 position{};
    Vec3 velocity{};
};

struct RunwayApproach {
    Vec2 offset{};       // (x, z) of the aircraft from the threshold
    double to_go_ft = 0; // distance to the threshold along the landing direction
    double distance_ft = 0;
};

// The aircraft flies towards the end (within 45 degrees), short of it, within 5 nm and 4000 ft.
std::optional<RunwayApproach> approach_to_runway_end(const ApproachPose& pose, const Runway& runway,
                                                     ApproachEnd end);

// The height of the box's top at (x, z) when the top is no steeper than `max_slope_deg` and the
// box is at least `min_half` across and along.
std::optional<double> box_top_height(const OrientedBox& box, double x, double z,
                                     double max_slope_deg, double min_half);

// The fraction along a -> b where the segment enters the box (0 when it starts inside).
std::optional<double> segment_hits_oriented_box(const OrientedBox& box, const Vec3& a,
                                                const Vec3& b);

struct LandingChoice {
    std::uint32_t runway = 0; // as the airport lists it
    ApproachEnd end = ApproachEnd::Near;

    bool operator==(const LandingChoice&) const = default;
};

// The nearest usable runway end of the airport: intact, existing and not short.
std::optional<LandingChoice>
choose_landing_runway(const std::map<std::uint32_t, std::int32_t>& points, const RunwaySet& set,
                      double x, double z, std::uint32_t airport);

// ---------------------------------------------------------------------------------------------
// Tower replies and events

enum class DeclineReason : std::uint8_t {
    NoAirport = 0,
    NoRunway = 1,
    Hostile = 2,
    NeutralPermission = 3,
    UnknownAllegiance = 4,
    RunwayDisabled = 5,
};

struct TowerReply;

struct ReplySelected {
    std::uint32_t airport = 0;
    bool operator==(const ReplySelected&) const = default;
};
struct ReplyCleared {
    std::uint32_t airport = 0;
    std::uint32_t runway = 0;
    ApproachEnd end = ApproachEnd::Near;
    bool operator==(const ReplyCleared&) const = default;
};
struct ReplyLanded {
    std::uint32_t airport = 0;
    std::uint32_t runway = 0;
    bool operator==(const ReplyLanded&) const = default;
};
struct ReplyDeclined {
    std::optional<std::uint32_t> airport;
    DeclineReason reason = DeclineReason::NoAirport;
    bool operator==(const ReplyDeclined&) const = default;
};
// The same answer given again; owns a copy of it (a default one holds Selected {0}).
struct ReplyRepeated {
    std::unique_ptr<TowerReply> inner;

    ReplyRepeated();
    explicit ReplyRepeated(TowerReply reply);
    ReplyRepeated(const ReplyRepeated& other);
    ReplyRepeated(ReplyRepeated&& other) noexcept;
    ReplyRepeated& operator=(const ReplyRepeated& other);
    ReplyRepeated& operator=(ReplyRepeated&& other) noexcept;
    ~ReplyRepeated();
    bool operator==(const ReplyRepeated& other) const;
};
struct ReplyCancelled {
    std::optional<std::uint32_t> airport;
    bool operator==(const ReplyCancelled&) const = default;
};

struct TowerReply {
    using Selected = ReplySelected;
    using Cleared = ReplyCleared;
    using Landed = ReplyLanded;
    using Declined = ReplyDeclined;
    using Repeated = ReplyRepeated;
    using Cancelled = ReplyCancelled;

    // The alternatives in the order of their coding tags.
    std::variant<Selected, Cleared, Landed, Declined, Repeated, Cancelled> value;

    bool operator==(const TowerReply&) const = default;
};

struct EventReply {
    TowerReply reply;
    bool operator==(const EventReply&) const = default;
};
struct EventTargetDestroyed {
    std::uint32_t object = 0;
    bool operator==(const EventTargetDestroyed&) const = default;
};
struct EventClearanceInvalidated {
    std::uint32_t runway = 0;
    bool operator==(const EventClearanceInvalidated&) const = default;
};
struct EventLandingComplete {
    std::uint32_t airport = 0;
    std::uint32_t runway = 0;
    bool operator==(const EventLandingComplete&) const = default;
};

struct TowerEvent {
    using Reply = EventReply;
    using TargetDestroyed = EventTargetDestroyed;
    using ClearanceInvalidated = EventClearanceInvalidated;
    using LandingComplete = EventLandingComplete;

    std::variant<Reply, TargetDestroyed, ClearanceInvalidated, LandingComplete> value;

    bool operator==(const TowerEvent&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Airport state

struct Clearance {
    std::uint32_t airport = 0;
    std::uint32_t runway = 0;
    ApproachEnd end = ApproachEnd::Near;

    bool operator==(const Clearance&) const = default;
};

struct AirportState {
    std::optional<std::uint32_t> selected;
    std::optional<TowerReply> reply;
    std::map<std::uint32_t, std::int32_t> points; // hit points left per object id
    std::set<std::uint32_t> destroyed;
    std::optional<Clearance> clearance;
    std::uint16_t landing_ticks = 0;

    bool operator==(const AirportState&) const = default;
};

// What one world tick tells the landing rule about the player's aircraft.
struct LandingSample {
    Vec3 position{};
    double ground_speed_fps = 0;
    bool on_runway_ground = false; // resting on the ground on a runway
    bool alive = false;
};

// Consecutive qualifying ticks that complete a landing (two seconds), and the speed below which
// a rolling aircraft counts as stopped (30 knots).
inline constexpr std::uint16_t kLandingTicks = 240;
inline constexpr double kLandingSpeedFps = 50.63433333333334;

// Validates the set; on failure the text is returned and the state is not touched.
std::expected<AirportState, std::string> airport_state_new(const RunwaySet& set);
std::expected<void, std::string> reset_airport_state(AirportState& state, const RunwaySet& set);

// Once per world tick, after live combat.
std::vector<TowerEvent> airport_state_update(AirportState& state, const RunwaySet& set,
                                             const LandingSample& sample);

// Keeps a copy of the reply as the tower's last reply and reports it. A chain of repeats is kept
// as one repeat of the innermost reply.
std::vector<TowerEvent> post_tower_reply(AirportState& state, const TowerReply& reply);

// ---------------------------------------------------------------------------------------------
// Checkpoint coding

// A tower reply: the variant tag as a varint, then the fields against zero; a repeat is one tag 4
// and then its inner reply. `depth` counts the repeat wrappers around this reply: at most four
// are written or read (a fifth is ValueOutOfRange for the writer, "an airport reply repeats too
// deep" for the reader). No baseline takes part. A repeat that holds no reply (a moved-from
// value) is a programming error: std::logic_error.
checkpoint::CheckpointResult<void>
serialize_tower_reply(checkpoint::WriteStream& s, const TowerReply& reply, unsigned depth = 0);
checkpoint::CheckpointResult<void> serialize_tower_reply(checkpoint::ReadStream& s,
                                                         TowerReply& reply, unsigned depth = 0);

checkpoint::CheckpointResult<void> encode_tower_reply(const TowerReply& reply,
                                                      checkpoint::BitWriter& writer);
checkpoint::CheckpointResult<TowerReply> decode_tower_reply(checkpoint::BitReader& reader,
                                                            unsigned depth = 0);

// The clearance: airport and runway against the baseline's, then the end as a varint.
checkpoint::CheckpointResult<void> serialize(checkpoint::WriteStream& s, const Clearance& clearance,
                                             const Clearance* baseline);
checkpoint::CheckpointResult<void> serialize(checkpoint::ReadStream& s, Clearance& clearance,
                                             const Clearance* baseline);

// The airport state: the points map, the destroyed set, the selection, the clearance, the
// tower's last reply (against no baseline), the landing tick count.
checkpoint::CheckpointResult<void> serialize(checkpoint::WriteStream& s, const AirportState& state,
                                             const AirportState* baseline);
checkpoint::CheckpointResult<void> serialize(checkpoint::ReadStream& s, AirportState& state,
                                             const AirportState* baseline);

checkpoint::CheckpointResult<void> encode_airport_state(const AirportState& state,
                                                        checkpoint::BitWriter& writer,
                                                        const AirportState* baseline = nullptr);
checkpoint::CheckpointResult<AirportState>
decode_airport_state(checkpoint::BitReader& reader, const AirportState* baseline = nullptr);

} // namespace kerv_sim::native::runways
