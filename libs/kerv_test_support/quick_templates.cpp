#include "kerv_test_support/quick_templates.hpp"

namespace kerv_test_support {

QuickTemplateBuilder& QuickTemplateBuilder::line(std::string_view text) {
    text_.line(text);
    return *this;
}

QuickTemplateBuilder& QuickTemplateBuilder::field(std::string_view indent, const std::string& key,
                                                  const std::string& value) {
    std::string text(indent);
    text += key;
    if (!value.empty())
        text += " " + value;
    return line(text);
}

QuickTemplateBuilder& QuickTemplateBuilder::quickpos(std::string_view value) {
    return line("quickpos " + std::string(value));
}

QuickTemplateBuilder& QuickTemplateBuilder::obj(const TemplateFields& fields,
                                                std::string_view indent) {
    line("obj");
    for (const auto& [key, value] : fields)
        field(indent, key, value);
    return line(".");
}

QuickTemplateBuilder& QuickTemplateBuilder::unit(std::string_view type, const TemplateFields& more,
                                                 std::string_view pos) {
    TemplateFields fields = {
        {"type", std::string(type)}, {"pos", std::string(pos)}, {"nationality", "1"}};
    fields.insert(fields.end(), more.begin(), more.end());
    return obj(fields);
}

QuickTemplateBuilder& QuickTemplateBuilder::route(std::string_view alias,
                                                  const std::vector<TemplateFields>& waypoints) {
    line("waypoint2 " + std::to_string(waypoints.size()));
    field("  ", "w_for", std::string(alias));
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        field("  ", "w_index", std::to_string(i));
        for (const auto& [key, value] : waypoints[i])
            field("    ", key, value);
    }
    return line(".");
}

QuickTemplateBuilder& QuickTemplateBuilder::crlf(bool on) {
    text_.crlf(on);
    return *this;
}

std::vector<std::uint8_t> QuickTemplateBuilder::bytes() const {
    return text_.bytes();
}

std::string QuickTemplateBuilder::text() const {
    return text_.text();
}

QuickTemplateBuilder sample_quick_template() {
    QuickTemplateBuilder b;
    b.line("textFormat")
        .line("; -- SAM site with a patrol --")
        .quickpos("1000 0 -2000")
        .unit("<sam>", {{"alias", "7"}, {"flags", "$10"}})
        .route("7", {{{"w_name", "Gate"}, {"w_pos2", "1 2 3 4 5"}, {"w_speed", "30"}},
                     {{"w_wng", "1 0 0 2"}, {"w_react", "3 2 1"}, {"w_preferredTargetId2", "4"}}})
        .obj({{"type", "t72.nt"},
              {"pos", "-50 10 $20"},
              {"angle", "0 90 0"},
              {"nationality3", "$85"},
              {"speed", "12"},
              {"alias", "9"},
              {"skill", "2"},
              {"react", "1 2 3"},
              {"searchDist", "5000"},
              {"startTime", "60"},
              {"comment", "left flank"}})
        .route("9", {{{"w_goal", "1"}, {"w_next", "-1"}}});
    return b;
}

} // namespace kerv_test_support
