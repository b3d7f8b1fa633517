#include "kerv_sim/flight.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"

#include <array>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace kerv_sim::flight {

namespace {

namespace fm = kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatError;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::aircraft::Envelope;
using kerv_formats::brf::BrfRecord;
using kerv_formats::resource::make_format_error;
using kerv_formats::resource::make_format_error_owned;

using Report = std::expected<void, FormatError>;

constexpr std::array<std::int32_t, 6> kLoadFactors = {-3, 0, 1, 3, 6, 9};
constexpr std::array<std::int32_t, 5> kAltitudesFt = {0, 5000, 20000, 36000, 50000};
constexpr std::array<std::int32_t, 4> kThrottles = {0, 50, 100, 101};
constexpr int kDepartureSamples = 5;
constexpr std::array<std::int8_t, 2> kSpinDirections = {-1, 1};
constexpr std::int32_t kProbeAltitudeFt = 5000;

// One second of pull at a step of 2/256 s.
constexpr int kPullSteps = 128;
constexpr std::int16_t kPullRate = 2;
constexpr std::int32_t kTurnSpeedFps = 750;
// The spin runs one second at a step of 2/256 s from 350 ft/s.
constexpr int kSpinSteps = 128;
constexpr std::int16_t kSpinStep = 2;
constexpr std::int32_t kSpinStartSpeed = 350 * 256;

// A fixed8 value in whole units with exactly six decimals.
std::string six_decimals(std::int32_t fixed8) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.6f", static_cast<double>(fixed8) / 256.0);
    return text.data();
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// The structured form of the report's values: the type name, then its fields and their values
// in braces; arrays in square brackets.
class Fields {
public:
    explicit Fields(std::string_view type) : text_(type) { text_ += " { "; }

    Fields& add(std::string_view name, const std::string& value) {
        if (!first_)
            text_ += ", ";
        first_ = false;
        text_ += name;
        text_ += ": ";
        text_ += value;
        return *this;
    }
    Fields& add(std::string_view name, std::int32_t value) {
        return add(name, std::to_string(value));
    }
    Fields& add(std::string_view name, bool value) { return add(name, flag(value)); }

    std::string done() { return std::move(text_) + " }"; }

private:
    std::string text_;
    bool first_ = true;
};

template <class T, std::size_t N, class F>
std::string list(const std::array<T, N>& items, F&& show) {
    std::string text = "[";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            text += ", ";
        text += show(items[i]);
    }
    return text + "]";
}

std::string show(const fm::WordPair& pair) {
    return Fields("WordPair").add("low", pair.low).add("high", pair.high).done();
}

std::string show(const fm::AxisLimits& axis) {
    return Fields("AxisLimits")
        .add("minimum", axis.minimum)
        .add("maximum", axis.maximum)
        .add("acceleration", axis.acceleration)
        .add("deceleration", axis.deceleration)
        .done();
}

std::string show(const fm::FlightProfile& profile) {
    const fm::DepartureProfile& d = profile.departure;
    const fm::LandingLimits& l = profile.landing;
    const fm::DragProfile& g = profile.drag;
    return Fields("FlightProfile")
        .add("departure", Fields("DepartureProfile")
                              .add("warning_delay", d.warning_delay)
                              .add("stall_delay", d.stall_delay)
                              .add("severity", d.severity)
                              .add("pitch_down", d.pitch_down)
                              .add("spin_entry", d.spin_entry)
                              .add("spin_exit", d.spin_exit)
                              .add("spin_yaw", show(d.spin_yaw))
                              .add("spin_aoa", show(d.spin_aoa))
                              .add("spin_bank", show(d.spin_bank))
                              .done())
        .add("landing", Fields("LandingLimits")
                            .add("forward_fps", l.forward_fps)
                            .add("side_fps", l.side_fps)
                            .add("descent_fps", l.descent_fps)
                            .add("pitch_degrees", l.pitch_degrees)
                            .add("roll_degrees", l.roll_degrees)
                            .done())
        .add("drag", Fields("DragProfile")
                         .add("rudder", g.rudder)
                         .add("flaps", g.flaps)
                         .add("gear", g.gear)
                         .add("airbrake", g.airbrake)
                         .add("bay", g.bay)
                         .add("wheel", g.wheel)
                         .done())
        .add("velocity", list(profile.velocity, [](const fm::AxisLimits& a) { return show(a); }))
        .add("extended_warning", profile.extended_warning)
        .done();
}

std::string show(fm::DepartureStage stage) {
    switch (stage) {
    case fm::DepartureStage::Normal:
        return "Normal";
    case fm::DepartureStage::Warning:
        return "Warning";
    case fm::DepartureStage::Stalled:
        return "Stalled";
    case fm::DepartureStage::Spinning:
        return "Spinning";
    case fm::DepartureStage::ExtendedWarning:
        return "ExtendedWarning";
    }
    return "Unknown";
}

std::string show(const fm::SpinState& state) {
    return Fields("SpinState")
        .add("intensity_f8", state.intensity_f8)
        .add("direction", std::int32_t{state.direction})
        .add("recovery_elapsed", state.recovery_elapsed)
        .add("recovery_locked", state.recovery_locked)
        .done();
}

std::string show(const fm::SpinMotion& motion) {
    return Fields("SpinMotion")
        .add("body_rates_f8",
             list(motion.body_rates_f8, [](std::int32_t v) { return std::to_string(v); }))
        .add("movement_pitch_f8", motion.movement_pitch_f8)
        .add("movement_roll_f8", motion.movement_roll_f8)
        .add("speed_f8", motion.speed_f8)
        .add("bank_offset_f8", motion.bank_offset_f8)
        .add("aoa_offset_f8", motion.aoa_offset_f8)
        .add("slip_offset_f8", motion.slip_offset_f8)
        .done();
}

std::string show(const fm::Velocity& velocity) {
    return Fields("Velocity")
        .add("forward", velocity.forward)
        .add("side", velocity.side)
        .add("down", velocity.down)
        .done();
}

std::unexpected<FormatError> other(std::string_view message) {
    return std::unexpected(make_format_error(ErrorKind::Other, message));
}

void line(std::ostream& out, const std::string& text) {
    out << text << '\n';
}

// structure[1] in the high half, structure[0] in the low half.
FormatResult<std::uint32_t> structure_pair(const BrfRecord& fields) {
    KERV_TRY(const std::int16_t low, flight_word(fields, "structure[0]"));
    KERV_TRY(const std::int16_t high, flight_word(fields, "structure[1]"));
    return (std::uint32_t{static_cast<std::uint16_t>(high)} << 16) |
           std::uint32_t{static_cast<std::uint16_t>(low)};
}

std::optional<std::int16_t> narrow16(std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

} // namespace

FormatResult<std::int16_t> flight_word(const BrfRecord& fields, std::string_view name) {
    const auto* statement = fields.find(name);
    if (statement == nullptr)
        return std::unexpected(
            make_format_error_owned(ErrorKind::Other, "missing PT " + std::string(name)));
    KERV_TRY(const std::int32_t value, kerv_formats::brf::read_brf_number(*statement));
    const auto word = narrow16(value);
    if (!word)
        return std::unexpected(
            make_format_error_owned(ErrorKind::Other, "invalid word " + std::string(name)));
    return *word;
}

Report native_flight_report(const AircraftRecord& record, std::ostream& out) {
    const BrfRecord& fields = record.flight_fields;

    KERV_TRY(const std::int16_t gpull, flight_word(fields, "gpullAOA"));
    line(out, "native_helpers_v2 aircraft=" + record.name +
                  " method=static_translation complete_model=false");

    KERV_TRY(const std::int16_t low_aoa_speed, flight_word(fields, "lowAOASpeed"));
    KERV_TRY(const std::int16_t low_aoa_pitch, flight_word(fields, "lowAOAPitch"));
    line(out, "gpullAOA=" + std::to_string(gpull) + " lowAOASpeed=" +
                  std::to_string(low_aoa_speed) + " lowAOAPitch=" + std::to_string(low_aoa_pitch));

    // Pull and turn response: one second of pull at each load factor.
    for (const std::int32_t g : kLoadFactors) {
        const std::int32_t load = g * 256;
        std::int32_t offset = 0;
        for (int i = 0; i < kPullSteps; ++i)
            offset = fm::native_pull_offset_step(offset, load, gpull, kPullRate);
        KERV_TRY(const std::int32_t turn, fm::native_turn_rate(load, kTurnSpeedFps));
        line(out, "g=" + std::to_string(g) + " pull_offset_after_1s_deg=" + six_decimals(offset) +
                      " turn_at_750fps_deg_s=" + six_decimals(turn));
    }

    // Speed limits of the 1 g envelope.
    const Envelope* one_g = kerv_formats::aircraft::find_envelope(record.envelopes, 1);
    if (one_g == nullptr)
        return other("missing 1G envelope");
    for (const std::int32_t altitude : kAltitudesFt) {
        KERV_TRY(const std::uint32_t pair, structure_pair(fields));
        KERV_TRY(const fm::EnvelopeIntersections speeds,
                 fm::native_envelope_intersections(*one_g, altitude * 256, false, pair));
        const auto upper = narrow16(speeds.upper);
        if (!upper)
            return other("native upper speed overflow");
        KERV_TRY(const std::int32_t drag,
                 fm::native_upper_speed_bound(kTurnSpeedFps * 256, altitude * 256, *upper));
        line(out, "altitude_ft=" + std::to_string(altitude) + " min_fps=" +
                      std::to_string(speeds.lower) + " max_fps=" + std::to_string(speeds.upper) +
                      " structure_fps=" + std::to_string(speeds.structural) +
                      " drag_percent_at_750fps=" + std::to_string(drag));
    }

    // Fuel rates, fixed8 per unit of time; above 100 percent the afterburner rate.
    for (const std::int32_t throttle : kThrottles) {
        KERV_TRY(const std::int16_t fuel, flight_word(fields, "fuelConsumption"));
        KERV_TRY(const std::int16_t afterburner, flight_word(fields, "aftFuelConsumption"));
        // Both products stay far inside 32 bits: |fuel| * 100 * 256 < 2^30.
        const std::int32_t rate =
            throttle <= 100 ? (std::int32_t{fuel} * throttle * 256) / 100 : afterburner * 256;
        line(out,
             "throttle=" + std::to_string(throttle) + " fuel_rate_fixed8=" + std::to_string(rate));
    }

    KERV_TRY(const fm::FlightProfile profile, fm::read_stall_spin_crash_params(fields));
    line(out, "native_profile=" + show(profile));

    // Departure: stalling with a warning requested, one second per sample.
    fm::DepartureKind departure;
    for (int sample = 0; sample < kDepartureSamples; ++sample) {
        KERV_TRY(departure, fm::native_departure_kind(departure, profile, true, true,
                                                      profile.extended_warning, false, 256));
        KERV_TRY(const std::int32_t severity,
                 fm::native_stall_fraction(profile, departure.timer, 150, 200));
        line(out, "departure_condition_sample=" + std::to_string(sample) + " mode=" +
                      show(departure.stage) + " elapsed=" + std::to_string(departure.timer) +
                      " severity=" + std::to_string(severity));
    }

    // Spin: full back stick and rudder into the spin, half throttle.
    for (const std::int8_t direction : kSpinDirections) {
        KERV_TRY(fm::SpinState state, fm::native_spin_start(direction, false));
        fm::SpinMotion motion;
        motion.speed_f8 = kSpinStartSpeed;
        const fm::SpinInputs inputs{256, direction * 256, 25600, 89600, 200, false};
        for (int i = 0; i < kSpinSteps; ++i) {
            KERV_TRY(const fm::SpinStep step,
                     fm::native_spin_step(state, motion, profile, inputs, kSpinStep));
            state = step.state;
            motion = step.motion;
        }
        line(out, "spin_component_direction=" + std::to_string(direction) +
                      " state=" + show(state) + " motion=" + show(motion));
    }

    // Forward limit with stores loaded, from the 1 g envelope at the probe altitude.
    KERV_TRY(const std::uint32_t pair, structure_pair(fields));
    KERV_TRY(const fm::EnvelopeIntersections probe,
             fm::native_envelope_intersections(*one_g, kProbeAltitudeFt * 256, false, pair));
    const auto forward_limit = narrow16(probe.upper);
    if (!forward_limit)
        return other("out of range integral type conversion attempted");
    KERV_TRY(const fm::VelocityLimits limits,
             fm::loaded_forward_speed_limit(profile, *forward_limit));
    line(out, "velocity_probe_forward_limit=" + std::to_string(probe.upper) +
                  " source=reviewed_1G_envelope_update_at_5000ft");

    // Body velocity under drag 100000 and thrust 500000 at 30000 lb, in the air and on the
    // ground (gear down).
    for (const bool ground : {false, true}) {
        const fm::Velocity velocity{25600, 1280, 0};
        const fm::NativeForces forces{100000, 500000, 0, 0};
        KERV_TRY(const fm::Velocity result,
                 fm::native_velocity_limits(velocity, forces, 30000, limits, ground, ground, 2));
        line(out, "velocity_component_ground=" + flag(ground) + " result=" + show(result));
    }

    return {};
}

Report native_flight_report(const AircraftRecord& record) {
    auto result = native_flight_report(record, std::cout);
    std::cout.flush();
    return result;
}

} // namespace kerv_sim::flight
