#include "kerv_sim/flight/ground.hpp"

namespace kerv_sim::flight::ground {

GroundSample level_sample(double height_ft, bool on_runway) {
    GroundSample sample;
    sample.height_ft = height_ft;
    sample.on_runway = on_runway;
    return sample;
}

} // namespace kerv_sim::flight::ground
