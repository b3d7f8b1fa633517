#include "kerv_extract/brf_analysis.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_extract/analysis.hpp"
#include "kerv_extract/records.hpp"
#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/equipment.hpp"
#include "kerv_formats/weapons.hpp"

namespace kerv_extract::brf_analysis {

namespace {

using kerv_formats::FormatResult;
using kerv_formats::Resource;
using records::json_string;

std::string flag(bool value) {
    return value ? "true" : "false";
}

} // namespace

FormatResult<std::string> field_object(const kerv_formats::brf::BrfRecord& record) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, statement] : record.fields) {
        if (!first)
            out += ',';
        first = false;
        out += json_string(name);
        out += ":{\"kind\":";
        out += json_string(statement.keyword);
        out += ",\"value\":";
        if (statement.keyword == "byte" || statement.keyword == "word" ||
            statement.keyword == "dword") {
            KERV_TRY(const std::int32_t value, kerv_formats::brf::read_brf_number(statement));
            out += std::to_string(value);
        } else {
            out += json_string(statement.operand);
        }
        out += ",\"scaled\":";
        out += flag(statement.caret);
        out += '}';
    }
    out += '}';
    return out;
}

FormatResult<std::string> tank_analysis(Resource data) {
    KERV_TRY(const auto tank, kerv_formats::equipment::read_gas_tank(data));
    return "{\"format\":\"BRF tank\",\"empty_weight_lb\":" + std::to_string(tank.empty_weight) +
           ",\"fuel_weight_lb\":" + std::to_string(tank.fuel_weight) +
           ",\"flags\":" + std::to_string(tank.flags) + ",\"runtime_parity\":false}";
}

FormatResult<std::string> equipment_analysis(std::string_view name, Resource data) {
    namespace equipment = kerv_formats::equipment;
    KERV_TRY(const auto record, equipment::read_equipment_record(name, data));
    // The typed reader of the suffix must accept the record as well; its result is not shown.
    if (name.ends_with(".JT")) {
        KERV_TRY_VOID(kerv_formats::weapons::read_jt_projectile(name, data));
    } else if (name.ends_with(".SEE")) {
        KERV_TRY_VOID(equipment::read_see_sensor(name, data));
    } else if (name.ends_with(".ECM")) {
        KERV_TRY_VOID(equipment::read_ecm_equipment(name, data));
    }
    KERV_TRY(const std::string object_fields, field_object(record.header));
    KERV_TRY(const std::string equipment_fields, field_object(record.fields));
    return "{\"format\":\"BRF equipment\",\"name\":" + json_string(record.name) +
           ",\"object_fields\":" + object_fields + ",\"equipment_fields\":" + equipment_fields +
           "}";
}

FormatResult<std::string> aircraft_analysis(Resource data) {
    KERV_TRY(const auto record, kerv_formats::aircraft::read_pt_aircraft(data));
    KERV_TRY(const std::string object_fields, field_object(record.object_fields));
    KERV_TRY(const std::string flight_fields, field_object(record.flight_fields));
    std::string out = "{\"format\":\"BRF aircraft\",\"name\":" + json_string(record.name) +
                      ",\"shape\":" + json_string(record.shape) +
                      ",\"object_fields\":" + object_fields +
                      ",\"flight_fields\":" + flight_fields + ",\"hardpoints\":[";
    for (std::size_t i = 0; i < record.hardpoints.size(); ++i) {
        const auto& hardpoint = record.hardpoints[i];
        if (i != 0)
            out += ',';
        out += "{\"flags\":" + std::to_string(hardpoint.flags) + ",\"position_raw\":[" +
               std::to_string(hardpoint.x) + ", " + std::to_string(hardpoint.y) + ", " +
               std::to_string(hardpoint.z) + "],\"store\":" +
               (hardpoint.default_type ? json_string(*hardpoint.default_type) : "null") +
               ",\"count\":" + std::to_string(hardpoint.max_items) +
               ",\"weight_class_raw\":" + std::to_string(hardpoint.max_weight) + "}";
    }
    out += "],\"envelopes\":[";
    for (std::size_t i = 0; i < record.envelopes.size(); ++i) {
        const auto& envelope = record.envelopes[i];
        if (i != 0)
            out += ',';
        out += "{\"g\":" + std::to_string(envelope.g) + ",\"points_ft_s_ft\":[";
        for (std::size_t p = 0; p < envelope.points.size(); ++p) {
            if (p != 0)
                out += ',';
            out += '[' + analysis::json_float(envelope.points[p].speed) + ',' +
                   analysis::json_float(envelope.points[p].altitude_ft) + ']';
        }
        out += "]}";
    }
    out += "],\"runtime_parity\":false}";
    return out;
}

} // namespace kerv_extract::brf_analysis
