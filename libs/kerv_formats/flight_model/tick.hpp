#pragma once
// One tick of the retail flight model for one aircraft, in native units: the weight, the
// envelopes, the departure, the control pass, the forces, the movement and the ground contact,
// in the retail order. All or nothing: the state and the generator change only when every step
// succeeds.

#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/diagnostic.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_formats::flight_model::tick {

inline constexpr std::string_view kTerrainContact =
    "native research flight reached terrain contact; native surface/carrier producers are not "
    "connected";

// The retail model's per-aircraft state in native units.
struct NativeFlightState {
    // Position, fixed8 ft: x east, altitude above sea level, z north.
    std::int32_t x_f8 = 0;
    std::int32_t altitude_f8 = 0;
    std::int32_t z_f8 = 0;
    // The side and down parts of the body velocity; the forward part is the departure
    // record's speed.
    std::int32_t side_speed_f8 = 0;
    std::int32_t down_speed_f8 = 0;
    std::int32_t load_f8 = 256;
    std::int32_t speed_fps = 0;
    // The reaction rates of the control-tail step, added to the body rates when moving.
    std::array<std::int32_t, 3> control_rates_f8{};
    std::int32_t tail_f8 = 0;
    std::int32_t ground_f8 = 0;
    // Bit 26 of the first word is the held-contact bit; only the contact step changes the
    // second.
    std::array<std::uint32_t, 2> contact_words{};
    LatchRecord latches;
    DepartureRecord departure_state;
    // Heading, pitch and negated bank.
    std::array<std::uint16_t, 3> attitude_angles{};
    std::int16_t ground_timer_t = 0;
    // 2 marks a state that was never initialised.
    std::uint8_t on_ground = 2;
    bool operator==(const NativeFlightState&) const = default;
};

struct LatchRequest {
    std::int16_t first = 0;
    std::uint16_t second = 0;
};

// Bit 5 of the option flags rounds the load level; the top byte must be set (environmental
// turbulence off).
inline constexpr std::uint32_t kNativeRoundLoadLevel = 1u << 5;

struct NativeDiagnosticInput {
    std::int32_t clock_t = 0;
    // Below 32768.
    std::uint16_t elapsed_t = 0;
    // -256..256 each.
    std::int32_t roll_f8 = 0;
    std::int32_t pitch_f8 = 0;
    std::int32_t yaw_f8 = 0;
    std::uint32_t option_flags = 0;
    std::int32_t throttle_percent_f8 = 0;
    std::int32_t thrust_angle_f8 = 0;
    std::int32_t fuel_f8 = 0;
    std::int32_t payload_lbs = 0;
    std::int32_t extra_weight_lbs = 0;
    std::int32_t engine_power_f8 = 0;
    std::int32_t wind_speed_fps = 0;
    std::int16_t damage_drag_percent = 0;
    std::int16_t extra_pull_percent = 0;
    std::uint16_t wind_heading = 0;
    std::uint64_t loading_word = 0;
    // Low byte: the enable percentage; high byte: the percentage.
    std::uint16_t tail_word = 0;
    std::optional<LatchRequest> latch_request;
    std::uint8_t control_loss_percent = 0;
    std::uint8_t disturbance_flag = 0;
    std::uint8_t gear_down = 0;
    std::uint8_t flaps_down = 0;
    std::uint8_t airbrake_out = 0;
    std::uint8_t bay_open = 0;
    std::uint8_t weight_override = 0;
    std::uint8_t control_loss_enabled = 0;
    std::uint8_t row_flag = 0;
    std::uint8_t afterburner = 0;
    std::uint8_t thrust_shift = 0;
};

struct NativeDiagnosticOutput {
    DepartureOutput departure_output;
    // Air-relative velocity along x, y, z, fixed8 ft/s.
    std::array<std::int32_t, 3> air_velocity_f8{};
    std::int32_t lift_f8 = 0;
    std::int32_t weight_lbs = 0;
    // 8 from 6 g, 4 from 7 g, 2 from 8 g, set only by a control pass.
    std::optional<std::uint8_t> g_warning;
    std::int16_t climb_fps = 0;
    // Touchdown flag, contact-active flag, contact code.
    std::array<std::uint8_t, 3> contact_result{};
    std::uint8_t turned = 0;
    bool operator==(const NativeDiagnosticOutput&) const = default;
};

// What a surface query returns.
struct NativeSurface {
    std::int32_t height_f8 = 0;
    std::uint8_t flag = 0;
    std::uint8_t hold = 0;
    std::uint8_t last = 0;
    bool operator==(const NativeSurface&) const = default;
};

// The caller's ground as the tick queries it, at a native position (x, altitude, z in fixed8
// ft). Both queries refuse a position 1 ft or less above the ground with kTerrainContact (the
// caller's ground check does this, through its memo).
class NativeGroundQueries {
public:
    virtual ~NativeGroundQueries() = default;
    virtual FormatResult<std::int32_t> height(const std::array<std::int32_t, 3>& position) = 0;
    virtual FormatResult<NativeSurface> surface(const std::array<std::int32_t, 3>& position) = 0;
};

// The least drag (glide term) with the throttle closed, from the pitch as a binary angle: 64
// with the nose level or up, 0 from 8190 units nose down, rising to 63 toward the vertical.
std::int32_t native_closed_throttle_drag(std::uint16_t pitch_angle);

// The over-G warning of a load factor (fixed8 g): 8 from 6 g, 4 from 7 g, 2 from 8 g.
std::optional<std::uint8_t> native_g_warning(std::int32_t load_f8);

// One native tick. On an error the state and the generator keep their values from before
// the call. "invalid diagnostic time/control input", "diagnostic requires native
// environmental turbulence disabled", "loaded speed overflow" and the steps' errors.
FormatResult<NativeDiagnosticOutput>
native_diagnostic(NativeFlightState& state, const Configuration& config,
                  const NativeSineTable& sine, const NativeAtanTable& atan, NativeRng& rng,
                  const NativeDiagnosticInput& input, NativeGroundQueries& ground);

} // namespace kerv_formats::flight_model::tick
