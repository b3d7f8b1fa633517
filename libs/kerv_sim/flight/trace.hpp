#pragma once
// The flight trace: what shaped a step beyond ordinary flight (a limit that bound, a system
// that failed, an option in force, a ground contact, an outside push), read from the step
// report alone for the replay recorder and its explanation views. The same report always
// gives the same list.

#include "kerv_sim/flight/report.hpp"

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace kerv_sim::flight::trace {

using report::Axes;

// The kinds, numbered by their position; consumers compare kinds by number.
enum class TraceKind : std::uint8_t {
    NotFlying,
    NativeStep,
    AutopilotSteering,
    AutopilotReleased,
    HydraulicsLost,
    ControlResponse,
    ThrottleHeld,
    RegionalDamage,
    RunwayWind,
    GroundHold,
    DeviceMoving,
    FuelStarved,
    EngineOff,
    EnginePowerReduced,
    AfterburnerBlocked,
    UnlimitedFuel,
    WeaponWeightsIgnored,
    NoOneGEnvelope,
    FlapStallSpeed,
    LowSpeedAuthority,
    OutsideEnvelope,
    FastSideGHold,
    LoadedLimits,
    ExtraG,
    LowSpeedGCeiling,
    FlapLift,
    WingDamaged,
    SpinLiftLoss,
    NativeFactors,
    SpinControlLoss,
    SpinEntered,
    SpinEnded,
    DepartureCleared,
    TrimBlend,
    Steering,
    GearDragOff,
    DeviceDragScaled,
    DragCapped,
    SpeedCapped,
    LiftOff,
    SurfaceDropped,
    Touchdown,
    UnsafeTouchdown,
    GroundStrike,
    Rolling,
    JoltReceived,
    JoltSpin,
    AiCommand,
    Rebound,
};

#define KERV_TRACE_EQ(T) bool operator==(const T&) const = default

struct NotFlying {
    std::uint8_t step_outcome = 0;
    KERV_TRACE_EQ(NotFlying);
};
struct NativeStep {
    KERV_TRACE_EQ(NativeStep);
};
struct AutopilotSteering {
    Axes stick_before{};
    Axes stick_after{};
    std::uint8_t mode_before = 0;
    KERV_TRACE_EQ(AutopilotSteering);
};
struct AutopilotReleased {
    std::uint8_t outcome = 0;
    KERV_TRACE_EQ(AutopilotReleased);
};
struct HydraulicsLost {
    KERV_TRACE_EQ(HydraulicsLost);
};
struct ControlResponse {
    report::ControlReport controls;
    KERV_TRACE_EQ(ControlResponse);
};
struct ThrottleHeld {
    double held = 0.0;
    double rate = 0.0;
    std::uint8_t given = 0;
    KERV_TRACE_EQ(ThrottleHeld);
};
// The three control-damage values, the seven handling factors and the shaped stick.
struct RegionalDamage {
    std::array<double, 13> values{};
    KERV_TRACE_EQ(RegionalDamage);
};
struct RunwayWind {
    double taxi_factor = 0.0;
    double crosswind = 0.0;
    // Caution, limit, maximum (kt).
    std::array<double, 3> limits{};
    // Crosswind, tailwind, headwind (kt).
    std::array<double, 3> wind{};
    double severity = 0.0;
    double tailwind_fraction = 0.0;
    std::uint16_t band = 0;
    KERV_TRACE_EQ(RunwayWind);
};
struct GroundHold {
    std::uint8_t at_rest = 0;
    std::uint8_t ground_hold = 0;
    KERV_TRACE_EQ(GroundHold);
};
struct DeviceMoving {
    double position = 0.0;
    std::uint8_t status = 0;
    std::uint8_t command = 0;
    // 0 gear, 1 flaps, 2 airbrake, 3 hook.
    std::uint8_t device = 0;
    KERV_TRACE_EQ(DeviceMoving);
};
struct FuelStarved {
    KERV_TRACE_EQ(FuelStarved);
};
struct EngineOff {
    double power_fraction = 0.0;
    KERV_TRACE_EQ(EngineOff);
};
struct EnginePowerReduced {
    double power_fraction = 0.0;
    KERV_TRACE_EQ(EnginePowerReduced);
};
struct AfterburnerBlocked {
    double throttle = 0.0;
    double detent = 0.0;
    std::uint8_t status_code = 0;
    KERV_TRACE_EQ(AfterburnerBlocked);
};
struct UnlimitedFuel {
    double fuel_flow_lbs_per_second = 0.0;
    KERV_TRACE_EQ(UnlimitedFuel);
};
struct WeaponWeightsIgnored {
    double carried_mass_lbs = 0.0;
    double payload_lbs = 0.0;
    KERV_TRACE_EQ(WeaponWeightsIgnored);
};
struct NoOneGEnvelope {
    double altitude_ft = 0.0;
    KERV_TRACE_EQ(NoOneGEnvelope);
};
struct FlapStallSpeed {
    double stall_speed_fps = 0.0;
    double reference_stall_speed_fps = 0.0;
    double flap_position = 0.0;
    KERV_TRACE_EQ(FlapStallSpeed);
};
struct LowSpeedAuthority {
    double lift_ratio = 0.0;
    double airspeed_fps = 0.0;
    double reference_stall_speed_fps = 0.0;
    KERV_TRACE_EQ(LowSpeedAuthority);
};
struct OutsideEnvelope {
    double airspeed_fps = 0.0;
    double altitude_ft = 0.0;
    KERV_TRACE_EQ(OutsideEnvelope);
};
struct FastSideGHold {
    double g = 0.0;
    double upper_speed_fps = 0.0;
    double airspeed_fps = 0.0;
    KERV_TRACE_EQ(FastSideGHold);
};
struct LoadedLimits {
    double loading_factor = 0.0;
    double fuel_loading = 0.0;
    KERV_TRACE_EQ(LoadedLimits);
};
struct ExtraG {
    double scaled_max_g = 0.0;
    double extra_g = 9.0;
    KERV_TRACE_EQ(ExtraG);
};
struct LowSpeedGCeiling {
    double pull_limit_g = 0.0;
    double flap_stall_speed_fps = 0.0;
    double corner_speed_fps = 0.0;
    double corner_g = 0.0;
    double corner_fraction = 0.0;
    double airspeed_fps = 0.0;
    double flap_position = 0.0;
    double max_load_factor = 0.0;
    KERV_TRACE_EQ(LowSpeedGCeiling);
};
struct FlapLift {
    double flap_factor = 0.0;
    double flap_position = 0.0;
    double gear_position = 0.0;
    double native_speed_cap = 0.0;
    std::uint8_t runway_assessed = 0;
    KERV_TRACE_EQ(FlapLift);
};
struct WingDamaged {
    KERV_TRACE_EQ(WingDamaged);
};
struct SpinLiftLoss {
    double stall_factor = 0.0;
    double sigma = 0.0;
    KERV_TRACE_EQ(SpinLiftLoss);
};
struct NativeFactors {
    std::array<double, 4> k{};
    std::uint32_t research_counter = 0;
    KERV_TRACE_EQ(NativeFactors);
};
struct SpinControlLoss {
    double lambda = 0.0;
    double sigma = 0.0;
    KERV_TRACE_EQ(SpinControlLoss);
};
// The research step's entry word, its entered flag, and the directions before and after with
// the stage after.
struct SpinEntered {
    std::uint64_t entry = 0;
    std::uint8_t entered = 0;
    std::int8_t previous_direction = 0;
    std::int8_t direction = 0;
    std::uint8_t stage = 0;
    KERV_TRACE_EQ(SpinEntered);
};
struct SpinEnded {
    std::uint8_t stopped = 0;
    std::uint8_t stage_after = 0;
    KERV_TRACE_EQ(SpinEnded);
};
struct DepartureCleared {
    std::uint8_t stage_before = 0;
    KERV_TRACE_EQ(DepartureCleared);
};
struct TrimBlend {
    double fixed_trim_rad = 0.0;
    double blend_weight = 0.0;
    double trim_alpha_rad = 0.0;
    double alpha_rad = 0.0;
    KERV_TRACE_EQ(TrimBlend);
};
struct Steering {
    double term = 0.0;
    KERV_TRACE_EQ(Steering);
};
struct GearDragOff {
    double gear_position = 0.0;
    KERV_TRACE_EQ(GearDragOff);
};
struct DeviceDragScaled {
    double deployable_factor = 0.0;
    KERV_TRACE_EQ(DeviceDragScaled);
};
struct DragCapped {
    double speed_cap_lbs = 0.0;
    double total_drag_lbs = 0.0;
    KERV_TRACE_EQ(DragCapped);
};
struct SpeedCapped {
    double speed_before_fps = 0.0;
    KERV_TRACE_EQ(SpeedCapped);
};
struct LiftOff {
    double figure = 0.0;
    KERV_TRACE_EQ(LiftOff);
};
struct SurfaceDropped {
    KERV_TRACE_EQ(SurfaceDropped);
};
struct Touchdown {
    std::uint32_t code = 0;
    report::TouchdownDetail touchdown;
    KERV_TRACE_EQ(Touchdown);
};
struct UnsafeTouchdown {
    std::array<double, 9> words{};
    KERV_TRACE_EQ(UnsafeTouchdown);
};
struct GroundStrike {
    std::uint8_t strike = 0;
    KERV_TRACE_EQ(GroundStrike);
};
struct Rolling {
    std::uint32_t code = 0;
    report::ContactDetail detail;
    KERV_TRACE_EQ(Rolling);
};
struct JoltReceived {
    report::JoltEvent event;
    KERV_TRACE_EQ(JoltReceived);
};
struct JoltSpin {
    std::array<double, 3> rates{};
    KERV_TRACE_EQ(JoltSpin);
};
struct AiCommand {
    report::AiCommand command;
    KERV_TRACE_EQ(AiCommand);
};
struct Rebound {
    KERV_TRACE_EQ(Rebound);
};

#undef KERV_TRACE_EQ

// One finding; the alternative's index is its kind.
using TraceEntry = std::variant<
    NotFlying, NativeStep, AutopilotSteering, AutopilotReleased, HydraulicsLost, ControlResponse,
    ThrottleHeld, RegionalDamage, RunwayWind, GroundHold, DeviceMoving, FuelStarved, EngineOff,
    EnginePowerReduced, AfterburnerBlocked, UnlimitedFuel, WeaponWeightsIgnored, NoOneGEnvelope,
    FlapStallSpeed, LowSpeedAuthority, OutsideEnvelope, FastSideGHold, LoadedLimits, ExtraG,
    LowSpeedGCeiling, FlapLift, WingDamaged, SpinLiftLoss, NativeFactors, SpinControlLoss,
    SpinEntered, SpinEnded, DepartureCleared, TrimBlend, Steering, GearDragOff, DeviceDragScaled,
    DragCapped, SpeedCapped, LiftOff, SurfaceDropped, Touchdown, UnsafeTouchdown, GroundStrike,
    Rolling, JoltReceived, JoltSpin, AiCommand, Rebound>;

static_assert(std::variant_size_v<TraceEntry> == 49);

inline TraceKind trace_kind(const TraceEntry& entry) {
    return static_cast<TraceKind>(entry.index());
}

// The findings of a step, in the fixed order of the report's members.
std::vector<TraceEntry> record_flight_trace(const report::StepReport& report);

} // namespace kerv_sim::flight::trace
