#include "kerv_extract/discovery.hpp"

#include "kerv_extract/platform.hpp"
#include "kerv_formats/esa.hpp"
#include "kerv_formats/file.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

namespace kerv_extract::discovery {

namespace fs = std::filesystem;
namespace esa = kerv_formats::esa;
namespace lib = kerv_formats::lib;
using records::console_text;
using records::io_error;
using records::own_error;
using records::path_text;

namespace {

constexpr std::string_view kLibSignature = "QXLIB";
constexpr std::size_t kProbeBytes = 32;

std::unexpected<ExtractError> fail(std::error_code code, const fs::path& path) {
    return std::unexpected(io_error(code, path));
}

std::unexpected<ExtractError> fail(const kerv_formats::FormatError& error, const fs::path& path) {
    return std::unexpected(io_error(error, path));
}

// At most `limit` bytes from the start of the file.
std::expected<std::vector<std::uint8_t>, ExtractError> read_head(const fs::path& path,
                                                                 std::size_t limit) {
    auto file = kerv_formats::file::open_file_for_reading(path);
    if (!file)
        return fail(file.error(), path);
    std::vector<std::uint8_t> head(limit);
    auto got = kerv_formats::file::read_up_to_at(*file, 0, head);
    if (!got)
        return fail(got.error(), path);
    head.resize(*got);
    return head;
}

bool has_lib_signature(std::span<const std::uint8_t> head) {
    return head.size() >= kLibSignature.size() &&
           std::memcmp(head.data(), kLibSignature.data(), kLibSignature.size()) == 0;
}

bool has_lib_extension(const fs::path& path) {
    const std::string name = path_text(path.filename());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return extension.size() == 3 && lib::ascii_upper(extension) == "LIB";
}

// The name of a path as the bytes it sorts by.
std::string sort_key(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

void print_container(const esa::EsaContainer& container, Console& console) {
    console.out << console_text(path_text(container.path())) << ": " << container.entries().size()
                << " container entries\n";
    for (const esa::EsaEntry& entry : container.entries())
        console.out << "  " << console_text(entry.name) << " [" << console_text(entry.group) << "] "
                    << (entry.method == esa::EsaMethod::Dcl ? "DCL" : "stored") << " "
                    << entry.stored_size << " packed / " << entry.decoded_size
                    << " decoded bytes at " << entry.offset << "\n";
}

// The components of `path` below `root`, as text.
std::expected<std::vector<std::string>, ExtractError> relative_components(const fs::path& path,
                                                                          const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return std::unexpected(
                own_error("archive path " + path_text(path) + " lies outside the source root"));
    }
    std::vector<std::string> components;
    for (; p != path.end(); ++p)
        components.push_back(path_text(*p));
    return components;
}

} // namespace

namespace {

enum class Examined : std::uint8_t { Folder, Other };

// Looks at one path of the walk without following a link: a folder is to be walked, a regular
// file is noted when it may be an archive, anything else is passed over.
std::expected<Examined, ExtractError> examine(const fs::path& path,
                                              std::vector<fs::path>& candidates) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(path, code);
    if (code)
        return fail(code, path);
    if (platform::is_link(path, status))
        return Examined::Other;
    if (fs::is_directory(status))
        return Examined::Folder;
    if (!fs::is_regular_file(status))
        return Examined::Other;
    auto head = read_head(path, kProbeBytes);
    if (!head)
        return std::unexpected(std::move(head).error());
    if (has_lib_signature(*head) || esa::is_esa_container(*head) || has_lib_extension(path))
        candidates.push_back(path);
    return Examined::Other;
}

// The names in a folder, in byte order.
std::expected<std::vector<fs::path>, ExtractError> sorted_names(const fs::path& folder) {
    std::error_code code;
    std::vector<fs::path> names;
    fs::directory_iterator it(folder, code);
    if (code)
        return fail(code, folder);
    for (; it != fs::directory_iterator(); it.increment(code))
        names.push_back(it->path().filename());
    if (code)
        return fail(code, folder);
    std::ranges::sort(names, {}, sort_key);
    return names;
}

} // namespace

std::expected<void, ExtractError> collect_archive_candidates(const fs::path& path,
                                                             std::vector<fs::path>& candidates) {
    auto examined = examine(path, candidates);
    if (!examined)
        return std::unexpected(std::move(examined).error());
    if (*examined != Examined::Folder)
        return {};
    // Depth first without recursion: one level per open folder holds its remaining names, and
    // one path grows and shrinks with the walk, so memory grows with the depth alone.
    struct Level {
        std::vector<fs::path> names;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    fs::path current = path;
    auto names = sorted_names(current);
    if (!names)
        return std::unexpected(std::move(names).error());
    levels.push_back(Level{std::move(*names)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            current = current.parent_path();
            continue;
        }
        current /= level.names[level.next++];
        examined = examine(current, candidates);
        if (!examined)
            return std::unexpected(std::move(examined).error());
        if (*examined != Examined::Folder) {
            current = current.parent_path();
            continue;
        }
        names = sorted_names(current);
        if (!names)
            return std::unexpected(std::move(names).error());
        levels.push_back(Level{std::move(*names)});
    }
    return {};
}

std::expected<Discovery, ExtractError> discover_archives(const ExtractOptions& options,
                                                         Console& console) {
    Discovery found;
    std::error_code code;
    found.canonical_source = fs::canonical(options.source, code);
    if (code)
        return fail(code, options.source);

    std::vector<fs::path> candidates;
    auto walked = collect_archive_candidates(found.canonical_source, candidates);
    if (!walked)
        return std::unexpected(std::move(walked).error());

    for (const fs::path& candidate : candidates) {
        auto head = read_head(candidate, kProbeBytes);
        if (!head)
            return std::unexpected(std::move(head).error());
        if (!esa::is_esa_container(*head)) {
            found.locators.push_back(ArchiveLocator{candidate, std::nullopt});
            continue;
        }
        auto container = esa::open_esa_container(candidate);
        if (!container)
            return std::unexpected(
                own_error(path_text(candidate) + ": " + container.error().text()));
        if (options.list)
            print_container(*container, console);
        for (const esa::EsaEntry& entry : container->entries()) {
            if (entry.method != esa::EsaMethod::Stored)
                continue;
            if (esa::open_archive_in_container(*container, entry.name))
                found.locators.push_back(ArchiveLocator{candidate, entry.name});
        }
    }

    found.source_is_directory = fs::is_directory(found.canonical_source, code);
    const bool profile_scan =
        found.source_is_directory &&
        (options.theater || !options.aircraft.empty() || options.weapons || options.music);
    if (profile_scan) {
        std::vector<ArchiveLocator> kept;
        for (ArchiveLocator& locator : found.locators) {
            auto head = read_head(locator.path, kLibSignature.size());
            if (!head)
                return std::unexpected(std::move(head).error());
            if (locator.entry || (head->size() == kLibSignature.size() && has_lib_signature(*head)))
                kept.push_back(std::move(locator));
            else
                console.err << "Skipping non-QXLIB file in profile scan: "
                            << console_text(path_text(locator.path)) << "\n";
        }
        found.locators = std::move(kept);
    }

    if (found.locators.empty())
        return std::unexpected(own_error(std::string(kNoArchives)));

    if (found.source_is_directory) {
        found.source_root = found.canonical_source;
    } else {
        found.source_root = found.canonical_source.parent_path();
        if (found.source_root.empty() || found.source_root == found.canonical_source)
            return std::unexpected(own_error("source has no parent"));
    }
    return found;
}

kerv_formats::FormatResult<lib::LibArchive> open_archive(const ArchiveLocator& locator) {
    if (!locator.entry)
        return lib::open_lib_archive(locator.path);
    auto container = esa::open_esa_container(locator.path);
    if (!container)
        return std::unexpected(std::move(container).error());
    return esa::open_archive_in_container(*container, *locator.entry);
}

std::string archive_display_name(const ArchiveLocator& locator) {
    std::string name = path_text(locator.path);
    if (locator.entry)
        name += ":" + records::valid_utf8(*locator.entry);
    return name;
}

std::expected<std::string, ExtractError> archive_label(const ArchiveLocator& locator,
                                                       const fs::path& source_root) {
    auto components = relative_components(locator.path, source_root);
    if (!components)
        return std::unexpected(std::move(components).error());
    std::string label;
    for (const std::string& component : *components) {
        if (!label.empty())
            label += '/';
        label += component;
    }
    std::ranges::replace(label, '\\', '/');
    if (locator.entry)
        label += ":" + records::valid_utf8(*locator.entry);
    return label;
}

std::expected<output::RelativeDir, ExtractError> archive_output_dir(const ArchiveLocator& locator,
                                                                    const fs::path& source_root) {
    auto components = relative_components(locator.path, source_root);
    if (!components)
        return std::unexpected(std::move(components).error());
    if (locator.entry)
        components->push_back(records::valid_utf8(*locator.entry));
    return std::move(*components);
}

bool is_excluded(const ExtractOptions& options, std::string_view label) {
    return std::ranges::any_of(options.exclude_archive, [&](const std::string& pattern) {
        return records::glob_match(pattern, label);
    });
}

} // namespace kerv_extract::discovery
