#include "kerv_extract/driver.hpp"

#include "kerv_extract/analysis.hpp"
#include "kerv_extract/discovery.hpp"
#include "kerv_extract/output.hpp"
#include "kerv_extract/report.hpp"
#include "kerv_extract/wav.hpp"
#include "kerv_formats/aircraft_profile.hpp"
#include "kerv_formats/airport_scene.hpp"
#include "kerv_formats/equipment.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_formats/theater.hpp"
#include "kerv_formats/ui/creator.hpp"

#include <algorithm>
#include <set>
#include <system_error>
#include <tuple>

namespace kerv_extract::driver {

namespace fs = std::filesystem;
namespace lib = kerv_formats::lib;
using discovery::ArchiveLocator;
using records::console_text;
using records::ExtractionEntry;
using records::io_error;
using records::own_error;
using records::path_text;

namespace {

std::unexpected<ExtractError> fail(std::string message) {
    return std::unexpected(own_error(std::move(message)));
}

std::unexpected<ExtractError> fail(std::error_code code, const fs::path& path) {
    return std::unexpected(io_error(code, path));
}

bool has_profile_filter(const ExtractOptions& options) {
    return !options.aircraft.empty() || options.weapons || options.music ||
           options.theater.has_value();
}

// The archives the selection profile is resolved from, open for the whole run.
struct ProfileArchives {
    std::vector<lib::LibArchive> archives;
    std::vector<std::string> display_names;
    // Every resource name of these archives.
    std::set<std::string> names;
};

std::expected<ProfileArchives, ExtractError>
collect_profile_archives(const ExtractOptions& options, const discovery::Discovery& found) {
    ProfileArchives profile;
    const bool theater_only = options.aircraft.empty() && !options.weapons && !options.music;
    for (const ArchiveLocator& locator : found.locators) {
        auto label = discovery::archive_label(locator, found.source_root);
        if (!label)
            return std::unexpected(std::move(label).error());
        if (discovery::is_excluded(options, *label))
            continue;
        auto archive = discovery::open_archive(locator);
        if (!archive) {
            if (theater_only)
                continue;
            ExtractError error = io_error(archive.error());
            error.message = discovery::archive_display_name(locator) + ": " + error.message;
            return std::unexpected(std::move(error));
        }
        for (const auto& [name, entry] : archive->entries())
            profile.names.insert(name);
        profile.display_names.push_back(discovery::archive_display_name(locator));
        profile.archives.push_back(std::move(*archive));
    }
    return profile;
}

// What a run selects, decided by name.
struct Selection {
    const ExtractOptions& options;
    bool restricting = false;
    std::set<std::string> profile_selected;
    // Resources the theater's scenes need.
    std::set<std::string> theater_references;

    bool takes(std::string_view name) const {
        const std::string key(name);
        const bool candidate =
            (options.creator && kerv_formats::ui::creator::is_creator_resource(name)) ||
            (options.music && kerv_formats::equipment::is_used_sound_resource(name)) ||
            profile_selected.contains(key) || theater_references.contains(key) ||
            (options.theater &&
             kerv_formats::theater::is_theater_resource(name, *options.theater)) ||
            !restricting;
        if (!candidate)
            return false;
        if (options.include.empty())
            return true;
        return std::ranges::any_of(options.include, [&](const std::string& pattern) {
            return records::glob_match(pattern, name);
        });
    }
};

// The profile's edges in the report's order: source, target, kind text, then not available
// before available.
std::vector<report::DependencyEdge>
dependency_edges(const kerv_formats::aircraft_profile::AircraftProfile& loaded) {
    std::vector<report::DependencyEdge> edges;
    for (const auto& edge : loaded.edges)
        edges.push_back({edge.from, edge.to,
                         std::string(kerv_formats::aircraft_profile::edge_reason_name(edge.reason)),
                         edge.resolved});
    std::ranges::sort(edges, [](const report::DependencyEdge& a, const report::DependencyEdge& b) {
        return std::tie(a.source, a.target, a.kind, a.available) <
               std::tie(b.source, b.target, b.kind, b.available);
    });
    return edges;
}

// Every name the profile looked up (its selected names and the targets of its edges) with the
// positions of the profile archives that hold it, in archive order; the last one serves it.
std::vector<report::DependencyProvider>
dependency_providers(const kerv_formats::aircraft_profile::AircraftProfile& loaded,
                     const std::vector<lib::LibArchive>& archives) {
    std::set<std::string> names = loaded.dependencies;
    for (const auto& edge : loaded.edges)
        names.insert(edge.to);
    std::vector<report::DependencyProvider> providers;
    for (const std::string& name : names) {
        report::DependencyProvider provider{name, {}};
        for (std::size_t i = 0; i < archives.size(); ++i)
            if (archives[i].entries().contains(name))
                provider.archives.push_back(i);
        providers.push_back(std::move(provider));
    }
    return providers;
}

} // namespace

bool lies_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end())
            break;
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

std::expected<fs::path, ExtractError> resolve_output_root(const fs::path& out) {
    if (out.empty())
        return std::unexpected(records::ExtractError{records::ExtractError::Origin::Io,
                                                     "InvalidInput",
                                                     "cannot make an empty path absolute"});
    std::error_code code;
    const fs::path absolute = fs::absolute(out, code);
    if (code)
        return fail(code, out);
    fs::path resolved = fs::weakly_canonical(absolute.lexically_normal(), code);
    if (code)
        return fail(code, absolute);
    if (!resolved.has_filename() && resolved.has_relative_path())
        resolved = resolved.parent_path();
    return resolved;
}

std::expected<bool, ExtractError> run_extraction(const ExtractOptions& options, Console& console) {
    // Discovery.
    auto discovered = discovery::discover_archives(options, console);
    if (!discovered)
        return std::unexpected(std::move(discovered).error());
    const discovery::Discovery& found = *discovered;

    // Output root, checked against the source before anything is created.
    const bool plan_mode = options.list || options.dry_run;
    auto resolved = resolve_output_root(options.out);
    if (!resolved)
        return std::unexpected(std::move(resolved).error());
    if (found.source_is_directory && lies_within(*resolved, found.canonical_source))
        return fail(std::string(kInsideSource));
    const auto report_replaces_source = [&](const fs::path& root) {
        std::error_code code;
        const fs::path report_path = root / report::kReportFileName;
        return !found.source_is_directory &&
               (report_path == found.canonical_source ||
                fs::equivalent(report_path, found.canonical_source, code));
    };
    if (!plan_mode && report_replaces_source(*resolved))
        return fail("the report would replace the source file; choose another --out");
    fs::path output_root = *resolved;
    if (!plan_mode) {
        std::error_code code;
        fs::create_directories(*resolved, code);
        if (code)
            return fail(code, *resolved);
        output_root = fs::canonical(*resolved, code);
        if (code)
            return fail(code, *resolved);
        if (found.source_is_directory && lies_within(output_root, found.canonical_source))
            return fail(std::string(kInsideSource));
    }

    // Selection profile.
    ProfileArchives profile;
    if (has_profile_filter(options)) {
        auto collected = collect_profile_archives(options, found);
        if (!collected)
            return std::unexpected(std::move(collected).error());
        profile = std::move(*collected);
    }
    auto loaded = kerv_formats::aircraft_profile::load_aircraft_profile(
        profile.archives, options.aircraft, options.weapons);
    if (!loaded)
        return std::unexpected(io_error(loaded.error()));
    Selection selection{
        options, has_profile_filter(options) || options.creator, loaded->dependencies, {}};
    if (options.theater) {
        // The theater's maps, read as scene definitions, name the resources they need.
        std::vector<std::string> maps;
        for (const std::string& name : profile.names)
            if (name.ends_with(".MM") &&
                kerv_formats::theater::is_theater_resource(name, *options.theater))
                maps.push_back(name);
        auto references =
            kerv_formats::airport_scene::read_scene_definitions(profile.archives, maps);
        if (!references)
            return std::unexpected(io_error(references.error()));
        selection.theater_references = std::move(*references);
    }

    // Main pass.
    report::ReportInput report;
    report.filtered = !options.include.empty();
    report.profile_archives = profile.display_names;
    report.edges = dependency_edges(*loaded);
    report.providers = dependency_providers(*loaded, profile.archives);
    output::OutputKeySet keys;

    // Reads, analyses and writes one planned resource, then its preview; fills the entry's
    // decoded size, analysis, status and preview, or returns the failure.
    const auto extract = [&](const lib::LibArchive& archive, const lib::LibEntry& resource,
                             const output::RelativeDir& dir,
                             ExtractionEntry& entry) -> std::optional<std::string> {
        auto bytes = lib::read_lib_resource(archive, resource.name, options.max_entry_bytes);
        if (!bytes)
            return bytes.error().text();
        entry.decoded_bytes = bytes->size();
        if (selection.restricting) {
            auto analysed = analysis::convert_resource(resource.name, *bytes, profile.names);
            if (!analysed)
                return analysed.error().text();
            entry.analysis = std::move(*analysed);
        }
        // An output root above the source passes the root check, but an archive's relative
        // folder may then lead back into the source; the folder is never created or entered.
        fs::path planned_folder = output_root;
        for (const std::string& component : dir)
            planned_folder /= records::path_from_utf8(component);
        if (found.source_is_directory && lies_within(planned_folder, found.canonical_source))
            return std::string(kInsideSource);
        auto folder = output::prepare_output_directory(output_root, dir);
        if (!folder)
            return folder.error().text();
        auto outcome = output::write_output(*folder / records::path_from_utf8(resource.name),
                                            *bytes, options.overwrite);
        if (!outcome)
            return outcome.error().text();
        entry.status = std::string(output::outcome_text(*outcome));
        if (!options.wav_previews || !wav::wants_preview(resource.name))
            return std::nullopt;

        auto preview =
            wav::write_preview(dir, *folder, resource.name, *bytes, keys, options.overwrite);
        if (!preview)
            return std::move(preview).error();
        entry.preview_output = std::move(*preview);
        return std::nullopt;
    };

    for (const ArchiveLocator& locator : found.locators) {
        auto label = discovery::archive_label(locator, found.source_root);
        if (!label)
            return std::unexpected(std::move(label).error());
        if (discovery::is_excluded(options, *label)) {
            console.err << "Skipping excluded archive: " << console_text(*label) << "\n";
            continue;
        }
        const std::string display_name = discovery::archive_display_name(locator);
        auto archive = discovery::open_archive(locator);
        if (!archive) {
            report.errors.push_back(display_name + ": " + archive.error().text());
            continue;
        }
        auto dir = discovery::archive_output_dir(locator, found.source_root);
        if (!dir)
            return std::unexpected(std::move(dir).error());

        std::int32_t selected_here = 0;
        for (const auto& [key, resource] : archive->entries()) {
            if (!selection.takes(resource.name))
                continue;
            ++selected_here;
            ExtractionEntry entry;
            entry.archive = display_name;
            entry.name = resource.name;
            entry.output = output::relative_output_path(*dir, resource.name);
            entry.offset = resource.offset;
            entry.stored_bytes = resource.size;
            const auto entry_failed = [&](std::string message) {
                entry.status = "error";
                entry.error = std::move(message);
            };
            if (auto refused = output::plan_output(*dir, resource.name, keys)) {
                entry_failed(std::string(*refused));
            } else if (plan_mode) {
                entry.status = "planned";
                if (options.list)
                    console.out << console_text(*label) << " / " << console_text(resource.name)
                                << " (" << resource.size
                                << " stored bytes, flag " << static_cast<unsigned>(resource.flag)
                                << ")\n";
            } else if (auto failure = extract(*archive, resource, *dir, entry)) {
                entry_failed(std::move(*failure));
            }
            report.entries.push_back(std::move(entry));
        }
        console.out << console_text(*label) << ": " << selected_here << " selected / "
                    << archive->entries().size() << " unique resources\n";
    }

    // Summary.
    if (report.entries.empty())
        report.errors.emplace_back(kNothingMatched);
    const std::size_t errors = report::error_total(report);
    for (const std::string& error : report.errors)
        console.err << console_text(error) << "\n";
    for (const ExtractionEntry& entry : report.entries)
        if (entry.status == "error")
            console.err << console_text(entry.archive) << "/" << console_text(entry.name) << ": "
                        << console_text(entry.error) << "\n";
    if (plan_mode) {
        console.out << "Plan (no output written): " << report.entries.size() << " resources, "
                    << errors << " errors\n";
        return errors == 0;
    }

    if (report_replaces_source(output_root))
        return fail("the report would replace the source file; choose another --out");
    report.source = path_text(found.canonical_source);
    report.output_root = path_text(output_root);
    const std::string text = report::build_report(report);
    const fs::path report_path = output_root / report::kReportFileName;
    auto written = output::write_output(
        report_path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        true);
    if (!written) {
        ExtractError error = std::move(written).error();
        error.message = "cannot write the report: " + error.message;
        return std::unexpected(std::move(error));
    }
    console.out << "Report: " << console_text(path_text(report_path)) << "\n";
    console.out << "Extraction: " << report.entries.size() << " resources, " << errors
                << " errors\n";
    return errors == 0;
}

} // namespace kerv_extract::driver
