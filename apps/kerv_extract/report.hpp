#pragma once
// The extraction report, "extraction-report.json": the run's source and output root, its
// errors, one entry per selected resource, and the dependency graph of the selection profile.

#include "kerv_extract/records.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kerv_extract::report {

inline constexpr std::string_view kReportFileName = "extraction-report.json";

// One dependency edge of the selection profile.
struct DependencyEdge {
    std::string source;
    std::string target;
    std::string kind;
    bool available = false;
};

// A resource the profile looked up and the positions, in the profile archive list, of the
// archives that hold it.
struct DependencyProvider {
    std::string name;
    std::vector<std::size_t> archives;
};

struct ReportInput {
    std::string source;
    std::string output_root;
    std::vector<std::string> errors;
    std::vector<records::ExtractionEntry> entries;
    // Whether an include pattern narrowed the selection.
    bool filtered = false;
    // In the profile's order.
    std::vector<DependencyEdge> edges;
    std::vector<DependencyProvider> providers;
    // Display names of the profile archives, by position.
    std::vector<std::string> profile_archives;
};

std::string render_edge(const DependencyEdge& edge,
                        const std::vector<records::ExtractionEntry>& entries);
std::string render_provider(const DependencyProvider& provider,
                            const std::vector<std::string>& profile_archives);
std::string render_entry(const records::ExtractionEntry& entry);

// The whole report text, ending with a line feed.
std::string build_report(const ReportInput& input);

// Entries whose status is "error" plus the run errors.
std::size_t error_total(const ReportInput& input);

} // namespace kerv_extract::report
