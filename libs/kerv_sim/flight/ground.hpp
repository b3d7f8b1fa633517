#pragma once
// The ground queries the flight step is instantiated with. A query answers the `GroundSample`
// under a point (x, z in ft); the step, its native step, its powered step, its seat steps and its
// wreck step all ask the same query through the same memo, so one query object is handed to all
// of them for one step. Each query holds what it answers from by reference and reads it again at
// every call; it never changes anything.

#include "kerv_sim/flight/input.hpp"

#include <array>
#include <concepts>
#include <functional>
#include <optional>
#include <string_view>

namespace kerv_sim::flight::ground {

using input::GroundSample;

// What every query offers: the sample under (x, z), callable on a const query.
template <class Q>
concept GroundQuery = requires(const Q& query, double x_ft, double z_ft) {
    { query(x_ft, z_ft) } -> std::same_as<GroundSample>;
};

// Level ground at `height_ft`, no wind, not water, and a runway or not.
GroundSample level_sample(double height_ft, bool on_runway);

// Whatever the caller's function answers.
class SampleFunction {
public:
    using Function = std::function<GroundSample(double x_ft, double z_ft)>;
    explicit SampleFunction(const Function& function) : function_(&function) {}
    GroundSample operator()(double x_ft, double z_ft) const { return (*function_)(x_ft, z_ft); }

private:
    const Function* function_;
};

// The caller's height there, level, no wind, no flags.
class HeightFunction {
public:
    using Function = std::function<double(double x_ft, double z_ft)>;
    explicit HeightFunction(const Function& function) : function_(&function) {}
    GroundSample operator()(double x_ft, double z_ft) const {
        return level_sample((*function_)(x_ft, z_ft), false);
    }

private:
    const Function* function_;
};

// A level runway everywhere at one height, no wind: every touchdown is a runway touchdown.
class FlatRunwayAtHeight {
public:
    explicit FlatRunwayAtHeight(const double& height_ft) : height_ft_(&height_ft) {}
    GroundSample operator()(double, double) const { return level_sample(*height_ft_, true); }

private:
    const double* height_ft_;
};

// A level runway everywhere at 0 ft in one surface wind (x east, y up, z north; ft/s).
class FlatRunwayInWind {
public:
    explicit FlatRunwayInWind(const std::array<double, 3>& wind_fps) : wind_fps_(&wind_fps) {}
    GroundSample operator()(double, double) const {
        GroundSample sample = level_sample(0.0, true);
        sample.wind_fps = *wind_fps_;
        return sample;
    }

private:
    const std::array<double, 3>* wind_fps_;
};

// The air conditions the rotorcraft handling probe flies its runway in.
struct WindCondition {
    std::string_view name;
    std::array<double, 3> wind_fps;
};
inline constexpr std::array<WindCondition, 2> kProbeWinds{{
    {"calm", {0.0, 0.0, 0.0}},
    {"wind15", {25.31715, 0.0, 0.0}},
}};

// Level ground at 0 ft everywhere, no wind, no flags.
struct FlatGroundAtZero {
    GroundSample operator()(double, double) const { return level_sample(0.0, false); }
};

// The theater's surface height (pad surface, else terrain), asked in single precision as the
// theater keeps it and widened again; level, no wind, no flags, never a runway. `Terrain` is the
// theater's ground data, whose `surface_height_at(terrain, x, z)` is found by argument lookup.
template <class Terrain> class TerrainHeight {
public:
    explicit TerrainHeight(const Terrain& terrain) : terrain_(&terrain) {}
    GroundSample operator()(double x_ft, double z_ft) const {
        const float height =
            surface_height_at(*terrain_, static_cast<float>(x_ft), static_cast<float>(z_ft));
        return level_sample(static_cast<double>(height), false);
    }

private:
    const Terrain* terrain_;
};

// `TerrainHeight` when a theater is loaded, else level ground at 0 ft.
template <class Terrain> class OptionalTerrainHeight {
public:
    explicit OptionalTerrainHeight(const std::optional<Terrain>& terrain) : terrain_(&terrain) {}
    GroundSample operator()(double x_ft, double z_ft) const {
        if (!terrain_->has_value())
            return level_sample(0.0, false);
        return TerrainHeight<Terrain>(**terrain_)(x_ft, z_ft);
    }

private:
    const std::optional<Terrain>* terrain_;
};

} // namespace kerv_sim::flight::ground
