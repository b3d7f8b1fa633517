#include "kerv_sim/native/flight_step.hpp"

#include <stdexcept>

namespace kerv_sim::native::flight_step {

kerv_formats::FormatResult<void> native_step_sampled(flight::state::FlightState&,
                                                     const flight::input::FlightInput&,
                                                     flight::input::GroundMemo&,
                                                     const GroundSampler&) {
    throw std::logic_error("native_step is not built yet");
}

} // namespace kerv_sim::native::flight_step
