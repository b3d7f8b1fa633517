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

// The step over a type-erased query; `native_step` below is the form to call.
kerv_formats::FormatResult<void> native_step_sampled(flight::state::FlightState& state,
                                                     const flight::input::FlightInput& input,
                                                     flight::input::GroundMemo& memo,
                                                     const GroundSampler& query);

// Moves `state` by one tick with the native model, advancing its `tick`. `input` is the step's
// working input (sanitised again here); its throttle setting and remaining actions are applied
// first. Every ground sample goes through `memo` and `query`. The state must be in native mode
// with its tables installed (`std::logic_error` otherwise). Errors: "native flight requires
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
