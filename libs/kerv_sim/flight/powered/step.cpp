#include "kerv_sim/flight/powered/step.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::step {

input::GroundSample GroundLookup::operator()(double x_ft, double z_ft) const {
    return input::sample_ground(
        *cache_, [this](double x, double z) { return call_(query_, x, z); }, x_ft, z_ft);
}

void ForceLaw::before_translation(PoweredTick&, LawForces&) {}

void ForceLaw::use_research_adapter(PoweredTick&, research::ResearchState& adapter) {
    clear_research_outputs(adapter);
}

void run_frame(PoweredTick&, ForceLaw&) { throw std::logic_error("powered frame not built"); }

std::string_view powered_lift_kind_name(params::PoweredLiftKind kind) {
    switch (kind) {
    case params::PoweredLiftKind::VectorJet:
        return "VectorJet";
    case params::PoweredLiftKind::Tiltrotor:
        return "Tiltrotor";
    case params::PoweredLiftKind::Helicopter:
        return "Helicopter";
    }
    return "VectorJet";
}

void throw_no_force_law(params::PoweredLiftKind kind) {
    throw std::logic_error(std::string(powered_lift_kind_name(kind)) + " has no force law");
}

void follow_collective(state::FlightState&) { throw std::logic_error("powered frame not built"); }
void count_rotor_ticks(PoweredState&, const RotorTick&) {
    throw std::logic_error("powered frame not built");
}
std::uint32_t count_ticks(std::uint32_t, bool) { throw std::logic_error("powered frame not built"); }
void clear_research_outputs(research::ResearchState&) {
    throw std::logic_error("powered frame not built");
}
std::array<double, 2> one_g_speed_limits(const models::config::Configuration&, double) {
    throw std::logic_error("powered frame not built");
}
void write_common_report(PoweredTick&) { throw std::logic_error("powered frame not built"); }
double report_lift_multiplier(const report::Telemetry&) {
    throw std::logic_error("powered frame not built");
}
double report_store_drag_percent(const report::Telemetry&) {
    throw std::logic_error("powered frame not built");
}
double report_rudder_gain(const report::Telemetry&) {
    throw std::logic_error("powered frame not built");
}
double report_rudder_base(const report::Telemetry&) {
    throw std::logic_error("powered frame not built");
}

void powered_step_with(state::FlightState&, const params::PoweredLift&,
                       const models::config::Configuration&, const Controls&,
                       const input::GroundSample&, double, report::Telemetry&, const GroundLookup&,
                       gear_contact::GearContact&, bool, double) {
    throw std::logic_error("powered step not built");
}

} // namespace kerv_sim::flight::powered::step
