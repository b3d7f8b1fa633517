#include "kerv_sim/native/runways.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_sim/checkpoint/id_set.hpp"

#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace kerv_sim::native::runways {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTanThreeDegrees = 0.05240777928304121;
constexpr double kAimDistanceFt = 1000.0;
constexpr double kVerticalLimit = 1e-6;
constexpr double kFiveNauticalMilesFt = 30380.6;
constexpr double kApproachCeilingFt = 4000.0;
constexpr double kCos45 = 0.7071067811865476;

bool finite3(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool positive_finite3(const Vec3& v) {
    for (const double c : v) {
        if (!std::isfinite(c) || !(c > 0.0))
            return false;
    }
    return true;
}

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double norm(const Vec3& v) {
    return std::sqrt(dot(v, v));
}

// Both the runway height and the landing rule use this containment test on the surface
// rectangle: a bounding circle, then the rectangle turned by the surface heading only.
bool inside_surface_rectangle(const OrientedBox& surface, double x, double z) {
    const double dx = x - surface.center[0];
    const double dz = z - surface.center[2];
    const double h0 = surface.half[0];
    const double h2 = surface.half[2];
    if (dx * dx + dz * dz > (h0 * h0 + h2 * h2) * 1.000000001 + 1e-6)
        return false;
    const double c = std::cos(surface.heading);
    const double s = std::sin(surface.heading);
    return std::fabs(dx * c - dz * s) <= h0 && std::fabs(dx * s + dz * c) <= h2;
}

bool near_vertical(const OrientedBox& box) {
    return std::fabs(std::cos(box.pitch) * std::cos(box.bank)) < kVerticalLimit;
}

// The height at (x, z) of the plane through `point` with normal `up`.
double plane_height(const Vec3& up, const Vec3& point, double x, double z) {
    return point[1] - (up[0] * (x - point[0]) + up[2] * (z - point[2])) / up[1];
}

} // namespace

BoxAxes oriented_box_axes(const OrientedBox& box) {
    const double sh = std::sin(box.heading);
    const double ch = std::cos(box.heading);
    const double sp = std::sin(box.pitch);
    const double cp = std::cos(box.pitch);
    const double sb = std::sin(box.bank);
    const double cb = std::cos(box.bank);
    BoxAxes axes;
    axes.right = {ch * cb + sh * sp * sb, -cp * sb, -sh * cb + ch * sp * sb};
    axes.up = {ch * sb - sh * sp * cb, cp * cb, -sh * sb - ch * sp * cb};
    axes.forward = {sh * cp, sp, ch * cp};
    return axes;
}

// ---------------------------------------------------------------------------------------------
// Set construction and lookups

std::expected<void, std::string> validate_static_objects(const RunwaySet& set) {
    std::set<std::uint32_t> seen;
    for (const AirfieldObject& object : set.objects) {
        const OrientedBox& box = object.box;
        const bool valid = object.id != 0 && object.points > 0 && finite3(box.center) &&
                           positive_finite3(box.half) && std::isfinite(box.heading) &&
                           std::isfinite(box.pitch) && std::isfinite(box.bank) &&
                           std::isfinite(object.further[0]) && !(object.further[0] < 0.0) &&
                           std::isfinite(object.further[1]) && !(object.further[1] < 0.0);
        if (!valid || !seen.insert(object.id).second)
            return std::unexpected(std::string("invalid or duplicate static object"));
    }
    for (const Runway& runway : set.runways) {
        const OrientedBox& surface = runway.surface;
        const bool valid = seen.contains(runway.object) && std::isfinite(runway.length_ft) &&
                           runway.length_ft > 0.0 && std::isfinite(runway.elevation_ft) &&
                           std::isfinite(runway.heading) && finite3(surface.center) &&
                           positive_finite3(surface.half) && std::isfinite(surface.heading) &&
                           std::isfinite(surface.pitch) && std::isfinite(surface.bank);
        if (!valid)
            return std::unexpected(std::string("runway references invalid object"));
    }
    return {};
}

std::uint32_t resolve_runway_alias(const RunwaySet& set, std::uint32_t id) {
    const auto found = set.aliases.find(id);
    return found == set.aliases.end() ? id : found->second;
}

RunwayLookup runway_by_id(const RunwaySet& set, std::uint32_t id) {
    RunwayLookup lookup;
    lookup.resolved = resolve_runway_alias(set, id);
    for (const Runway& runway : set.runways) {
        if (runway.object == lookup.resolved) {
            lookup.runway = &runway;
            break;
        }
    }
    return lookup;
}

const Airport* airport_by_id(const RunwaySet& set, std::uint32_t id) {
    const std::uint32_t resolved = resolve_runway_alias(set, id);
    for (const Airport& airport : set.airports) {
        if (airport.id == resolved)
            return &airport;
    }
    return nullptr;
}

bool is_runway_short(const RunwaySet& set, std::uint32_t id) {
    const Runway* runway = runway_by_id(set, id).runway;
    return runway != nullptr && runway->length_ft < kShortRunwayFt;
}

bool is_dirt_strip(const RunwaySet& set, std::uint32_t id) {
    for (const AirfieldObject& object : set.objects) {
        if (object.id != id)
            continue;
        std::string_view file = object.file;
        const std::size_t slash = file.find_last_of("/\\");
        if (slash != std::string_view::npos)
            file.remove_prefix(slash + 1);
        return kerv_codec::text::ascii_equal_ignoring_case(file, "dtstrp.ot");
    }
    return false;
}

bool airport_all_runways_short(const RunwaySet& set, const Airport& airport) {
    bool any = false;
    for (const std::uint32_t id : airport.runways) {
        const Runway* runway = runway_by_id(set, id).runway;
        if (runway == nullptr)
            continue;
        if (!(runway->length_ft < kShortRunwayFt))
            return false;
        any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------------------------
// Runway geometry

std::optional<RunwayHeight> runway_height_at(const RunwaySet& set, double x, double z) {
    std::optional<RunwayHeight> best;
    for (const Runway& runway : set.runways) {
        if (!inside_surface_rectangle(runway.surface, x, z) || near_vertical(runway.surface))
            continue;
        if (best.has_value() && !(runway.object < best->object))
            continue;
        const Vec3 up = oriented_box_axes(runway.surface).up;
        best = RunwayHeight{runway.object, plane_height(up, runway.approach_center, x, z)};
    }
    return best;
}

std::optional<double> runway_surface_height(const Runway& runway, double x, double z) {
    if (near_vertical(runway.surface))
        return std::nullopt;
    const Vec3 up = oriented_box_axes(runway.surface).up;
    return plane_height(up, runway.approach_center, x, z);
}

std::optional<RunwayFootprint> runway_footprint(const Runway& runway) {
    if (near_vertical(runway.surface))
        return std::nullopt;
    const OrientedBox& surface = runway.surface;
    const double c = std::cos(surface.heading);
    const double s = std::sin(surface.heading);
    const Vec2 right{surface.half[0] * c, surface.half[0] * -s};
    const Vec2 along{surface.half[2] * s, surface.half[2] * c};
    RunwayFootprint footprint;
    bool first = true;
    for (const double sr : {1.0, -1.0}) {
        for (const double sa : {1.0, -1.0}) {
            const double x = surface.center[0] + sr * right[0] + sa * along[0];
            const double z = surface.center[2] + sr * right[1] + sa * along[1];
            const double y = runway_surface_height(runway, x, z).value_or(std::nan(""));
            if (first) {
                footprint.minimum = {x, z};
                footprint.maximum = {x, z};
                footprint.highest = y;
                first = false;
            } else {
                footprint.minimum = {std::fmin(footprint.minimum[0], x),
                                     std::fmin(footprint.minimum[1], z)};
                footprint.maximum = {std::fmax(footprint.maximum[0], x),
                                     std::fmax(footprint.maximum[1], z)};
                footprint.highest = std::fmax(footprint.highest, y);
            }
        }
    }
    footprint.minimum = {footprint.minimum[0] - 1.0, footprint.minimum[1] - 1.0};
    footprint.maximum = {footprint.maximum[0] + 1.0, footprint.maximum[1] + 1.0};
    return footprint;
}

Vec2 runway_end_point(const Runway& runway, ApproachEnd end) {
    const double dx = std::sin(runway.heading);
    const double dz = std::cos(runway.heading);
    const double half = runway.length_ft / 2.0;
    const Vec3& c = runway.approach_center;
    if (end == ApproachEnd::Near)
        return {c[0] - dx * half, c[2] - dz * half};
    return {c[0] + dx * half, c[2] + dz * half};
}

double runway_landing_heading(const Runway& runway, ApproachEnd end) {
    if (end == ApproachEnd::Near)
        return runway.heading;
    double h = std::fmod(runway.heading + kPi, kTwoPi);
    if (h < 0.0)
        h += kTwoPi;
    return h;
}

DeparturePoint runway_departure_point(const Runway& runway) {
    const double g = std::fmin(0.05 * runway.length_ft, 100.0);
    const Vec2 near = runway_end_point(runway, ApproachEnd::Near);
    const double dx = std::sin(runway.heading);
    const double dz = std::cos(runway.heading);
    return {{near[0] + dx * g, runway.elevation_ft, near[1] + dz * g}, runway.heading};
}

Vec3 runway_aim_point(const Runway& runway, ApproachEnd end) {
    const Vec2 threshold = runway_end_point(runway, end);
    const double hh = runway_landing_heading(runway, end);
    const double x = threshold[0] + std::sin(hh) * kAimDistanceFt;
    const double z = threshold[1] + std::cos(hh) * kAimDistanceFt;
    const double y = runway_surface_height(runway, x, z).value_or(runway.elevation_ft);
    return {x, y, z};
}

double glide_path_height(double distance_ft) {
    return std::fmax(distance_ft + kAimDistanceFt, 0.0) * kTanThreeDegrees;
}

double threshold_crossing_height() {
    return 52.40777928304121;
}

std::optional<RunwayApproach> approach_to_runway_end(const ApproachPose& pose, const Runway& runway,
                                                     ApproachEnd end) {
    if (!finite3(pose.position) || !finite3(pose.velocity))
        return std::nullopt;
    const double x = pose.position[0];
    const double y = pose.position[1];
    const double z = pose.position[2];
    const Vec2 threshold = runway_end_point(runway, end);
    const Vec3 to_threshold{threshold[0] - x, runway.elevation_ft - y, threshold[1] - z};
    const double distance = norm(to_threshold);
    const double speed = norm(pose.velocity);
    if (!std::isfinite(distance) || !(distance > 1e-12) || !std::isfinite(speed) ||
        !(speed > 1e-12))
        return std::nullopt;
    const double cosine = dot(to_threshold, pose.velocity) / (distance * speed);
    if (!(cosine + 1e-12 >= kCos45))
        return std::nullopt;
    const Vec2 w{x - threshold[0], z - threshold[1]};
    const double horizontal = std::sqrt(w[0] * w[0] + w[1] * w[1]);
    if (y - runway.elevation_ft > kApproachCeilingFt || horizontal > kFiveNauticalMilesFt)
        return std::nullopt;
    const double hh = runway_landing_heading(runway, end);
    const double along = std::sin(hh) * w[0] + std::cos(hh) * w[1];
    if (!(along < 0.0))
        return std::nullopt;
    return RunwayApproach{w, -along, horizontal};
}

std::optional<double> box_top_height(const OrientedBox& box, double x, double z,
                                     double max_slope_deg, double min_half) {
    if (min_half > box.half[0] || min_half > box.half[2])
        return std::nullopt;
    const double dx = x - box.center[0];
    const double dz = z - box.center[2];
    const double reach =
        std::sqrt(box.half[0] * box.half[0] + box.half[2] * box.half[2]) + box.half[1] + 1.0;
    if (std::sqrt(dx * dx + dz * dz) > reach)
        return std::nullopt;
    if (std::cos(max_slope_deg * kDegToRad) > std::cos(box.pitch) * std::cos(box.bank))
        return std::nullopt;
    const BoxAxes axes = oriented_box_axes(box);
    const Vec3 top{box.center[0] + box.half[1] * axes.up[0],
                   box.center[1] + box.half[1] * axes.up[1],
                   box.center[2] + box.half[1] * axes.up[2]};
    const double y = plane_height(axes.up, top, x, z);
    // A slope limit of 90 degrees or more lets a vertical top through; it has no height.
    if (!std::isfinite(y))
        return std::nullopt;
    const Vec3 p{x - box.center[0], y - box.center[1], z - box.center[2]};
    if (std::fabs(dot(axes.right, p)) <= box.half[0] &&
        std::fabs(dot(axes.forward, p)) <= box.half[2])
        return y;
    return std::nullopt;
}

std::optional<double> segment_hits_oriented_box(const OrientedBox& box, const Vec3& a,
                                                const Vec3& b) {
    // A segment with a non-finite end would otherwise slip through every slab as a hit at 0.
    if (!finite3(a) || !finite3(b))
        return std::nullopt;
    const BoxAxes axes = oriented_box_axes(box);
    const Vec3 ra{a[0] - box.center[0], a[1] - box.center[1], a[2] - box.center[2]};
    const Vec3 rb{b[0] - box.center[0], b[1] - box.center[1], b[2] - box.center[2]};
    double lower = 0.0;
    double upper = 1.0;
    const std::array<std::pair<const Vec3*, double>, 3> slabs{
        {{&axes.right, box.half[0]}, {&axes.up, box.half[1]}, {&axes.forward, box.half[2]}}};
    for (const auto& [axis, e] : slabs) {
        const double p0 = dot(*axis, ra);
        const double delta = dot(*axis, rb) - p0;
        if (std::fabs(delta) < 1e-12) {
            if (std::fabs(p0) > e)
                return std::nullopt;
            continue;
        }
        double t1 = (e - p0) / delta;
        double t2 = (-e - p0) / delta;
        if (t1 > t2)
            std::swap(t1, t2);
        lower = std::fmax(lower, t1);
        upper = std::fmin(upper, t2);
        if (lower > upper)
            return std::nullopt;
    }
    return lower;
}

std::optional<LandingChoice>
choose_landing_runway(const std::map<std::uint32_t, std::int32_t>& points, const RunwaySet& set,
                      double x, double z, std::uint32_t airport) {
    const Airport* found = nullptr;
    for (const Airport& candidate : set.airports) {
        if (candidate.id == airport) {
            found = &candidate;
            break;
        }
    }
    if (found == nullptr || found->runways.empty() || points.empty())
        return std::nullopt;
    std::optional<LandingChoice> best;
    double best_distance = 0.0;
    for (const std::uint32_t id : found->runways) {
        const auto entry = points.find(id);
        if (entry == points.end() || entry->second <= 0)
            continue;
        const Runway* runway = runway_by_id(set, id).runway;
        if (runway == nullptr || runway->length_ft < kShortRunwayFt)
            continue;
        const Vec2 near = runway_end_point(*runway, ApproachEnd::Near);
        const Vec2 far = runway_end_point(*runway, ApproachEnd::Far);
        const double near_d = (x - near[0]) * (x - near[0]) + (z - near[1]) * (z - near[1]);
        const double far_d = (x - far[0]) * (x - far[0]) + (z - far[1]) * (z - far[1]);
        const bool use_far = far_d < near_d;
        const double distance = use_far ? far_d : near_d;
        const LandingChoice choice{id, use_far ? ApproachEnd::Far : ApproachEnd::Near};
        if (!best.has_value()) {
            best = choice;
            best_distance = distance;
            continue;
        }
        const std::strong_ordering order = std::strong_order(distance, best_distance);
        if (order < 0 || (order == 0 && id < best->runway)) {
            best = choice;
            best_distance = distance;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Tower replies

ReplyRepeated::ReplyRepeated() : inner(std::make_unique<TowerReply>()) {}

ReplyRepeated::ReplyRepeated(TowerReply reply)
    : inner(std::make_unique<TowerReply>(std::move(reply))) {}

ReplyRepeated::ReplyRepeated(const ReplyRepeated& other)
    : inner(other.inner == nullptr ? nullptr : std::make_unique<TowerReply>(*other.inner)) {}

ReplyRepeated::ReplyRepeated(ReplyRepeated&& other) noexcept = default;

ReplyRepeated& ReplyRepeated::operator=(const ReplyRepeated& other) {
    if (this != &other)
        inner = other.inner == nullptr ? nullptr : std::make_unique<TowerReply>(*other.inner);
    return *this;
}

ReplyRepeated& ReplyRepeated::operator=(ReplyRepeated&& other) noexcept = default;

ReplyRepeated::~ReplyRepeated() = default;

bool ReplyRepeated::operator==(const ReplyRepeated& other) const {
    if (inner == nullptr || other.inner == nullptr)
        return inner == other.inner;
    return *inner == *other.inner;
}

// ---------------------------------------------------------------------------------------------
// Airport state

std::expected<AirportState, std::string> airport_state_new(const RunwaySet& set) {
    AirportState state;
    KERV_TRY_VOID(reset_airport_state(state, set));
    return state;
}

std::expected<void, std::string> reset_airport_state(AirportState& state, const RunwaySet& set) {
    KERV_TRY_VOID(validate_static_objects(set));
    state.selected.reset();
    state.reply.reset();
    state.points.clear();
    for (const AirfieldObject& object : set.objects)
        state.points.emplace(object.id, object.points);
    state.destroyed.clear();
    state.clearance.reset();
    state.landing_ticks = 0;
    return {};
}

std::vector<TowerEvent> airport_state_update(AirportState& state, const RunwaySet& set,
                                             const LandingSample& sample) {
    if (!state.clearance.has_value()) {
        state.landing_ticks = 0;
        return {};
    }
    const Clearance clearance = *state.clearance;
    const auto entry = state.points.find(clearance.runway);
    if (entry == state.points.end() || entry->second < 1) {
        state.clearance.reset();
        state.landing_ticks = 0;
        return {TowerEvent{TowerEvent::ClearanceInvalidated{clearance.runway}}};
    }
    const Runway* runway = runway_by_id(set, clearance.runway).runway;
    if (runway == nullptr) {
        state.landing_ticks = 0;
        return {};
    }
    const bool stopped_on_runway =
        sample.on_runway_ground && sample.alive &&
        inside_surface_rectangle(runway->surface, sample.position[0], sample.position[2]) &&
        sample.ground_speed_fps < kLandingSpeedFps;
    if (!stopped_on_runway) {
        state.landing_ticks = 0;
        return {};
    }
    if (state.landing_ticks < UINT16_MAX)
        ++state.landing_ticks;
    if (state.landing_ticks < kLandingTicks)
        return {};
    state.clearance.reset();
    state.landing_ticks = 0;
    state.reply = TowerReply{TowerReply::Landed{clearance.airport, clearance.runway}};
    return {TowerEvent{TowerEvent::LandingComplete{clearance.airport, clearance.runway}}};
}

std::vector<TowerEvent> post_tower_reply(AirportState& state, const TowerReply& reply) {
    // A repeat of a repeat says no more than one repeat: keep one wrapper, so that replies
    // posted again and again never outgrow what a checkpoint can carry.
    const TowerReply* kept = &reply;
    while (const auto* outer = std::get_if<ReplyRepeated>(&kept->value)) {
        if (outer->inner == nullptr || !std::holds_alternative<ReplyRepeated>(outer->inner->value))
            break;
        kept = outer->inner.get();
    }
    TowerReply posted = *kept;
    state.reply = posted;
    return {TowerEvent{TowerEvent::Reply{std::move(posted)}}};
}

// ---------------------------------------------------------------------------------------------
// Checkpoint coding

namespace {

using checkpoint::baseline_of;
using checkpoint::CheckpointError;
using checkpoint::CheckpointResult;
using checkpoint::Io;
using checkpoint::ReadStream;
using checkpoint::Stream;
using checkpoint::WriteStream;

constexpr checkpoint::EnumTag kApproachEndTag{"ApproachEnd", 2};
constexpr checkpoint::EnumTag kDeclineReasonTag{"DeclineReason", 6};
// Repeat wrappers around one reply that a reader accepts, and so a writer writes.
constexpr unsigned kMaxReplyRepeats = 4;

// The fields of one alternative; ids against zero, a repeat's inner reply one level deeper.
template <Stream S, class V>
CheckpointResult<void> serialize_reply_fields(S& s, V& reply, unsigned depth) {
    using T = std::remove_const_t<V>;
    if constexpr (std::is_same_v<T, ReplySelected>) {
        return checkpoint::serialize_int(s, reply.airport);
    } else if constexpr (std::is_same_v<T, ReplyCleared>) {
        KERV_TRY_VOID(checkpoint::serialize_int(s, reply.airport));
        KERV_TRY_VOID(checkpoint::serialize_int(s, reply.runway));
        return checkpoint::serialize_enum(s, reply.end, kApproachEndTag);
    } else if constexpr (std::is_same_v<T, ReplyLanded>) {
        KERV_TRY_VOID(checkpoint::serialize_int(s, reply.airport));
        return checkpoint::serialize_int(s, reply.runway);
    } else if constexpr (std::is_same_v<T, ReplyDeclined>) {
        KERV_TRY_VOID(checkpoint::serialize_optional(s, reply.airport));
        return checkpoint::serialize_enum(s, reply.reason, kDeclineReasonTag);
    } else if constexpr (std::is_same_v<T, ReplyRepeated>) {
        if (depth >= kMaxReplyRepeats) {
            if constexpr (S::IsWriting)
                return std::unexpected(
                    CheckpointError::bits(kerv_codec::bits::CodecError::ValueOutOfRange));
            else
                return std::unexpected(
                    CheckpointError::message("an airport reply repeats too deep"));
        }
        if constexpr (S::IsWriting) {
            if (reply.inner == nullptr)
                throw std::logic_error("a repeated tower reply holds no reply");
        }
        return checkpoint::serialize_box(
            s, reply.inner, nullptr, [depth](auto& inner_stream, auto& inner, const TowerReply*) {
                return serialize_tower_reply(inner_stream, inner, depth + 1);
            });
    } else {
        static_assert(std::is_same_v<T, ReplyCancelled>);
        return checkpoint::serialize_optional(s, reply.airport);
    }
}

template <Stream S>
CheckpointResult<void> serialize_reply(S& s, Io<S, TowerReply> reply, unsigned depth) {
    KERV_TRY_VOID(
        checkpoint::serialize_variant_tag(s, reply.value, "an airport reply has no variant "));
    return std::visit([&](auto& fields) { return serialize_reply_fields(s, fields, depth); },
                      reply.value);
}

template <Stream S>
CheckpointResult<void> serialize_clearance_fields(S& s, Io<S, Clearance> clearance,
                                                  const Clearance* base) {
    KERV_TRY_VOID(
        checkpoint::serialize_int(s, clearance.airport, baseline_of(base, &Clearance::airport)));
    KERV_TRY_VOID(
        checkpoint::serialize_int(s, clearance.runway, baseline_of(base, &Clearance::runway)));
    return checkpoint::serialize_enum(s, clearance.end, kApproachEndTag);
}

// The tower's last reply takes no baseline.
template <Stream S>
CheckpointResult<void> serialize_state_fields(S& s, Io<S, AirportState> state,
                                              const AirportState* base) {
    KERV_TRY_VOID(
        checkpoint::serialize_map(s, state.points, baseline_of(base, &AirportState::points)));
    KERV_TRY_VOID(checkpoint::id_set::serialize_id_set(
        s, state.destroyed, baseline_of(base, &AirportState::destroyed)));
    KERV_TRY_VOID(checkpoint::serialize_optional(s, state.selected,
                                                 baseline_of(base, &AirportState::selected)));
    KERV_TRY_VOID(checkpoint::serialize_optional(s, state.clearance,
                                                 baseline_of(base, &AirportState::clearance)));
    KERV_TRY_VOID(checkpoint::serialize_optional(
        s, state.reply, nullptr, [](auto& reply_stream, auto& reply, const TowerReply*) {
            return serialize_tower_reply(reply_stream, reply, 0);
        }));
    return checkpoint::serialize_int(s, state.landing_ticks,
                                     baseline_of(base, &AirportState::landing_ticks));
}

} // namespace

CheckpointResult<void> serialize_tower_reply(WriteStream& s, const TowerReply& reply,
                                             unsigned depth) {
    return serialize_reply(s, reply, depth);
}

CheckpointResult<void> serialize_tower_reply(ReadStream& s, TowerReply& reply, unsigned depth) {
    return serialize_reply(s, reply, depth);
}

CheckpointResult<void> serialize(WriteStream& s, const Clearance& clearance,
                                 const Clearance* baseline) {
    return serialize_clearance_fields(s, clearance, baseline);
}

CheckpointResult<void> serialize(ReadStream& s, Clearance& clearance, const Clearance* baseline) {
    return serialize_clearance_fields(s, clearance, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const AirportState& state,
                                 const AirportState* baseline) {
    return serialize_state_fields(s, state, baseline);
}

CheckpointResult<void> serialize(ReadStream& s, AirportState& state, const AirportState* baseline) {
    return serialize_state_fields(s, state, baseline);
}

CheckpointResult<void> encode_tower_reply(const TowerReply& reply, checkpoint::BitWriter& writer) {
    WriteStream s(writer);
    return serialize_tower_reply(s, reply, 0);
}

CheckpointResult<TowerReply> decode_tower_reply(checkpoint::BitReader& reader, unsigned depth) {
    ReadStream s(reader);
    TowerReply reply;
    KERV_TRY_VOID(serialize_tower_reply(s, reply, depth));
    return reply;
}

CheckpointResult<void> encode_airport_state(const AirportState& state,
                                            checkpoint::BitWriter& writer,
                                            const AirportState* baseline) {
    return checkpoint::checkpoint_encode(state, writer, baseline);
}

CheckpointResult<AirportState> decode_airport_state(checkpoint::BitReader& reader,
                                                    const AirportState* baseline) {
    return checkpoint::checkpoint_decode<AirportState>(reader, baseline);
}

} // namespace kerv_sim::native::runways
