#include "kerv_sim/flight/research.hpp"

#include "kerv_sim/math.hpp"

#include <stdexcept>

namespace kerv_sim::flight::research {
namespace {

// cos 45 degrees, and the span from cos 45 to cos 25 degrees.
constexpr double kAlignmentStart = 0.7071067811865476;
constexpr double kAlignmentSpan = 0.19920100585010236;
// cos 25 degrees.
constexpr double kRecoveryAlignment = 0.9063077870366499;

double smooth(double x) {
    const double c = math::isnan(x) ? 0.0 : math::clamp_checked(x, 0.0, 1.0);
    return (3.0 - 2.0 * c) * c * c;
}

} // namespace

bool bounded_generator_roll(const kerv_formats::FormatResult<bool>& roll) {
    if (!roll)
        throw std::logic_error("bounded generator");
    return *roll;
}

ResearchStepReport research_flight_step(ResearchState& state, const ResearchRecord& record,
                                        const ResearchStepInputs& inputs) {
    using kerv_formats::flight_model::DepartureStage;

    // The clock: 256 units per 120 steps.
    const auto r = static_cast<std::uint16_t>(state.sub_tick + 256);
    const std::uint16_t carry = r / 120;
    state.sub_tick = static_cast<std::uint16_t>(r - 120 * carry);
    state.ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.ticks) + carry);
    state.stall_fraction = 0;
    state.stall_evaluated = 0;
    const double max_rate = math::fmax_keep(
        static_cast<double>(record.max_spin_rate_deg) * math::kRadiansPerDegree, 0.01);

    ResearchStepReport report;
    report.max_rate = max_rate;
    report.previous_direction = state.spin_direction;
    report.previous_stage = state.stage;
    if (state.reset != 0) {
        state.departure_timer = 0;
        state.stage = 0;
        state.spin_direction = 0;
        state.spin_rate = 0.0;
        report.direction = 0;
        report.stage = 0;
        report.was_reset = 1;
        return report;
    }

    const double stall = math::fmax_keep(inputs.stall_speed, 1.0);
    const double weight = record.departure_mode == 2
                              ? 0.0
                              : smooth(2.0 * inputs.departure_depth) *
                                    smooth(4.0 * (1.0 - inputs.speed / stall)) *
                                    (record.departure_mode == 1 ? 0.5 : 1.0);
    report.weight = weight;

    if (inputs.departure_enabled) {
        if (state.spin_direction == 0 && weight > 0.0 && (state.stage == 1 || state.stage == 2)) {
            const auto j =
                math::sat_cast<std::int32_t>(inputs.entry_rate * math::kDegreesPerRadian * 256.0);
            const auto b = math::sat_cast<std::int32_t>(math::clamp_data(
                inputs.bank * math::kDegreesPerRadian * 65536.0 / 360.0, -32768.0, 32767.0));
            std::int8_t direction = 0;
            std::uint8_t source = 2;
            if (j != 0)
                direction = j > 0 ? 1 : -1;
            else if (b > 0)
                direction = -1;
            else if (b < 0)
                direction = 1;
            else {
                const bool roll =
                    bounded_generator_roll(kerv_formats::flight_model::native_rng_percent_roll(
                        state.rng, 50));
                direction = roll ? -1 : 1;
                source = roll ? 1 : 0;
            }
            report.entry = static_cast<std::uint64_t>(static_cast<std::uint32_t>(j)) |
                           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(b)) << 32) |
                           (static_cast<std::uint64_t>(static_cast<std::uint8_t>(direction))
                            << 48) |
                           (static_cast<std::uint64_t>(source) << 56);
            report.entered = 0;
            if (static_cast<double>(direction) * inputs.spin_control > 0.0) {
                state.spin_direction = direction;
                state.stage = 3;
                report.entered = 1;
            }
        }
    } else if (state.spin_direction != 0) {
        state.spin_direction = 0;
        state.departure_timer = 0;
        state.stage = 2;
        report.stopped = 1;
    }

    const double k = inputs.speed / stall;
    const double big_k = math::fmin_keep(k * k, 4.0);
    const double s = smooth((k - 1.1) / 0.4) *
                     smooth((inputs.nose_alignment - kAlignmentStart) / kAlignmentSpan);
    const double u = (2.0 * s + 0.35) * big_k;

    const std::int8_t d = state.spin_direction;
    if (d != 0) {
        const double dd = static_cast<double>(d);
        const double rr = math::fmin_keep(math::fabs(state.spin_rate) / max_rate, 1.0);
        const double z = math::fmax_keep(inputs.nose_alignment, 0.0);
        const double a = rr * (0.75 * z * z + 0.25) / (2.0 * rr * rr + 1.0) + (1.0 - rr);
        double drive = a * 1.5 * max_rate * inputs.spin_control * dd * math::fmin_keep(big_k, 1.0);
        if (inputs.spin_control * dd > 0.0)
            drive *= weight;
        const double y = math::fmax_keep(state.spin_rate * dd, 0.0);
        const double next = y + (((1.0 - s) * 0.2 * big_k - u) * y + drive) / 120.0;
        state.spin_rate = math::clamp_data(next, 0.0, max_rate) * dd;
        if (math::fabs(state.spin_rate) <= math::fmin_keep(big_k, 1.0) * record.recovery_rate &&
            inputs.nose_alignment >= kRecoveryAlignment && inputs.spin_control * dd <= 0.0) {
            state.spin_direction = 0;
            state.departure_timer = 0;
            state.stage = inputs.stall_speed > inputs.speed ? 2 : 0;
            report.stopped = 0;
        }
    } else {
        state.spin_rate *= math::exp(-u / 120.0);
        const bool below = inputs.stall_speed > inputs.speed;
        if (state.stage == 2) {
            state.stall_evaluated = 1;
            const auto fraction = kerv_formats::flight_model::native_stall_fraction(
                record.profile, state.departure_timer, math::sat_cast<std::int32_t>(inputs.speed),
                math::sat_cast<std::int32_t>(math::fmax_keep(inputs.stall_speed, 1.0)));
            if (!fraction)
                throw std::logic_error("positive stall speed");
            state.stall_fraction = *fraction < 0 ? 0 : (*fraction > 256 ? 256 : *fraction);
        }
        const auto kind = kerv_formats::flight_model::native_departure_kind(
            {static_cast<DepartureStage>(state.stage), state.departure_timer}, record.profile,
            below, below, record.departure_flag, false, static_cast<std::int16_t>(carry));
        if (!kind)
            throw std::logic_error("positive fixed time");
        state.stage = static_cast<std::uint8_t>(kind->stage);
        state.departure_timer = kind->timer;
    }

    report.spin_rate = state.spin_rate;
    report.direction = state.spin_direction;
    report.stage = state.stage;
    return report;
}

} // namespace kerv_sim::flight::research
