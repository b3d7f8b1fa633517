// Everything built from an aircraft record (.PT) on arbitrary bytes: the record itself, the
// flight-model diagnostic, the flight profile, the diagnostic words, the parked-aircraft view,
// and the simulation's configuration and control readers. Each returns a value or an error.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/diagnostic.hpp"
#include "kerv_formats/parked_aircraft.hpp"
#include "kerv_sim/models/config.hpp"
#include "kerv_sim/models/control.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    const kf::Resource bytes(data, size);
    (void)kf::parked_aircraft::read_parked_aircraft(bytes);
    const auto record = kf::aircraft::read_pt_aircraft(bytes);
    if (!record)
        return 0;
    (void)kf::flight_model::diagnostic::flight_model_diagnostic(*record);
    (void)kf::flight_model::read_stall_spin_crash_params(record->flight_fields);
    (void)kf::flight_model::read_flight_flags(record->flight_fields);
    (void)kf::parked_aircraft::diagnostic_limits(*record, "_bv.x");
    (void)kf::parked_aircraft::diagnostic_word(*record, "gpullAOA");
    if (auto config = kerv_sim::models::config::config_from_record(*record, {}, {}))
        (void)kerv_sim::models::config::validate_flight_limits(*config);
    (void)kerv_sim::models::config::read_flight_field(*record, "envMax");
    (void)kerv_sim::models::control::read_control_response(*record);
    return 0;
}
