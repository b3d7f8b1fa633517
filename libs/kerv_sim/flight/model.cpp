#include "kerv_sim/flight/model.hpp"

#include "kerv_codec/try.hpp"

#include <memory>
#include <string_view>
#include <utility>

namespace kerv_sim::flight::model {

namespace {

using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
namespace variety = models::variety;

using Builder = FormatResult<FlightModelHandle> (*)(const AircraftRecord&);

template <class Model, FormatResult<Model> (*Build)(const AircraftRecord&)>
FormatResult<FlightModelHandle> build_as_handle(const AircraftRecord& record) {
    auto built = Build(record);
    if (!built)
        return std::unexpected(std::move(built.error()));
    return FlightModelHandle(std::move(*built));
}

struct ExactRow {
    std::string_view name;
    std::string_view shape;
    // A second shape file the row accepts, or empty.
    std::string_view other_shape;
    Builder build;
};

constexpr ExactRow kExactModels[] = {
    {"F/A-18D", "F18.SH", "",
     build_as_handle<variety::F18FlightModel, variety::build_f18_flight_model>},
    {"RAFALE", "RAF.SH", "",
     build_as_handle<variety::RafaleCFlightModel, variety::build_rafale_c_flight_model>},
    {"F-14", "F14.SH", "",
     build_as_handle<variety::F14DFlightModel, variety::build_f14d_flight_model>},
    {"A-4E", "A4.SH", "",
     build_as_handle<variety::A4EFlightModel, variety::build_a4e_flight_model>},
    {"X-31", "F31.SH", "",
     build_as_handle<variety::X31FlightModel, variety::build_x31_flight_model>},
    {"MiG-29", "MIG29.SH", "",
     build_as_handle<variety::Mig29FlightModel, variety::build_mig29_flight_model>},
    {"Su-27", "SU27.SH", "",
     build_as_handle<variety::Su27FlightModel, variety::build_su27_flight_model>},
    {"MiG-21", "MIG21.SH", "",
     build_as_handle<variety::Mig21FlightModel, variety::build_mig21_flight_model>},
    {"Su-25", "SU25.SH", "",
     build_as_handle<variety::Su25FlightModel, variety::build_su25_flight_model>},
    {"MiG-23", "MIG23.SH", "",
     build_as_handle<variety::Mig23FlightModel, variety::build_mig23_flight_model>},
    {"Su-35", "SU35.SH", "",
     build_as_handle<variety::Su35FlightModel, variety::build_su35_flight_model>},
    {"F-22", "F22.SH", "F22N.SH",
     build_as_handle<variety::F22FlightModel, variety::build_f22_flight_model>},
};

bool is_variety_identity(AircraftId id) {
    const auto value = static_cast<std::uint8_t>(id);
    return value >= static_cast<std::uint8_t>(AircraftId::C130) &&
           value <= static_cast<std::uint8_t>(AircraftId::A310);
}

} // namespace

FormatResult<FlightModelHandle> select_flight_model(const AircraftRecord& record,
                                                    const variety::CruisePower& cruise_power) {
    if (is_variety_identity(record.identity)) {
        auto built = variety::build_variety_flight_model(record, cruise_power);
        if (!built)
            return std::unexpected(std::move(built.error()));
        return FlightModelHandle(std::move(*built));
    }
    for (const ExactRow& row : kExactModels) {
        if (record.name != row.name)
            continue;
        if (record.shape == row.shape ||
            (!row.other_shape.empty() && record.shape == row.other_shape))
            return row.build(record);
        break;
    }
    return kerv_formats::resource::invalid_data("aircraft has no registered flight model");
}

FormatResult<void> build_exact_model(FlightModelHandle& handle,
                                     models::config::Configuration configuration) {
    KERV_TRY_VOID(models::config::validate_flight_limits(configuration));
    auto shared = std::make_shared<const models::config::Configuration>(std::move(configuration));
    std::visit([&](auto& model) { model.configuration = std::move(shared); }, handle);
    return {};
}

} // namespace kerv_sim::flight::model
