#pragma once
// The ground of native research flight: every ground query of the native tick samples the
// caller's ground through the step's memo and refuses a position 1 ft or less above it, since
// the native model has no surface or carrier contact of its own connected.

#include "kerv_formats/flight_model/tick.hpp"
#include "kerv_formats/resource.hpp"
#include "kerv_sim/flight/input.hpp"

#include <array>
#include <cstdint>

namespace kerv_sim::native::step {

struct NativeGroundCheck {
    flight::input::GroundSample sample;
    // The sample's height, fixed8 ft.
    std::int32_t height_f8 = 0;
};

// The sampled height as fixed8 ft, provided the native altitude lies more than 1 ft above it;
// "native research flight reached terrain contact; native surface/carrier producers are not
// connected" otherwise, "native fixed8 input outside range" for a height that does not convert.
kerv_formats::FormatResult<std::int32_t>
native_ground_clearance(const flight::input::GroundSample& sample, std::int32_t altitude_f8);

// The ground under a native position (x, altitude, z in fixed8 ft), sampled through the memo
// at (x / 256, z / 256), with the clearance check above.
template <class Query>
kerv_formats::FormatResult<NativeGroundCheck>
native_ground_check(flight::input::GroundMemo& memo, Query&& query,
                    const std::array<std::int32_t, 3>& position) {
    const flight::input::GroundSample sample = flight::input::sample_ground(
        memo, std::forward<Query>(query), static_cast<double>(position[0]) / 256.0,
        static_cast<double>(position[2]) / 256.0);
    const auto height = native_ground_clearance(sample, position[1]);
    if (!height.has_value())
        return std::unexpected(height.error());
    return NativeGroundCheck{sample, *height};
}

// The native tick's view of a ground query and the step's memo: heights and surface records,
// each through `native_ground_check`. The surface record carries the sample's surface flag and
// leaves the hold, runway and deck fields 0.
template <class Query>
class NativeGround final : public kerv_formats::flight_model::tick::NativeGroundQueries {
public:
    NativeGround(flight::input::GroundMemo& memo, Query& query) : memo_(memo), query_(query) {}

    kerv_formats::FormatResult<std::int32_t>
    height(const std::array<std::int32_t, 3>& position) override {
        const auto checked = native_ground_check(memo_, query_, position);
        if (!checked.has_value())
            return std::unexpected(checked.error());
        return checked->height_f8;
    }

    kerv_formats::FormatResult<kerv_formats::flight_model::tick::NativeSurface>
    surface(const std::array<std::int32_t, 3>& position) override {
        const auto checked = native_ground_check(memo_, query_, position);
        if (!checked.has_value())
            return std::unexpected(checked.error());
        return kerv_formats::flight_model::tick::NativeSurface{
            checked->height_f8, static_cast<std::uint8_t>(checked->sample.surface_flag ? 1 : 0), 0,
            0};
    }

private:
    flight::input::GroundMemo& memo_;
    Query& query_;
};

} // namespace kerv_sim::native::step
