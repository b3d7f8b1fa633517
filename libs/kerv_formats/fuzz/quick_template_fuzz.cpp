// The quick-mission template reader on arbitrary bytes. The first byte picks the name the
// template is read under; every object read must satisfy the reader's limits.
#include "kerv_formats/quick_template.hpp"

#include <cstddef>
#include <cstdint>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    namespace qt = kerv_formats::quick_template;
    const kerv_formats::Resource text(data + 1, size - 1);
    const char* names[] = {"~QTAAA.M", "~qukr1.m", "~Q.M", "QTAAA.M"};
    const auto result = qt::read_quick_template(names[data[0] % 4], text);
    if (!result)
        return 0;
    if (result->objects.size() > qt::kMaxTemplateObjects)
        __builtin_trap();
    for (std::size_t i = 0; i < result->objects.size(); ++i) {
        const qt::TemplateObject& object = result->objects[i];
        if (object.ordinal != i || object.nationality_key > 2 ||
            object.extra_fields.size() > qt::kMaxTemplateObjectFields)
            __builtin_trap();
        if (const auto* placeholder = std::get_if<qt::TemplatePlaceholder>(&object.type)) {
            if (qt::placeholder_name(*placeholder).empty())
                __builtin_trap();
        }
        if (object.route) {
            const auto& waypoints = object.route->waypoints;
            if (object.route->alias != object.alias || waypoints.empty() || waypoints.size() > 10)
                __builtin_trap();
            for (std::size_t w = 0; w < waypoints.size(); ++w) {
                if (waypoints[w].index != static_cast<std::int32_t>(w) || waypoints[w].speed < 0)
                    __builtin_trap();
            }
        }
        (void)qt::template_nationality(object, "UKR");
        (void)qt::template_nationality(object, std::nullopt);
    }
    if (qt::quick_template_resource_name(result->stem).size() != result->stem.size() + 3)
        __builtin_trap();
    return 0;
}
