#pragma once
// The research adapter: the stall, departure and spin behaviour of the retail model carried over
// to an aircraft flying the researched flight model, one 1/120 s tick at a time on its own clock
// of 1/256 s.

#include "kerv_formats/flight_model.hpp"
#include "kerv_sim/research.hpp"

#include <cstdint>

namespace kerv_sim::flight::research {

using kerv_sim::research::ResearchState;
using kerv_sim::research::ResearchStepInputs;
using kerv_sim::research::ResearchStepReport;

// The native record's figures the adapter reads.
struct ResearchRecord {
    // Degrees per second.
    std::int16_t max_spin_rate_deg = 0;
    // 2 no departures, 1 half weight, anything else full weight.
    std::uint16_t departure_mode = 0;
    // The departure flag: a stall first passes through the extended warning.
    bool departure_flag = false;
    // rad/s below which an opposed spin ends.
    double recovery_rate = 0.0;
    // The record part handed to the native stall and departure routines.
    kerv_formats::flight_model::FlightProfile profile;
};

// One tick. The generator's and the native routines' errors are invariant failures
// (`std::logic_error`).
ResearchStepReport research_flight_step(ResearchState& state, const ResearchRecord& record,
                                        const ResearchStepInputs& inputs);

// A percent roll's value; a generator error is the invariant failure "bounded generator".
bool bounded_generator_roll(const kerv_formats::FormatResult<bool>& roll);

} // namespace kerv_sim::flight::research
