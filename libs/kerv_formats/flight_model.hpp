#pragma once
// The retail flight model's integer mathematics, reproduced bit for bit: fixed8 values (a real
// times 256 in a signed 32-bit integer, names ending in _f8), binary angles (65536 to the turn),
// Q15 fractions (32767 for one), the sine and arctangent tables, the shuffled random generator
// and the small numeric routines the native steps share. Also the retail flight profile read
// from an aircraft record.
//
// Arithmetic follows the retail machine: 32-bit two's complement that wraps, division that
// truncates toward zero, arithmetic right shifts. Every routine is a pure function of its
// arguments; only the generator routines change the generator handed to them.
//
// The attitude composition and vector rotation live in flight_model/rotation.hpp, the retail
// flight-model configuration in flight_model/diagnostic.hpp.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kerv_formats::flight_model {

// ---------------------------------------------------------------------------------------------
// Number formats.

// x times 256, rounded half away from zero. A product that is not finite or lies outside the
// signed 32-bit range fails with "native fixed8 input outside range" (kind Other).
FormatResult<std::int32_t> to_native_fixed8(double x);

// a / b truncated toward zero: "native flight division by zero" when b is 0, "native flight
// quotient overflow" when the quotient does not fit 32 bits (-2147483648 / -1).
FormatResult<std::int32_t> native_quotient(std::int32_t a, std::int32_t b);

// Fixed8 degrees to a binary angle: (d * 1000 wrapped to 32 bits + 703) / 1406, low 16 bits.
// 90 degrees (23040) gives 16387, the retail rounding.
std::uint16_t native_angle_units(std::int32_t degrees_f8);
// The binary angle of minus d, formed the retail way as (d * -1000 + 703) / 1406 rather than by
// negating native_angle_units(d).
std::uint16_t native_negated_angle_units(std::int32_t degrees_f8);

// ---------------------------------------------------------------------------------------------
// Tables.

inline constexpr std::size_t kNativeAtanWords = 514;
inline constexpr std::size_t kNativeSineWords = 321;
inline constexpr std::string_view kNativeAtanFileName = "atan-pa.bin";
inline constexpr std::string_view kNativeSineFileName = "sine-q15.bin";

// Arctangent of i/512 for i in 0..512, in the units of native_atan2 (a right angle is 16380);
// entry 513 is only the interpolation partner of entry 512.
struct NativeAtanTable {
    std::array<std::uint16_t, kNativeAtanWords> words{};
    bool operator==(const NativeAtanTable&) const = default;
};

// Q15 sine of k/256 of a turn; the cosine of step k is entry k + 64, so 321 entries cover both
// without wrapping.
struct NativeSineTable {
    std::array<std::int16_t, kNativeSineWords> words{};
    bool operator==(const NativeSineTable&) const = default;
};

// Both tables, built once when native flight starts and shared read-only.
struct NativeTables {
    NativeAtanTable atan;
    NativeSineTable sine;
    bool operator==(const NativeTables&) const = default;
};

// The contents of "atan-pa.bin": exactly 1028 bytes of little-endian words, else "native atan
// table must be 514 words".
FormatResult<NativeAtanTable> native_atan_table_check(std::span<const std::uint8_t> bytes);
// The contents of "sine-q15.bin": exactly 642 bytes of little-endian words, else "native sine
// table must be 321 little-endian words".
FormatResult<NativeSineTable> native_sine_table_check(std::span<const std::uint8_t> bytes);

struct SinCos {
    std::int16_t sin = 0;
    std::int16_t cos = 0;
    bool operator==(const SinCos&) const = default;
};

// Sine and cosine of a binary angle: the high byte picks the table step, the low byte
// interpolates toward the next entry.
SinCos native_sin_cos(const NativeSineTable& table, std::uint16_t angle);

// ---------------------------------------------------------------------------------------------
// Attitudes.

// Bank, pitch and heading in fixed8 degrees, the order the native state keeps them in.
struct NativeAttitude {
    std::int32_t bank = 0;
    std::int32_t pitch = 0;
    std::int32_t heading = 0;
    bool operator==(const NativeAttitude&) const = default;
};

// Three binary angles travelling as one word: heading in bits 0-15, pitch 16-31, bank 32-47.
constexpr std::uint64_t pack_attitude(std::uint16_t heading, std::uint16_t pitch,
                                      std::uint16_t bank) noexcept {
    return std::uint64_t{heading} | (std::uint64_t{pitch} << 16) | (std::uint64_t{bank} << 32);
}
constexpr std::uint16_t packed_heading(std::uint64_t packed) noexcept {
    return static_cast<std::uint16_t>(packed & 0xFFFFu);
}
constexpr std::uint16_t packed_pitch(std::uint64_t packed) noexcept {
    return static_cast<std::uint16_t>((packed >> 16) & 0xFFFFu);
}
constexpr std::uint16_t packed_bank(std::uint64_t packed) noexcept {
    return static_cast<std::uint16_t>((packed >> 32) & 0xFFFFu);
}

// ---------------------------------------------------------------------------------------------
// Shared numeric routines of the native steps.

// Speed of sound in whole ft/s: 1115 at sea level falling linearly to 967 at 36000 ft and
// constant above.
std::int32_t native_speed_of_sound(std::int32_t altitude_f8);

// Speed as a percentage of the upper speed, with the retail transonic correction above
// 366 ft/s. An upper speed below 1 fails with "native upper speed must be positive". Callers
// clamp the result to 0..100.
FormatResult<std::int32_t> native_upper_speed_bound(std::int32_t speed_f8, std::int32_t altitude_f8,
                                                    std::int16_t upper_fps);

// Moves a control value toward the position the deflection (1/256 of full travel) commands
// between lower, centre and upper, at the given rate; a zero deflection returns it toward the
// centre at the centring rate. Fails with "native control range reversed" when lower > upper,
// "native flight quotient overflow" when the commanded offset leaves 32 bits.
FormatResult<std::int32_t> native_control_slew(std::int32_t current, std::int32_t upper,
                                               std::int32_t centre, std::int32_t lower,
                                               std::int32_t rate, std::int32_t centring,
                                               std::int32_t deflection, std::int16_t time_factor);

// current moved toward target by (rate * factor) >> 8 without passing it.
std::int32_t step_toward_fixed8(std::int32_t current, std::int32_t target, std::int32_t rate,
                                std::int16_t factor);

// value * 2500 / max(speed, 125) (divisor read as 16 bits), clamped to -10240..10240;
// "native flight division by zero" when the divisor's low 16 bits are zero.
FormatResult<std::int32_t> native_rate_over_speed(std::int16_t value, std::int32_t speed_fps);

// Follows the load above 1 g (or below 0 g) with the given gain, and decays toward 0 when the
// load term is small.
std::int32_t native_load_follow(std::int32_t current, std::int32_t load_f8, std::int16_t gain,
                                std::int16_t time_factor);

// The nose offset (1/256 degree) that pulling `load_f8` holds, after one more step of `rate`:
// the load follow above with the record's gpullAOA as its gain. Loads from 0 to 1 g let the
// offset return to 0.
std::int32_t native_pull_offset_step(std::int32_t offset, std::int32_t load_f8, std::int16_t gpull,
                                     std::int16_t rate);

// The turn rate (1/256 degree per second) that the load (only its low 16 bits count, read
// signed) gives at a speed in whole ft/s: the rate over speed above. "native flight division by
// zero" when the speed, raised to 125, has zero low 16 bits.
FormatResult<std::int32_t> native_turn_rate(std::int32_t load_f8, std::int32_t speed_fps);

// Each word holds a signed 16-bit low and high value; their midpoints (low + high) >> 1 are
// packed in bits 0-15, 16-31 and 32-47.
std::uint64_t packed_pair_midpoint(std::int32_t first, std::int32_t second, std::int32_t third);

// Face shading the retail way. Vectors are three signed 16-bit Q15 components packed in bits
// 0-15, 16-31 and 32-47; the result is -255..255.
std::int32_t shade_dot(std::uint64_t a, std::uint64_t b);

struct ShadePair {
    std::uint64_t bright = 0;
    std::uint64_t dark = 0;
};
struct ShadeLevel {
    bool dark = false;
    std::uint64_t value = 0;
    bool operator==(const ShadeLevel&) const = default;
};
ShadeLevel shade_level(const ShadePair& pair, std::int16_t intensity);

// ---------------------------------------------------------------------------------------------
// The retail random generator: a minimal standard generator (16807 x mod 2^31 - 1) drawn
// through a 32-entry shuffle table. Plain data, copied and checkpointed with its owner.

struct NativeRng {
    std::array<std::int32_t, 32> table{};
    // Zero or negative: initialise before the next draw.
    std::int32_t state = 0;
    // The last shuffled output; zero also means initialise before the next draw.
    std::int32_t output = 0;
    bool operator==(const NativeRng&) const = default;
};

// A generator that initialises itself from `seed` on its first draw; the seed must lie in
// 1..2147483646, else "native RNG seed outside reviewed domain".
FormatResult<NativeRng> native_rng_seed_check(std::uint32_t seed);

// A draw in 0..count-1; a count below 1 gives 0 without touching the generator. A generator
// whose output no seeding produces fails with "native RNG shuffle index outside table" after
// its state has advanced.
FormatResult<std::int32_t> native_rng_shuffle(NativeRng& rng, std::int32_t count);

// One draw; true when it falls under `percent` out of 100.
FormatResult<bool> native_rng_percent_roll(NativeRng& rng, std::int16_t percent);

// Re-arms the generator: state = -|value| (-32768 stays -32768), so the next draw initialises
// from that magnitude (from 1 when it is 0). Returns the new state.
std::int32_t set_negated_abs16(NativeRng& rng, std::int16_t value);

// ---------------------------------------------------------------------------------------------
// The retail flight profile of an aircraft record.

struct WordPair {
    std::int16_t low = 0;
    std::int16_t high = 0;
    bool operator==(const WordPair&) const = default;
};

// Stall and spin parameters, retail units.
struct DepartureProfile {
    std::int16_t warning_delay = 0;
    std::int16_t stall_delay = 0;
    std::int16_t severity = 0;
    std::int16_t pitch_down = 0;
    std::int16_t spin_entry = 0;
    std::int16_t spin_exit = 0;
    WordPair spin_yaw;
    WordPair spin_aoa;
    WordPair spin_bank;
    bool operator==(const DepartureProfile&) const = default;
};

// Crash limits at touchdown.
struct LandingLimits {
    std::int16_t forward_fps = 0;
    std::int16_t side_fps = 0;
    std::int16_t descent_fps = 0;
    std::int16_t pitch_degrees = 0;
    std::int16_t roll_degrees = 0;
    bool operator==(const LandingLimits&) const = default;
};

// Drag increments of the deployable devices.
struct DragProfile {
    std::int16_t rudder = 0;
    std::int16_t flaps = 0;
    std::int16_t gear = 0;
    std::int16_t airbrake = 0;
    std::int16_t bay = 0;
    std::int16_t wheel = 0;
    bool operator==(const DragProfile&) const = default;
};

// Limits of one axis (of the body velocity, or of a control axis), in whole units.
struct AxisLimits {
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    std::int16_t acceleration = 0;
    std::int16_t deceleration = 0;
    bool operator==(const AxisLimits&) const = default;
    // A usable axis: the range not reversed, neither rate negative.
    constexpr bool valid() const {
        return maximum >= minimum && acceleration >= 0 && deceleration >= 0;
    }
};

// Body-velocity limits of the forward (x), side (y) and down (z) axes, in that order.
using VelocityLimits = std::array<AxisLimits, 3>;

struct FlightProfile {
    DepartureProfile departure;
    LandingLimits landing;
    DragProfile drag;
    // Read checked: maximum >= minimum, acceleration and deceleration non-negative.
    VelocityLimits velocity{};
    // Bit 10 of the record's flags.
    bool extended_warning = false;
    bool operator==(const FlightProfile&) const = default;
};

// Reads the profile from the flight part of an aircraft record (its field map), key by key in
// a fixed order; the first error is returned unchanged.
FormatResult<FlightProfile> read_stall_spin_crash_params(const brf::BrfRecord& fields);

// A field of BRF type "word" that must be present ("missing flight field <key>") and of that
// type ("flight profile expected word").
FormatResult<std::int16_t> read_flight_word(const brf::BrfRecord& fields, std::string_view key);
// The "flags" field, of any numeric type.
FormatResult<std::int32_t> read_flight_flags(const brf::BrfRecord& fields);

// The profile's velocity limits with the forward maximum lowered (or raised) to `limit` while
// stores are loaded; a limit below 1 or below the forward minimum fails with "invalid loaded
// forward speed limit".
FormatResult<VelocityLimits> loaded_forward_speed_limit(const FlightProfile& profile,
                                                        std::int16_t limit);

// ---------------------------------------------------------------------------------------------
// Lift, drag, body velocity and envelopes. Speeds and velocities are fixed8 ft/s unless a name
// says fps (whole ft/s), altitudes fixed8 ft, weights whole pounds, forces fixed8 pounds.

// The body velocity, limited by the profile's VelocityLimits in the same order.
struct Velocity {
    std::int32_t forward = 0;
    std::int32_t side = 0;
    std::int32_t down = 0;
    bool operator==(const Velocity&) const = default;
};

struct Deployables {
    bool gear = false;
    bool flaps = false;
    bool air_brakes = false;
    bool bay = false;
    bool on_ground = false;
    bool operator==(const Deployables&) const = default;
};

// As one word: gear bit 0, flaps bit 8, air brakes bit 16, bay bit 24, on the ground bit 32.
constexpr std::uint64_t pack_deployables(const Deployables& d) noexcept {
    return std::uint64_t{d.gear} | (std::uint64_t{d.flaps} << 8) |
           (std::uint64_t{d.air_brakes} << 16) | (std::uint64_t{d.bay} << 24) |
           (std::uint64_t{d.on_ground} << 32);
}
constexpr Deployables unpack_deployables(std::uint64_t word) noexcept {
    return {(word & 1) != 0, ((word >> 8) & 1) != 0, ((word >> 16) & 1) != 0,
            ((word >> 24) & 1) != 0, ((word >> 32) & 1) != 0};
}

struct DragInputs {
    std::int32_t speed_percent = 0;
    std::int32_t drag_factor = 0;
    std::int32_t full_thrust = 0;
    std::int32_t glide = 0;
    std::int32_t weight = 0;
    std::int32_t load_f8 = 0;
    std::int32_t pull_drag = 0;
    std::int32_t slip_offset = 0;
    // The two latch channel values, fixed8.
    std::int32_t latch_s = 0;
    std::int32_t latch_t = 0;
};

std::int32_t native_drag(const DragInputs& in, const DragProfile& drag,
                         const Deployables& deployables);

struct LiftInputs {
    std::int32_t forward_f8 = 0;
    std::int32_t minimum_speed_fps = 0;
    std::int32_t stall_speed_fps = 0;
    // 1/256 g.
    std::int32_t commanded_load = 0;
    std::int32_t speed_percent = 0;
    std::int32_t weight = 0;
    std::int16_t flaps_lift = 0;
};

// Lift with the retail taper below the stall speed plus up to 146 ft/s; 0 below the minimum
// speed. "nonpositive native lift stall speed" for a stall speed below 1.
FormatResult<std::int32_t> native_lift(const LiftInputs& in, const Deployables& deployables);

// The weight along the body axes from the Q15 sines and cosines of pitch and bank:
// (-along, side, down), each "native flight quotient overflow" when it leaves 32 bits.
FormatResult<std::array<std::int32_t, 3>>
native_weight_components(std::int32_t weight, std::int16_t sin_pitch, std::int16_t cos_pitch,
                         std::int16_t sin_bank, std::int16_t cos_bank);

// One axis: acceleration a (fixed8) clamped to the limits, applied for dt/256 s, with decay
// toward 0 when asked, and the result clamped to the axis range. "invalid native velocity
// limits", "negative native elapsed time".
FormatResult<std::int32_t> native_axis_velocity(std::int32_t velocity, std::int32_t acceleration,
                                                const AxisLimits& limits, bool decay,
                                                std::int16_t elapsed);

// Forces in order: drag, forward, side, down.
using NativeForces = std::array<std::int32_t, 4>;

// Integrates the body velocity over dt/256 s under the four forces for the given weight,
// within the limits; `quarter` quarters the forward acceleration (gear down on the ground),
// `grounded` stops downward motion. "invalid native weight/time" for a weight below 32 or a
// negative time, "invalid native velocity limits" for crossed limits.
FormatResult<Velocity> native_velocity_limits(const Velocity& velocity, const NativeForces& forces,
                                              std::int32_t weight, VelocityLimits limits,
                                              bool quarter, bool grounded, std::int16_t elapsed);

struct LiftStallAirframe {
    VelocityLimits velocity{};
    DragProfile drag;
    std::int32_t drag_factor = 0;
    std::int32_t pull_drag = 0;
    std::int32_t full_thrust = 0;
    // lbf.
    std::int32_t present_thrust = 0;
    std::int16_t flaps_lift = 0;
    std::int16_t upper_speed_fps = 0;
};

struct LiftStallState {
    std::int32_t lift_stall_speed_fps = 0;
    std::int32_t minimum_speed_fps = 0;
    Velocity velocity;
    std::int32_t weight = 0;
    std::int32_t fuel_f8 = 0;
    std::int32_t altitude_f8 = 0;
    std::int32_t load_f8 = 0;
    // Mode 2 uses a load of 256 in place of load_f8.
    std::uint8_t mode = 0;
    std::int32_t commanded_load = 0;
    // Percent times 256.
    std::int32_t throttle = 0;
    // Fraction times 256.
    std::int32_t engine_power = 0;
    std::uint16_t pitch = 0;
    std::uint16_t bank = 0;
    std::int32_t slip_offset = 0;
    std::int32_t latch_s = 0;
    std::int32_t latch_t = 0;
    std::int32_t glide = 0;
    std::uint16_t thrust_angle = 0;
    std::int16_t elapsed = 0;
    Deployables deployables;
};

struct LiftStallOutput {
    std::int32_t drag = 0;
    std::int32_t forward_force = 0;
    std::int32_t side_force = 0;
    std::int32_t down_force = 0;
    Velocity velocity;
    std::int32_t load_f8 = 0;
    std::int32_t lift = 0;
    bool operator==(const LiftStallOutput&) const = default;
};

// The forces of one native tick and the new body velocity.
FormatResult<LiftStallOutput> native_lift_stall_step(const NativeSineTable& sine,
                                                     const LiftStallAirframe& airframe,
                                                     const LiftStallState& state);

struct EnvelopeIntersections {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    std::int32_t structural = 0;
    bool operator==(const EnvelopeIntersections&) const = default;
};

// Where the altitude line meets an envelope that runs up its low-speed side and down its
// high-speed side, and the structural speed at that altitude from the pair (sea-level value
// in the low 16 bits, 36000 ft value in the high 16 bits).
FormatResult<EnvelopeIntersections>
native_envelope_intersections(const aircraft::Envelope& envelope, std::int32_t altitude_f8,
                              bool quarter, std::uint32_t structural_pair);

struct EnvelopeClassification {
    // Lower speed of the envelope at the present load level, at least 1.
    std::int32_t severity_speed = 0;
    // Lower speed of the 1 g envelope, at least 1.
    std::int32_t clean_speed = 0;
    // First point speed of the 1 g envelope.
    std::int32_t reference_speed = 0;
    // 1 below the lower speed, 0 inside, 2 from the upper speed, 3 from the structural speed.
    std::uint8_t class_a = 0;
    std::uint8_t class_b = 0;
    bool operator==(const EnvelopeClassification&) const = default;
};

FormatResult<EnvelopeClassification>
native_1g_envelope(std::span<const aircraft::Envelope> envelopes, std::uint32_t structural_pair,
                   std::int32_t load_f8, std::int32_t altitude_f8, std::int32_t speed_f8,
                   bool quarter, std::uint32_t options);

// ---------------------------------------------------------------------------------------------
// Departure: stall warning and stall, spin, tumble (whip stall) and the touchdown crash check.
// Clock values and elapsed times are in 1/256 s; attitudes and offsets in fixed8 degrees.

enum class DepartureStage : std::uint8_t {
    Normal = 0,
    Warning = 1,
    Stalled = 2,
    Spinning = 3,
    ExtendedWarning = 4,
};

// The stage with its timer (1/256 s).
struct DepartureKind {
    DepartureStage stage = DepartureStage::Normal;
    std::int16_t timer = 0;
    bool operator==(const DepartureKind&) const = default;
};

struct SpinState {
    // The spin's development, percent times 256 (0..25600).
    std::int32_t intensity_f8 = 0;
    // +1 or -1.
    std::int8_t direction = 1;
    // Time spent with recovery controls held.
    std::int16_t recovery_elapsed = 0;
    // Recovery reached or barred for this spin.
    bool recovery_locked = false;
    bool operator==(const SpinState&) const = default;
};

struct SpinMotion {
    std::array<std::int32_t, 3> body_rates_f8{};
    std::int32_t movement_pitch_f8 = 0;
    std::int32_t movement_roll_f8 = 0;
    std::int32_t speed_f8 = 0;
    std::int32_t bank_offset_f8 = 0;
    std::int32_t aoa_offset_f8 = 0;
    std::int32_t slip_offset_f8 = 0;
    bool operator==(const SpinMotion&) const = default;
};

struct TumbleRecord {
    std::int32_t start_time = 0;
    std::int32_t end_time = 0;
    // 0..255, the eased position within the tumble.
    std::int16_t last_value = 0;
    std::int16_t previous_value = 0;
    // +1 or -1.
    std::int32_t direction = 1;
    bool operator==(const TumbleRecord&) const = default;
};

// The departure part of an aircraft's native state. While spinning, the attitude's pitch and
// bank are the spin's movement pitch and roll, and the rates, speed and offsets its motion.
struct DepartureRecord {
    TumbleRecord tumble;
    NativeAttitude attitude;
    std::array<std::int32_t, 3> body_rates_f8{};
    // Forward speed, fixed8 ft/s.
    std::int32_t speed_f8 = 0;
    std::int32_t bank_offset_f8 = 0;
    std::int32_t aoa_offset_f8 = 0;
    std::int32_t slip_offset_f8 = 0;
    std::int16_t stage_timer = 0;
    DepartureStage stage = DepartureStage::Normal;
    SpinState spin;
    bool operator==(const DepartureRecord&) const = default;
};

// Bit 18 of the option flags turns spins off.
inline constexpr std::uint32_t kNativeSpinsDisabled = 1u << 18;

struct DepartureInputs {
    // Whole ft/s, at least 1.
    std::int32_t stall_speed_fps = 1;
    // Whole ft/s, at least 1: a spin settles near base + 110 and can only end above base + 10.
    std::int32_t base_speed_fps = 1;
    std::int32_t pitch_cutoff_speed_fps = 0;
    // 1 = set.
    std::uint8_t warning_request = 0;
    std::uint8_t stalling = 0;
    std::int32_t clock = 0;
    std::uint32_t options = 0;
    // The thrust angle; spins need at least -11519.
    std::int32_t entry_angle_f8 = 0;
    // Throttle percent times 256; recovery needs above 12799.
    std::int32_t recovery_throttle = 0;
    // -256..256 each.
    std::int32_t roll_command = 0;
    std::int32_t pitch_command = 0;
    std::int32_t yaw_command = 0;
    // Commanded load, 1/256 g.
    std::int32_t lift = 0;
    std::int16_t elapsed = 0;
    // Its sign chooses the spin and tumble directions.
    std::int16_t turn_hint = 0;
    bool on_ground = false;
    bool extended_warning = false;
    bool stall_suppressed = false;
    bool recovery_lock = false;
};

struct ScaledControls {
    std::int32_t roll = 0;
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
    std::int32_t lift = 0;
    bool operator==(const ScaledControls&) const = default;
};

struct DepartureOutput {
    // A tumble turned the attitude; the angles are its new heading, pitch and negated bank.
    bool turn = false;
    std::uint16_t turn_heading = 0;
    std::uint16_t turn_pitch = 0;
    std::uint16_t turn_bank = 0;
    ScaledControls controls;
    // 0..256, 0 outside the Stalled stage.
    std::int32_t stall_fraction = 0;
    bool not_spinning = true;
    bool spin_exit = false;
    bool turned = false;
    bool recovery_locked = false;
    bool operator==(const DepartureOutput&) const = default;
};

// Advances the stage machine: Warning becomes Stalled (or ExtendedWarning once) after the
// profile's warning delay of stalling, Stalled returns to Normal after the stall delay without
// it, and a warning request starts a Warning from Normal. "negative departure elapsed time".
FormatResult<DepartureKind> native_departure_kind(DepartureKind kind, const FlightProfile& profile,
                                                  bool stalling, bool warning_request,
                                                  bool extended_warning, bool reset,
                                                  std::int16_t elapsed);

// Whether back stick and rudder into `direction` start a spin from the given stage.
bool native_spin_entry_check(DepartureStage stage, const FlightProfile& profile,
                             bool spins_disabled, std::int32_t entry_angle_f8,
                             std::int32_t direction, std::int32_t pitch_command,
                             std::int32_t yaw_command);

// How far the stall has developed, 0..256 (up to double below half the stall speed).
// "nonpositive native stall speed".
FormatResult<std::int32_t> native_stall_fraction(const FlightProfile& profile,
                                                 std::int16_t stage_timer, std::int32_t speed_fps,
                                                 std::int32_t stall_speed_fps);

// The commands and lift term with the control authority a stall of `fraction` leaves.
ScaledControls native_scaled_controls(std::int32_t fraction, std::int32_t roll, std::int32_t pitch,
                                      std::int32_t yaw, std::int32_t lift);

// A new spin; "spin direction must be signed unit" unless direction is +1 or -1.
FormatResult<SpinState> native_spin_start(std::int8_t direction, bool recovery_lock);

struct SpinInputs {
    std::int32_t pitch_command = 0;
    std::int32_t yaw_command = 0;
    std::int32_t recovery_throttle = 0;
    std::int32_t base_speed_fps = 1;
    std::int32_t entry_angle_f8 = 0;
    bool spins_disabled = false;
};

struct SpinStep {
    SpinState state;
    SpinMotion motion;
    bool exit_ready = false;
    bool operator==(const SpinStep&) const = default;
};

// One tick of a spin. "invalid spin state/time".
FormatResult<SpinStep> native_spin_step(const SpinState& state, const SpinMotion& motion,
                                        const FlightProfile& profile, const SpinInputs& inputs,
                                        std::int16_t elapsed);

struct TumbleStep {
    TumbleRecord record;
    bool active = false;
    // Heading increment (binary angle) of this tick.
    std::int16_t increment = 0;
    bool operator==(const TumbleStep&) const = default;
};

// One tick of a tumble: about half a turn of heading over the tumble's span, eased by the
// sine table. "invalid native tumble time/direction".
FormatResult<TumbleStep> native_tumble_step(const TumbleRecord& record, const NativeSineTable& sine,
                                            std::int32_t now, bool reset, DepartureStage stage);

struct StalledFallInputs {
    std::int32_t now = 0;
    std::int32_t tumble_end = 0;
    // Stall fraction, 0..256.
    std::int32_t fraction = 0;
    std::int16_t elapsed = 0;
    // Pitch as a binary angle.
    std::uint16_t pitch_angle = 0;
    // The profile's pitch_down.
    std::int16_t pitch_down = 0;
    // A random byte is needed when the wings are exactly level.
    bool draw_present = false;
    std::uint8_t drawn = 0;
};

// A stalled aircraft drops a wing toward 90 degrees of bank and its nose toward -90 degrees.
// "invalid stalled fall inputs", "missing explicit zero-roll RNG draw".
FormatResult<NativeAttitude> native_stalled_fall(const NativeSineTable& sine,
                                                 const NativeAttitude& attitude,
                                                 const StalledFallInputs& inputs);

struct TurnedAttitude {
    NativeAttitude attitude;
    // Heading, pitch and negated bank as binary angles.
    std::uint16_t heading = 0;
    std::uint16_t pitch = 0;
    std::uint16_t bank = 0;
    bool operator==(const TurnedAttitude&) const = default;
};

// Turns the attitude by a heading increment through the retail attitude composition.
TurnedAttitude native_turn_attitude(const NativeSineTable& sine, const NativeAtanTable& atan,
                                    const NativeAttitude& attitude,
                                    std::uint16_t heading_increment);

// The departure part of one native tick. The record and the generator change only when it
// succeeds. "invalid native departure stage inputs" and the steps' errors.
FormatResult<DepartureOutput> native_departure_stage(DepartureRecord& record, NativeRng& rng,
                                                     const FlightProfile& profile,
                                                     const NativeSineTable& sine,
                                                     const NativeAtanTable& atan,
                                                     const DepartureInputs& inputs);

// Touchdown class against the landing limits: 0 within them, 5 beyond them, 6 far beyond (a
// crash). Bank and pitch fixed8 degrees, speeds fixed8 ft/s, vertical speed whole ft/s.
std::uint8_t native_departure_thresholds(const LandingLimits& limits, std::int32_t bank_f8,
                                         std::int32_t pitch_f8, std::int32_t forward_f8,
                                         std::int32_t side_f8, std::int16_t vertical_fps);

// ---------------------------------------------------------------------------------------------
// Control, movement and ground steps of a native tick. Elapsed times are 1/256 s and must not
// be negative; attitudes are fixed8 degrees (a half turn is 46080).

// Control axis limits: valid when maximum >= minimum and both rates are non-negative.
using LoadedAxis = AxisLimits;

struct LatchChannel {
    std::uint16_t request = 0;
    bool held = false;
    std::int32_t value = 0;
    std::int32_t start_time = 0;
    // The request being watched; 0xFFFF when empty.
    std::uint16_t memory = 0xFFFF;
    bool operator==(const LatchChannel&) const = default;
};

// Two control requests latched until released. The first channel carries requests 3 and 4,
// the second requests 1 and 2.
struct LatchRecord {
    std::array<LatchChannel, 2> channels{};
    // -1 when no disturbance runs.
    std::int32_t disturbance_start = -1;
    bool operator==(const LatchRecord&) const = default;
};

// Latches the two requests (0 releases a channel); with `hold` set and a positive first
// request nothing changes.
LatchRecord native_latch_update(LatchRecord latches, std::uint16_t first, std::uint16_t second,
                                bool hold);

// The buffeting of held control requests near the stall: slews the latched channel values
// with an amplitude that grows with throttle, lets released values ring down, and times the
// disturbance out. The channel values are the result (channels[1].value, channels[0].value).
// "negative control disturbance time", and the control slew's errors.
FormatResult<LatchRecord> native_control_disturbance(LatchRecord latches, std::int32_t now,
                                                     std::int16_t elapsed, std::int32_t throttle,
                                                     std::int32_t speed_f8,
                                                     std::int16_t minimum_speed_fps, bool skip,
                                                     std::uint8_t rate_shift);

// A slow aircraft (at or below `threshold_fps`) lets its nose and a wing fall. The angles are
// the pitch and bank as binary angles. "negative passive fall time".
FormatResult<NativeAttitude>
native_passive_fall(const NativeSineTable& sine, const NativeAttitude& attitude,
                    std::uint16_t pitch_angle, std::uint16_t bank_angle, std::int16_t roll_factor,
                    std::int32_t speed_f8, std::int32_t threshold_fps, bool skip_first,
                    bool skip_second, std::int16_t elapsed);

struct LoadedControlState {
    std::int32_t load_f8 = 256;
    std::int32_t load_rate = 0;
    std::int32_t roll = 0;
    std::int32_t load_follow = 0;
    std::int32_t decaying = 0;
    bool operator==(const LoadedControlState&) const = default;
};

struct LoadedControlInputs {
    LoadedAxis load_axis;
    LoadedAxis roll_axis;
    // 1/256 of full deflection.
    std::int32_t load_deflection = 0;
    std::int32_t roll_deflection = 0;
    std::int32_t speed_f8 = 0;
    std::int32_t stall_speed_fps = 1;
    std::int16_t load_follow_gain = 0;
    std::int16_t elapsed = 0;
    bool skip_roll = false;
};

// Pitch (load) and roll response within the loaded axes, narrowed below twice the stall speed.
// "invalid native control time/stall speed", "invalid loaded native control axis".
FormatResult<LoadedControlState> native_loaded_control(const LoadedControlState& state,
                                                       const LoadedControlInputs& inputs);

struct ReactionControlState {
    // Steering on the ground, the scaled output in the air.
    std::int32_t main = 0;
    std::int32_t secondary = 0;
    std::int32_t rate_term = 0;
    std::array<std::int32_t, 3> rates{};
    // Fixed8 degrees within a half turn each way.
    std::int32_t accumulated_angle = 0;
    bool operator==(const ReactionControlState&) const = default;
};

struct ReactionAxisBlock {
    // (minimum, maximum, acceleration, deceleration) read as (low, high, rate, centring).
    std::array<AxisLimits, 3> axes{};
    std::int16_t gain0 = 0;
    std::int16_t gain1 = 0;
    std::int16_t divisor = 0;
    std::int16_t scale1 = 0;
    std::int16_t scale2 = 0;
    std::int16_t command1 = 0;
    std::int16_t command2 = 0;
};

struct ReactionControlInputs {
    std::int16_t elapsed = 0;
    std::int32_t stall_speed_fps = 1;
    std::int32_t speed_f8 = 0;
    bool on_ground = false;
    // Nozzle angle, fixed8 degrees.
    std::int32_t thrust_angle_f8 = 0;
    // Percent times 256.
    std::int32_t throttle = 0;
    std::array<std::int32_t, 3> commands{};
    std::array<std::int32_t, 2> steering{};
    AxisLimits ground_steering;
    // Fixed8 g.
    std::int16_t g_limit = 0;
    std::uint8_t enable_percent = 0;
    std::uint8_t percent = 0;
};

// Reaction control at low speed, nose-wheel steering on the ground and the yaw output in the
// air. "invalid control-tail time/stall speed" and the division errors.
FormatResult<ReactionControlState> native_control_tail_step(const ReactionControlState& state,
                                                            const ReactionAxisBlock& block,
                                                            const ReactionControlInputs& inputs);

struct EulerRates {
    std::int32_t bank = 0;
    std::int32_t pitch = 0;
    std::int32_t heading = 0;
    bool operator==(const EulerRates&) const = default;
};

// Body rates (roll, pitch, yaw, fixed8) as bank, pitch and heading rates; the pitch is taken
// as at most 80 degrees either way.
FormatResult<EulerRates> native_euler_rates(const NativeSineTable& sine,
                                            const std::array<std::int32_t, 3>& body_rates,
                                            std::uint16_t bank_angle, std::uint16_t pitch_angle);

// The turn that one g of lift banked against gravity produces. "negative movement elapsed time".
FormatResult<NativeAttitude> native_turn_rate_step(const NativeSineTable& sine,
                                                   const NativeAttitude& attitude,
                                                   std::int32_t speed_fps, DepartureStage stage,
                                                   bool skip, std::int16_t elapsed);

// Flight-path angle below the nose at low speed, fixed8 degrees (0 or negative).
FormatResult<std::int32_t> native_sink_angle(std::int32_t forward_f8, std::int32_t base_fps,
                                             std::int16_t margin_fps, std::int16_t rate,
                                             std::int32_t pitch_f8, bool limit);

struct PositionStep {
    std::array<std::int32_t, 3> position{};
    // elapsed >> 8.
    std::int32_t seconds = 0;
    bool operator==(const PositionStep&) const = default;
};

// Moves the position (x, altitude, z) by the world velocity and the wind.
// "negative position elapsed time".
FormatResult<PositionStep> native_position_step(const std::array<std::int32_t, 3>& position,
                                                const std::array<std::int32_t, 3>& velocity,
                                                std::int32_t wind_fps, std::int16_t wind_sin,
                                                std::int16_t wind_cos, bool skip_wind,
                                                std::int16_t elapsed);

struct MovementInputs {
    // Heading then pitch increment, fixed8 degrees.
    std::int32_t turn_heading_f8 = 0;
    std::int32_t turn_pitch_f8 = 0;
    NativeAttitude attitude;
    std::array<std::int32_t, 3> position{};
    Velocity body_velocity;
    std::array<std::int32_t, 3> body_rates_f8{};
    std::int32_t speed_fps = 0;
    std::int32_t bank_trim_f8 = 0;
    // Pitch then heading increment, fixed8 degrees.
    std::int32_t second_pitch_f8 = 0;
    std::int32_t second_heading_f8 = 0;
    std::int32_t base_speed_fps = 0;
    std::int16_t margin_fps = 0;
    std::int16_t sink_rate = 0;
    std::int32_t wind_fps = 0;
    std::uint16_t last_heading = 0;
    std::uint16_t wind_heading = 0;
    std::int16_t elapsed = 0;
    DepartureStage stage = DepartureStage::Normal;
    bool flag = false;
};

struct MovementStep {
    std::array<std::int32_t, 3> world_velocity{};
    NativeAttitude attitude;
    std::array<std::int32_t, 3> position{};
    Velocity body_velocity;
    std::int32_t sink_f8 = 0;
    // The composed attitude as binary angles (bank negated).
    std::uint16_t heading = 0;
    std::uint16_t pitch = 0;
    std::uint16_t bank = 0;
    std::int32_t seconds = 0;
    // The composed heading moved by 30941 or more from the last heading.
    bool turned = false;
    bool operator==(const MovementStep&) const = default;
};

// Turns the attitude by the body rates and the turn, rotates the body velocity into world
// axes along the flight path and moves the position.
FormatResult<MovementStep> native_movement_step(const NativeSineTable& sine,
                                                const NativeAtanTable& atan,
                                                const MovementInputs& inputs);

// The ground part of an aircraft's native state.
struct GroundState {
    // The highest contact value seen.
    std::int32_t highest = 0;
    std::int32_t height_f8 = 0;
    std::int32_t pitch_f8 = 0;
    // Cleared at touchdown.
    std::array<std::int32_t, 2> vertical{};
    // Fixed8 ft/s at which the aircraft settles onto the ground.
    std::int32_t settle_speed = 0;
    // The first is cleared and the second capped at 0 while rolling on the wheels.
    std::array<std::int32_t, 2> further{};
    // 128 after a touchdown.
    std::uint16_t touchdown_marker = 0;
    bool operator==(const GroundState&) const = default;
};

// What the native tick gathers for the ground contact of one tick.
struct ContactInputs {
    bool in_contact = false;
    // Whether this contact is judged as a touchdown against the landing limits.
    bool judging = false;
    // A touchdown within the limits is not taken when this is set.
    bool refused = false;
    LandingLimits limits;
    std::int32_t bank_f8 = 0;
    std::int32_t forward_f8 = 0;
    std::int32_t side_f8 = 0;
    std::int16_t vertical_fps = 0;
    std::int32_t ground_f8 = 0;
    std::int32_t sink_term_f8 = 0;
    // The value the highest seen is updated with.
    std::int32_t seen = 0;
    bool wheels_down = false;
    // The two angles (whole degrees) whose difference lowers a rolling aircraft.
    std::int32_t first_angle = 0;
    std::int32_t second_angle = 0;
    // The ground slope as a binary angle.
    std::uint16_t ground_angle = 0;
    bool crash = false;
    std::int16_t elapsed = 0;
};

struct ContactResult {
    GroundState state;
    bool touchdown = false;
    bool active = false;
    // 0; 5 or 6 from the touchdown classes; 6 for an unjudged contact; 7 for a crash.
    std::uint8_t code = 0;
    bool operator==(const ContactResult&) const = default;
};

// Touchdown, settling and rolling on the ground for one tick. "negative contact elapsed time".
FormatResult<ContactResult> native_contact_timing(const GroundState& state,
                                                  const ContactInputs& inputs);

} // namespace kerv_formats::flight_model
