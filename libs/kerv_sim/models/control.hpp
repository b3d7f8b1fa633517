#pragma once
// How fast each control surface of an aircraft moves: the retail record gives, per axis, the
// deflection limits and the rates at which the surface travels out and back. This module reads
// those axes into the aircraft's control profile and moves a surface toward its commanded
// deflection once per tick.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/record_schemas.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kerv_sim::models::control {

// One control axis in retail units (deflections in degrees, rates in degrees per second): the
// same four signed 16-bit values the native model loads its rate axes into. A valid control axis
// has minimum <= 0 <= maximum and both rates at least 1.
using LoadedAxis = kerv_formats::flight_model::LoadedAxis;

// The control response of one aircraft.
struct Profile {
    // "_brv.x".
    LoadedAxis roll;
    // Never read from a record; set by the flight models that fly a hybrid roll law.
    std::optional<LoadedAxis> hybrid_roll;
    // "puffRot.x", "puffRot.y", "puffRot.z".
    std::array<LoadedAxis, 3> auxiliary{};

    bool operator==(const Profile&) const = default;
};

// The PLANE-block field prefix + "." + suffix as a signed 16-bit value: "missing control field
// <key>" when the block lacks it, "control field overflow" when it does not fit 16 bits; errors
// of the number reader pass through. The prefix is checked against the block's fields when
// compiling.
kerv_formats::FormatResult<std::int16_t>
read_control_field(const kerv_formats::aircraft::AircraftRecord& record,
                   kerv_formats::record_schemas::FlightAxisName prefix, std::string_view suffix);

// The fields "min", "max", "acc" and "dacc" of a prefix, read in that order; an axis with
// acceleration or deceleration below 1, a negative maximum or a positive minimum fails with
// "invalid aircraft control response".
kerv_formats::FormatResult<LoadedAxis>
read_control_axis(const kerv_formats::aircraft::AircraftRecord& record,
                  kerv_formats::record_schemas::FlightAxisName prefix);

// The roll axis "_brv.x" and the auxiliary axes "puffRot.x", "puffRot.y", "puffRot.z", read in
// that order; the first error ends it. No hybrid roll axis.
kerv_formats::FormatResult<Profile>
read_control_response(const kerv_formats::aircraft::AircraftRecord& record);

// The deflection (radians) after one step of `time_step_seconds` toward the deflection that
// `command` (-1..1, clamped) asks of `axis`, scaled by `scale`. The surface travels at the
// axis's acceleration rate (scaled by the command, never below a quarter of it, with half the
// deceleration rate added while it has to cross neutral), or at the deceleration rate back to
// neutral when the command is zero, and never passes its target. A NaN command counts as
// zero. The time step and the axis rates must not be negative: a negative step is a
// programming error and throws std::logic_error.
double control_surface_deflection(double current, double command, const LoadedAxis& axis,
                                  double scale, double time_step_seconds);

} // namespace kerv_sim::models::control
