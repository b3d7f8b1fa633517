#include "kerv_sim/flight/seats.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::seats {
namespace {

// 32.174 ft/s² over one tick of 1/120 s.
constexpr double kGravityPerTick = 0.26811666666666667;
constexpr double kTickRate = 120.0;
// Seconds on the seat before it falls away: 0.75 s.
constexpr std::uint64_t kSeparationTicks = 90;
constexpr double kOpeningHeightFt = 4000.0;
constexpr double kOpenDescentFps = -18.0;
constexpr double kSurvivableDescentFps = -30.0;
constexpr double kLaunchOffsetFt = 6.0;
constexpr double kLaunchSpeedFps = 80.0;
// The second seat leaves 0.4 s (48 ticks) before the pilot's.
constexpr double kSecondSeatLeadSeconds = 0.4;
constexpr std::uint64_t kSecondSeatLeadTicks = 48;

std::uint64_t ticks_since(std::uint64_t now, std::uint64_t then) {
    return now >= then ? now - then : 0;
}

// Free fall on (or off) the seat: gravity, then quadratic drag on each component with the
// per-tick share capped at one half.
void free_fall(Vec3& v) {
    v[1] -= kGravityPerTick;
    for (double& c : v)
        c = c - math::fmin_keep(math::fabs(c) * 0.0015 / kTickRate, 0.5) * c;
}

void move(EjectionSeat& seat) {
    for (int i = 0; i < 3; ++i)
        seat.position_ft[i] += seat.velocity_fps[i] / kTickRate;
}

} // namespace

EjectionSeat launch_seat(const Vec3& position_ft, const Vec3& velocity_fps, const Vec3& up,
                         double heading_rad) {
    EjectionSeat seat;
    for (int i = 0; i < 3; ++i) {
        seat.position_ft[i] = position_ft[i] + kLaunchOffsetFt * up[i];
        seat.velocity_fps[i] = velocity_fps[i] + kLaunchSpeedFps * up[i];
    }
    seat.heading_rad = geometry::wrap_2pi(heading_rad);
    return seat;
}

void seat_step(EjectionSeat& seat, HeightQuery height) {
    if (seat.state == PilotPhase::Landed || seat.state == PilotPhase::Impact)
        return;
    if (seat.ticks != UINT64_MAX)
        ++seat.ticks;
    if (seat.state == PilotPhase::Seat && seat.ticks >= kSeparationTicks)
        seat.state = PilotPhase::Freefall;
    if (seat.state == PilotPhase::Freefall && seat.velocity_fps[1] < 0.0) {
        const double ground = height(seat.position_ft[0], seat.position_ft[2]);
        if (seat.position_ft[1] - ground <= kOpeningHeightFt) {
            seat.state = PilotPhase::Inflating;
            seat.chute_tick = seat.ticks;
        }
    }

    Vec3& v = seat.velocity_fps;
    if (seat.state == PilotPhase::Seat || seat.state == PilotPhase::Freefall) {
        free_fall(v);
    } else {
        // The opening canopy fades gravity out over one second and draws the descent toward
        // 18 ft/s and the drift toward zero.
        double h = 1.0;
        if (seat.state == PilotPhase::Inflating) {
            const std::uint64_t since = ticks_since(seat.ticks, seat.chute_tick);
            h = static_cast<double>(since) / kTickRate;
            if (since > 119) {
                seat.state = PilotPhase::Parachute;
                h = 1.0;
            }
        }
        const double vy = v[1] - (1.0 - h) * kGravityPerTick;
        v[1] = vy + (kOpenDescentFps - vy) * h / 180.0;
        v[0] = v[0] + (0.0 - v[0]) * h / 180.0;
        v[2] = v[2] + (0.0 - v[2]) * h / 180.0;
    }
    const double descent = v[1];
    move(seat);

    const double ground = height(seat.position_ft[0], seat.position_ft[2]);
    if (ground >= seat.position_ft[1]) {
        seat.position_ft[1] = ground;
        seat.velocity_fps = {0.0, 0.0, 0.0};
        seat.state = seat.state == PilotPhase::Parachute && descent >= kSurvivableDescentFps
                         ? PilotPhase::Landed
                         : PilotPhase::Impact;
    }
}

EjectionSeat predict_second_seat(const Vec3& position_ft, const Vec3& velocity_fps,
                                 const geometry::Basis& basis) {
    EjectionSeat seat;
    for (int i = 0; i < 3; ++i) {
        seat.position_ft[i] = position_ft[i] - kSecondSeatLeadSeconds * velocity_fps[i] +
                              kLaunchOffsetFt * basis.up[i];
        seat.velocity_fps[i] = velocity_fps[i] + kLaunchSpeedFps * basis.up[i];
    }
    const double heading = math::atan2(basis.forward[0], basis.forward[2]);
    // The 48 ticks stay on the seat (separation comes at 90), with no ground below.
    for (std::uint64_t k = 0; k < kSecondSeatLeadTicks; ++k) {
        ++seat.ticks;
        free_fall(seat.velocity_fps);
        move(seat);
    }
    seat.heading_rad = geometry::wrap_2pi(heading);
    return seat;
}

} // namespace kerv_sim::flight::seats
