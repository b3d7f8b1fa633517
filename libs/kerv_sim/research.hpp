#pragma once
// The state and the per-step records of the research adapter: the stall, departure and spin
// behaviour of the retail model carried over to an aircraft that flies the researched flight
// model, on its own clock of 1/256 s.

#include "kerv_formats/flight_model.hpp"

#include <cstdint>

namespace kerv_sim::research {

// Fields in declared order.
struct ResearchState {
    // rad/s, signed by the spin direction.
    double spin_rate = 0.0;
    kerv_formats::flight_model::NativeRng rng;
    // 0..256; cleared at the start of every step.
    std::int32_t stall_fraction = 0;
    // The adapter clock, 1/256 s.
    std::int32_t ticks = 0;
    std::int16_t departure_timer = 0;
    // 0 normal, 1 stalled, 2 departed, 3 spinning, 4 departed with the record's flag.
    std::uint8_t stage = 0;
    // Remainder of 256 / 120, 0..119.
    std::uint16_t sub_tick = 0;
    // -1, 0 or +1.
    std::int8_t spin_direction = 0;
    // Set by the owner to stop everything at the next step.
    std::uint8_t reset = 0;
    // Set when the stall fraction was computed this step.
    std::uint8_t stall_evaluated = 0;
    // Set while the gear carries the aircraft; the gear contact writes it.
    std::uint8_t on_ground = 0;

    bool operator==(const ResearchState&) const = default;
};

// Fields in declared order.
struct ResearchStepInputs {
    double speed = 0.0;
    double stall_speed = 0.0;
    double departure_depth = 0.0;
    // The spin builds while this has the spin's sign.
    double spin_control = 0.0;
    double bank = 0.0;
    // Its sign decides the spin direction first.
    double entry_rate = 0.0;
    // Cosine between the nose and the flight path.
    double nose_alignment = 0.0;
    bool departure_enabled = false;

    bool operator==(const ResearchStepInputs&) const = default;
};

// Fields in declared order.
struct ResearchStepReport {
    double weight = 0.0;
    double spin_rate = 0.0;
    double max_rate = 0.0;
    // Bits 0..31 the entry rate (1/256 deg/s), 32..47 the bank (16-bit binary angle), 48..55
    // the chosen direction, 56..63 the source; all zero when no entry was evaluated.
    std::uint64_t entry = 0;
    // 2 not evaluated, 1 spin entered, 0 evaluated but not entered.
    std::uint8_t entered = 2;
    std::int8_t previous_direction = 0;
    std::int8_t direction = 0;
    std::uint8_t previous_stage = 0;
    std::uint8_t stage = 0;
    // 2 no, 1 stopped because departures are disabled, 0 recovered.
    std::uint8_t stopped = 2;
    std::uint8_t was_reset = 0;

    bool operator==(const ResearchStepReport&) const = default;
};

} // namespace kerv_sim::research
