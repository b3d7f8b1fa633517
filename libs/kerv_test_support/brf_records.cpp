#include "kerv_test_support/brf_records.hpp"

#include "kerv_formats/brf.hpp"
#include "kerv_formats/record_schemas.hpp"

#include <charconv>
#include <stdexcept>

namespace kerv_test_support {

namespace {

namespace schemas = kerv_formats::record_schemas;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::Hardpoint;
using kerv_formats::brf::BrfField;

bool is_numeric(std::string_view keyword) {
    return keyword == "byte" || keyword == "word" || keyword == "dword";
}

std::vector<std::string> string_lines(const std::vector<std::string>& strings) {
    std::vector<std::string> lines;
    for (const std::string& text : strings)
        lines.push_back(brf_string_line(text));
    return lines;
}

// Points a ptr field at a new block holding one resource name.
void point_at(BrfRecordText& record, std::string_view part, std::string_view name,
              std::string_view label, std::string_view resource) {
    record.set_statement(part, name, "ptr", label);
    record.set_strings(label, {std::string(resource)});
}

} // namespace

// Appends the statements of a schema with their first operands: numbers from their position,
// pointers as the empty pointer, symbols as a placeholder name.
void append_part(BrfRecordText& record, std::string_view part, std::span<const BrfField> schema) {
    for (const BrfField& field : schema) {
        const std::size_t position = record.statements.size();
        BrfLine line{std::string(part), std::string(field.keyword), std::string(field.name), "",
                     false};
        if (is_numeric(field.keyword)) {
            line.operand = default_brf_operand(field.keyword, position);
        } else if (field.keyword == "ptr") {
            line.keyword = "dword";
            line.operand = "0";
        } else {
            line.operand = "_Proc";
        }
        record.statements.push_back(std::move(line));
    }
}

std::string default_brf_operand(std::string_view keyword, std::size_t position) {
    if (keyword == "byte")
        return std::to_string(position % 250 + 1);
    if (keyword == "word")
        return std::to_string(1000 + position);
    return std::to_string(100000 + position);
}

std::string brf_string_line(std::string_view text) {
    return "string \"" + std::string(text) + "\"";
}

BrfLine& BrfRecordText::field(std::string_view name) {
    BrfLine* found = nullptr;
    for (BrfLine& line : statements) {
        if (line.name != name)
            continue;
        if (found != nullptr)
            throw std::logic_error("ambiguous fixture field " + std::string(name));
        found = &line;
    }
    if (found == nullptr)
        throw std::logic_error("no fixture field " + std::string(name));
    return *found;
}

const BrfLine& BrfRecordText::field(std::string_view part, std::string_view name) const {
    for (const BrfLine& line : statements) {
        if (line.part == part && line.name == name)
            return line;
    }
    throw std::logic_error("no fixture field " + std::string(part) + "." + std::string(name));
}

BrfLine& BrfRecordText::field(std::string_view part, std::string_view name) {
    return const_cast<BrfLine&>(std::as_const(*this).field(part, name));
}

BrfRecordText& BrfRecordText::set(std::string_view name, std::string_view operand) {
    field(name).operand = std::string(operand);
    return *this;
}

BrfRecordText& BrfRecordText::set(std::string_view part, std::string_view name,
                                  std::string_view operand) {
    field(part, name).operand = std::string(operand);
    return *this;
}

BrfRecordText& BrfRecordText::set(std::string_view name, std::int64_t value) {
    return set(name, std::string_view(std::to_string(value)));
}

BrfRecordText& BrfRecordText::set(std::string_view part, std::string_view name,
                                  std::int64_t value) {
    return set(part, name, std::string_view(std::to_string(value)));
}

BrfRecordText& BrfRecordText::set_statement(std::string_view part, std::string_view name,
                                            std::string_view keyword, std::string_view operand) {
    BrfLine& line = field(part, name);
    line.keyword = std::string(keyword);
    line.operand = std::string(operand);
    return *this;
}

BrfRecordText& BrfRecordText::set_block(std::string_view label, std::vector<std::string> lines) {
    for (BrfBlockText& block : blocks) {
        if (block.label == label) {
            block.lines = std::move(lines);
            return *this;
        }
    }
    blocks.push_back({std::string(label), std::move(lines)});
    return *this;
}

BrfRecordText& BrfRecordText::set_strings(std::string_view label,
                                          const std::vector<std::string>& strings) {
    return set_block(label, string_lines(strings));
}

BrfRecordText& BrfRecordText::remove_block(std::string_view label) {
    std::erase_if(blocks, [&](const BrfBlockText& block) { return block.label == label; });
    return *this;
}

std::vector<std::string>& BrfRecordText::block(std::string_view label) {
    for (BrfBlockText& block : blocks) {
        if (block.label == label)
            return block.lines;
    }
    throw std::logic_error("no fixture block " + std::string(label));
}

std::int64_t BrfRecordText::number(std::string_view part, std::string_view name) const {
    const std::string& operand = field(part, name).operand;
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(operand.data(), operand.data() + operand.size(), value);
    if (error != std::errc() || end != operand.data() + operand.size())
        throw std::logic_error("fixture field is not decimal: " + std::string(name));
    return value;
}

std::string BrfRecordText::text() const {
    std::string out(kerv_formats::brf::kBrfSignature);
    out += "\n";
    for (const BrfLine& line : statements) {
        out += line.keyword;
        out += " ";
        if (line.caret)
            out += "^";
        out += line.operand;
        if (!line.name.empty()) {
            out += " ; ";
            out += line.name;
        }
        out += "\n";
    }
    for (const BrfBlockText& block : blocks) {
        out += ":" + block.label + "\n";
        for (const std::string& line : block.lines)
            out += line + "\n";
    }
    out += "end\n";
    return out;
}

std::vector<std::uint8_t> BrfRecordText::bytes() const {
    const std::string content = text();
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

BrfRecordText pt_record(AircraftId id) {
    BrfRecordText record;
    append_part(record, "object", schemas::kObjectSchema);
    append_part(record, "combat", schemas::kCombatSchema);
    append_part(record, "flight", schemas::kFlightSchema);

    record.set("object", "structType", 5);
    record.set("object", "typeSize", kerv_formats::aircraft::expected_pt_type_size(id));
    record.set_statement("object", "ot_names", "ptr", "ot_names");
    const auto reviewed = kerv_formats::aircraft::reviewed_retail_names(id);
    const std::string short_name = reviewed ? std::string(reviewed->short_name) : "Test";
    const std::string long_name = reviewed ? std::string(reviewed->long_name) : "Test aircraft";
    record.set_strings("ot_names", {short_name, long_name,
                                    std::string(kerv_formats::aircraft::aircraft_pt_resource(id))});
    point_at(record, "object", "shape", "shape_name", "test.sh");
    point_at(record, "object", "loopSound", "loop_sound", "jet1.11k");
    point_at(record, "object", "engineOnSound", "engine_on", "start.11k");
    record.set("object", "weight", 20000);
    record.set("flight", "internalFuel", 10000);
    record.set("flight", "thrust", 30000);
    record.set("flight", "maxTakeoffWeight", 50000);

    record.set_statement("combat", "hards", "ptr", "hards");
    const std::vector<Hardpoint> hardpoints{{3, 133, -5, 2, 40, "aim9m.jt", 2, 4}};
    pt_set_hardpoints(record, hardpoints);

    record.set_statement("flight", "env", "ptr", "env");
    const std::vector<EnvelopeRowText> rows{
        {-1, {{100, 0}, {300, 0}, {300, 10000}, {100, 10000}}},
        {0, {{90, 0}, {400, 0}, {400, 30000}, {90, 30000}}},
        {1, {{120, 0}, {500, 0}, {450, 40000}, {150, 40000}}},
    };
    pt_set_envelopes(record, rows);
    return record;
}

void pt_set_hardpoints(BrfRecordText& record, std::span<const Hardpoint> hardpoints) {
    std::erase_if(record.blocks,
                  [](const BrfBlockText& block) { return block.label.starts_with("hard_type_"); });
    record.set("combat", "numHards", static_cast<std::int64_t>(hardpoints.size()));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < hardpoints.size(); ++i) {
        const Hardpoint& hardpoint = hardpoints[i];
        lines.push_back("word " + std::to_string(hardpoint.flags));
        lines.push_back("word " + std::to_string(hardpoint.x));
        lines.push_back("word " + std::to_string(hardpoint.y));
        lines.push_back("word " + std::to_string(hardpoint.z));
        lines.push_back("word 10"); // slewH
        lines.push_back("word 20"); // slewP
        lines.push_back("word 30"); // slewLimitH
        lines.push_back("word 40"); // slewLimitP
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

void pt_set_envelopes(BrfRecordText& record, std::span<const EnvelopeRowText> rows) {
    record.set("flight", "envMin", rows.empty() ? 0 : rows.front().g);
    record.set("flight", "envMax", rows.empty() ? 0 : rows.back().g);
    std::vector<std::string> lines;
    for (const EnvelopeRowText& row : rows) {
        lines.push_back("word " + std::to_string(row.g));
        lines.push_back("word " + std::to_string(row.points.size()));
        lines.push_back("word 7");   // stallLift
        lines.push_back("word 900"); // maxSpeed
        for (std::size_t i = 0; i < 20; ++i) {
            const auto point =
                i < row.points.size() ? row.points[i] : std::pair<std::int64_t, std::int64_t>{0, 0};
            lines.push_back("word " + std::to_string(point.first));
            lines.push_back("dword " + std::to_string(point.second));
        }
    }
    record.set_block("env", std::move(lines));
}

BrfRecordText jt_record() {
    BrfRecordText record;
    append_part(record, "header", schemas::kObjectSchema);
    append_part(record, "projectile", schemas::kProjectileSchema);

    record.set("header", "structType", 7);
    record.set("header", "typeSize", 315);
    record.set_statement("header", "ot_names", "ptr", "si_names");
    record.set("header", "utilProc", "_PROJProc");
    point_at(record, "header", "shape", "jt_shape", "aim9m.sh");
    record.set("projectile", "structType", 10);
    record.set_statement("projectile", "si_names", "ptr", "si_names");
    record.set("projectile", "sig", 3);
    point_at(record, "projectile", "fireSound", "fire_sound", "launch.11k");
    record.set_strings("si_names", {"AIM-9M", "AIM-9M Sidewinder", "AIM9M.JT"});
    return record;
}

BrfRecordText see_record() {
    BrfRecordText record;
    append_part(record, "see", schemas::kSeeSchema);
    record.set("structType", 10);
    record.set_statement("see", "si_names", "ptr", "si_names");
    record.set("sig", 2);
    record.set_strings("si_names", {"Radar", "Test radar", "TEST.SEE"});
    return record;
}

BrfRecordText ecm_record() {
    BrfRecordText record;
    append_part(record, "ecm", schemas::kEcmSchema);
    record.set("structType", 9);
    record.set_statement("ecm", "si_names", "ptr", "si_names");
    record.set_strings("si_names", {"ECM", "Test jammer", "TEST.ECM"});
    return record;
}

BrfRecordText gas_record() {
    BrfRecordText record;
    record.statements = {
        {"gas", "byte", "structType", "8", false},
        {"gas", "ptr", "si_names", "tank_names", false},
        {"gas", "word", "emptyWeight", "262", false},
        {"gas", "byte", "flags", "1", false},
        {"gas", "dword", "fuelWeight", "2442", false},
    };
    record.set_strings("tank_names",
                       {"370 gallon tank", "370 Gallon External Fuel Tank", "F370.GAS"});
    return record;
}

} // namespace kerv_test_support
