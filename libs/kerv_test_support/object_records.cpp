#include "kerv_test_support/object_records.hpp"

#include "kerv_formats/record_schemas.hpp"

namespace kerv_test_support {

namespace {

namespace schemas = kerv_formats::record_schemas;
using kerv_formats::brf::BrfField;
using kerv_formats::surface_unit::SurfaceHardpoint;

// Appends a schema's statements: numbers with their first operands, pointers as the empty
// pointer, symbols as a placeholder name.
void point_at(BrfRecordText& record, std::string_view name, std::string_view label,
              std::string_view resource) {
    record.set_statement("object", name, "ptr", label);
    record.set_strings(label, {std::string(resource)});
}

// An object part naming itself and its shapes.
BrfRecordText object_part(std::int64_t struct_type, std::vector<std::string> names,
                          std::string_view shape, std::string_view shadow_shape) {
    BrfRecordText record;
    append_part(record, "object", schemas::kObjectSchema);
    record.set("object", "structType", struct_type);
    record.set_statement("object", "ot_names", "ptr", "ot_names");
    record.set_strings("ot_names", names);
    point_at(record, "shape", "shape_name", shape);
    if (!shadow_shape.empty())
        point_at(record, "shadowShape", "shadow_name", shadow_shape);
    return record;
}

} // namespace

std::int64_t nt_type_size(std::size_t hardpoint_count) {
    return 186 + 24 * static_cast<std::int64_t>(hardpoint_count);
}

BrfRecordText nt_record() {
    BrfRecordText record =
        object_part(3, {"ZSU-23-4", "ZSU-23-4 Shilka", "zsu23.nt"}, "zsu23.sh", "zsu23s.sh");
    append_part(record, "combat", schemas::kCombatSchema);
    record.set("object", "utilProc", "_GROUNDProc");
    record.set_statement("combat", "ctName", "ptr", "ct_name");
    record.set_strings("ct_name", {"zsu23.ct"});
    record.set_statement("combat", "hards", "ptr", "hards");
    SurfaceHardpoint gun;
    gun.default_type = "ZSU23.JT";
    gun.location = 1;
    gun.flags = 5;
    gun.x = -3;
    gun.y = 12;
    gun.z = 40;
    gun.slew_h = 100;
    gun.slew_p = -20;
    gun.slew_limit_h = 32767;
    gun.slew_limit_p = 900;
    gun.max_weight = 200;
    gun.max_items = 4;
    SurfaceHardpoint radar;
    radar.default_type = "GUNDISH.SEE";
    radar.location = 2;
    radar.flags = 9;
    radar.x = 7;
    radar.y = 30;
    radar.z = -8;
    radar.slew_h = 0;
    radar.slew_p = 45;
    radar.slew_limit_h = 0;
    radar.slew_limit_p = 600;
    radar.max_weight = 0;
    radar.max_items = 1;
    const SurfaceHardpoint hardpoints[] = {gun, radar};
    nt_set_hardpoints(record, hardpoints);
    return record;
}

void nt_set_hardpoints(BrfRecordText& record, std::span<const SurfaceHardpoint> hardpoints) {
    std::erase_if(record.blocks,
                  [](const BrfBlockText& block) { return block.label.starts_with("hard_type_"); });
    record.set("combat", "numHards", static_cast<std::int64_t>(hardpoints.size()));
    record.set("object", "typeSize", nt_type_size(hardpoints.size()));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < hardpoints.size(); ++i) {
        const SurfaceHardpoint& hardpoint = hardpoints[i];
        lines.push_back("word " + std::to_string(hardpoint.flags));
        lines.push_back("word " + std::to_string(hardpoint.x));
        lines.push_back("word " + std::to_string(hardpoint.y));
        lines.push_back("word " + std::to_string(hardpoint.z));
        lines.push_back("word " + std::to_string(hardpoint.slew_h));
        lines.push_back("word " + std::to_string(hardpoint.slew_p));
        lines.push_back("word " + std::to_string(hardpoint.slew_limit_h));
        lines.push_back("word " + std::to_string(hardpoint.slew_limit_p));
        if (hardpoint.default_type.has_value()) {
            const std::string label = "hard_type_" + std::to_string(i);
            lines.push_back("ptr " + label);
            record.set_strings(label, {*hardpoint.default_type});
        } else {
            lines.push_back("dword 0");
        }
        lines.push_back("byte " + std::to_string(hardpoint.max_weight));
        lines.push_back("word " + std::to_string(hardpoint.max_items));
        lines.push_back("byte " + std::to_string(hardpoint.location));
    }
    record.set_block("hards", std::move(lines));
}

BrfRecordText ot_record() {
    BrfRecordText record =
        object_part(4, {"Hangar", "Aircraft hangar", "hangar.ot"}, "hangar.sh", "");
    record.set("object", "utilProc", "_STATICProc");
    return record;
}

BrfRecordText parked_pt_record() {
    BrfRecordText record = object_part(5, {"747", "Boeing 747", "b747.pt"}, "b747.sh", "b747s.sh");
    record.set("object", "utilProc", "_AIRProc");
    return record;
}

} // namespace kerv_test_support
