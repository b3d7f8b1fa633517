#include "kerv_extract/report.hpp"

#include <algorithm>

namespace kerv_extract::report {

using records::ExtractionEntry;
using records::json_string;

namespace {

std::string_view boolean(bool value) {
    return value ? "true" : "false";
}

template <class Items, class Render>
std::string joined(const Items& items, std::string_view separator, Render render) {
    std::string text;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            text += separator;
        first = false;
        text += render(item);
    }
    return text;
}

bool is_extracted(const ExtractionEntry& entry) {
    return entry.status == "unchanged" || entry.status == "replaced" || entry.status == "written";
}

} // namespace

std::string render_edge(const DependencyEdge& edge, const std::vector<ExtractionEntry>& entries) {
    const bool included = std::ranges::any_of(entries, [&](const ExtractionEntry& entry) {
        return entry.name == edge.target && is_extracted(entry);
    });
    std::string text = "{\"source\":" + json_string(edge.source);
    text += ",\"target\":" + json_string(edge.target);
    text += ",\"kind\":" + json_string(edge.kind);
    text += ",\"available\":";
    text += boolean(edge.available);
    text += ",\"included\":";
    text += boolean(included);
    text += "}";
    return text;
}

std::string render_provider(const DependencyProvider& provider,
                            const std::vector<std::string>& profile_archives) {
    const auto name_of = [&](std::size_t position) {
        return position < profile_archives.size() ? profile_archives[position] : std::string();
    };
    std::string text = "{\"name\":" + json_string(provider.name);
    text += ",\"archives\":[";
    text += joined(provider.archives, ",",
                   [&](std::size_t position) { return json_string(name_of(position)); });
    text += "],\"selected_archive\":";
    text += provider.archives.empty() ? std::string("null")
                                      : json_string(name_of(provider.archives.back()));
    text += "}";
    return text;
}

std::string render_entry(const ExtractionEntry& entry) {
    std::string text = "{\"archive\":" + json_string(entry.archive);
    text += ",\"name\":" + json_string(entry.name);
    text += ",\"output\":" + json_string(entry.output);
    text += ",\"offset\":" + std::to_string(entry.offset);
    text += ",\"stored_bytes\":" + std::to_string(entry.stored_bytes);
    text += ",\"decoded_bytes\":" + std::to_string(entry.decoded_bytes);
    text += ",\"status\":" + json_string(entry.status);
    text += ",\"error\":" + json_string(entry.error);
    text += ",\"analysis\":" + entry.analysis;
    text += ",\"preview_output\":";
    text += entry.preview_output ? json_string(*entry.preview_output) : std::string("null");
    text += "}";
    return text;
}

std::size_t error_total(const ReportInput& input) {
    return input.errors.size() + static_cast<std::size_t>(std::ranges::count_if(
                                     input.entries, [](const ExtractionEntry& entry) {
                                         return entry.status == "error";
                                     }));
}

std::string build_report(const ReportInput& input) {
    const std::string entries = joined(input.entries, ",\n", render_entry);
    const std::string edges = joined(input.edges, ",", [&](const DependencyEdge& edge) {
        return render_edge(edge, input.entries);
    });
    const std::string providers =
        joined(input.providers, ",", [&](const DependencyProvider& provider) {
            return render_provider(provider, input.profile_archives);
        });
    std::string dependencies =
        "{\"method\":" +
        json_string("reviewed roots and literal candidates; not complete native coverage");
    dependencies += ",\"filtered\":";
    dependencies += boolean(input.filtered);
    dependencies +=
        ",\"native_parity\":false,\"edges\":[" + edges + "],\"providers\":[" + providers + "]}";

    std::string text = "{\"schema_version\":1,\"source\":" + json_string(input.source);
    text += ",\"output_root\":" + json_string(input.output_root);
    text += ",\"complete\":";
    text += boolean(error_total(input) == 0);
    text += ",\"selected\":" + std::to_string(input.entries.size());
    text += ",\"errors\":[" + joined(input.errors, ",", json_string) + "]";
    text += ",\"entries\":[" + entries + "]";
    text += ",\"dependencies\":" + dependencies + "}\n";
    return text;
}

} // namespace kerv_extract::report
