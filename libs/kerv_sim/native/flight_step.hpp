#pragma once
// One tick of an aircraft flying the native (retail fixed-point) flight model: the tick's
// controls and the floating-point housekeeping the native model does not do itself (throttle,
// deployables, afterburner spool, control lag, flame-out, fuel burn, damage scaling), the
// ground and wind under the aircraft, one native tick on the state's native block, and the
// result written back as position, attitude, velocity and readout.
//
// All or nothing: the step works on a copy of the flight state and replaces the state with it
// only when every part succeeded; a failing step leaves the state exactly as it was.

#include "kerv_formats/resource.hpp"
#include "kerv_sim/flight/ground.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>
#include <cstdint>

namespace kerv_sim::native::flight_step {

// A borrowed ground query of any kind, called through one pointer.
class GroundSampler {
public:
    template <flight::ground::GroundQuery Query>
    explicit GroundSampler(const Query& query)
        : object_(&query), call_([](const void* object, double x_ft, double z_ft) {
              return (*static_cast<const Query*>(object))(x_ft, z_ft);
          }) {}

    flight::input::GroundSample operator()(double x_ft, double z_ft) const {
        return call_(object_, x_ft, z_ft);
    }

private:
    const void* object_;
    flight::input::GroundSample (*call_)(const void*, double, double);
};

// The native clock after one tick: `elapsed_t` (2 or 3) native units pass, the fraction of a
// unit carried in 1/120 units, so that 120 ticks advance the clock by exactly 256.
struct NativeClock {
    std::int32_t clock_t = 0;
    std::uint16_t remainder = 0;
    std::uint16_t elapsed_t = 0;
    bool operator==(const NativeClock&) const = default;
};
NativeClock native_clock_advance(std::int32_t clock_t, std::uint16_t remainder);

// The native block of an aircraft's first native tick, filled from its flight state: attitude
// and position, and `air_velocity_fps` (x east, y up, z north) along the state's body axes.
// "native fixed8 input outside range" for a figure that does not convert.
kerv_formats::FormatResult<kerv_formats::flight_model::tick::NativeFlightState>
native_initial_block(const flight::state::FlightState& state,
                     const std::array<double, 3>& air_velocity_fps);

// What the step settled for the tick before the native input record is made.
struct NativeTickControls {
    // The damage-scaled stick, roll and yaw within -1..1.
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
    bool afterburner = false;
    // Whole ft/s, and the direction the wind blows toward as a binary angle.
    std::int32_t wind_speed_fps = 0;
    std::uint16_t wind_heading = 0;
};

// The native tick's input record from the state's throttle, deployables, fuel, payload,
// engine and damage and the tick's controls and clock.
kerv_formats::FormatResult<kerv_formats::flight_model::tick::NativeDiagnosticInput>
native_tick_input(const flight::state::FlightState& state, const NativeTickControls& controls,
                  const NativeClock& clock);

// The step over a type-erased query; `native_step` below is the form to call.
kerv_formats::FormatResult<void> native_step_sampled(flight::state::FlightState& state,
                                                     const flight::input::FlightInput& input,
                                                     flight::input::GroundMemo& memo,
                                                     const GroundSampler& query);

// Moves `state` by one tick with the native model, advancing its `tick`. `input` is the step's
// working input (sanitised again here); its throttle setting and remaining actions are applied
// first. Every ground sample goes through `memo` and `query`. The state must be in native mode
// with its tables installed (`std::logic_error` otherwise). Errors: "native flight configuration
// unavailable: " with the reason, "edited host configuration differs from resolved native
// configuration; native activation is unavailable", "native flight requires
// finite horizontal wind", "native research wind/fuel sample outside supported range", "payload
// outside aircraft mass limits", "native fixed8 input outside range", the terrain-contact error
// of the native ground check and the native tick's errors; on any of them the state is
// unchanged.
template <flight::ground::GroundQuery Query>
kerv_formats::FormatResult<void> native_step(flight::state::FlightState& state,
                                             const flight::input::FlightInput& input,
                                             flight::input::GroundMemo& memo, const Query& query) {
    return native_step_sampled(state, input, memo, GroundSampler(query));
}

} // namespace kerv_sim::native::flight_step
