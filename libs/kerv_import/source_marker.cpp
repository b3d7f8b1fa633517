#include "kerv_import/source_marker.hpp"

#include "kerv_codec/utf8.hpp"

#include <fstream>
#include <vector>

namespace kerv_import::source_marker {

namespace {

constexpr std::string_view kFirstLine = "kerv-source 1";
constexpr std::size_t kReportPrefixLimit = 8192;

// Lines split at line feeds, one carriage return before each dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_identity_field(std::string_view field) {
    if (field.empty() || field.size() > 128)
        return false;
    for (const char c : field)
        if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126)
            return false;
    return true;
}

} // namespace

std::string_view full_label(std::optional<RetailBuild> build) {
    if (!build)
        return "unknown";
    return *build == RetailBuild::Disc10 ? "1.0 (disc)" : "1.02F";
}

std::string_view short_label(RetailBuild build) {
    return build == RetailBuild::Disc10 ? "1.0" : "1.02F";
}

std::optional<RetailBuild> parse_retail_build(std::string_view label) {
    if (label == "1.02F")
        return RetailBuild::V102F;
    if (label == "1.0 (disc)")
        return RetailBuild::Disc10;
    return std::nullopt;
}

SourceMarker source_marker_for_build(RetailBuild build, ImporterIdentity importer) {
    return SourceMarker{build, std::move(importer)};
}

std::string format_source_marker(const SourceMarker& marker) {
    std::string text(kFirstLine);
    text += "\nbuild ";
    text += full_label(marker.build);
    text += '\n';
    if (marker.importer) {
        text += "kerv ";
        text += marker.importer->version;
        text += ' ';
        text += marker.importer->commit;
        text += '\n';
    }
    return text;
}

std::optional<SourceMarker> parse_source_marker(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMarkerLimit)
        return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!kerv_codec::is_valid_utf8(text))
        return std::nullopt;
    const auto lines = split_lines(text);
    if (lines.empty() || lines.front() != kFirstLine)
        return std::nullopt;
    SourceMarker marker;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.size() >= 6 && line.starts_with("build ")) {
            marker.build = parse_retail_build(line.substr(6));
        } else if (line.size() >= 5 && line.starts_with("kerv ")) {
            const std::string_view rest = line.substr(5);
            const std::size_t space = rest.find(' ');
            if (space == std::string_view::npos)
                continue;
            const std::string_view version = rest.substr(0, space);
            const std::string_view commit = rest.substr(space + 1);
            if (commit.find(' ') != std::string_view::npos)
                continue;
            if (is_identity_field(version) && is_identity_field(commit))
                marker.importer = ImporterIdentity{std::string(version), std::string(commit)};
        }
    }
    return marker;
}

std::string describe_source_marker(const SourceMarker& marker) {
    std::string text = marker.build ? "Varnholm " + std::string(short_label(*marker.build))
                                    : std::string("an unknown Varnholm build");
    if (!marker.importer) {
        text += ", imported by an unknown Kerv";
    } else {
        text += ", imported by Kerv ";
        text += marker.importer->version;
        text += " (";
        text += std::string_view(marker.importer->commit).substr(0, 8);
        text += ")";
    }
    return text;
}

SourceMarker read_source_marker(const std::filesystem::path& data_dir, const pack::AssetMap& map) {
    if (const auto found = map.find(std::string(kSourceMarkerName)); found != map.end())
        if (auto marker = parse_source_marker(found->second))
            return *marker;
    std::ifstream report(data_dir / "import-report.txt", std::ios::binary);
    if (!report)
        return {};
    std::string bytes(kReportPrefixLimit, '\0');
    report.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (report.bad())
        return {};
    bytes.resize(static_cast<std::size_t>(report.gcount()));
    // Invalid sequences can only spoil the lines they sit in; the prefix test below never
    // matches them, so replacing them is the same as skipping them.
    for (const std::string_view line : split_lines(bytes)) {
        if (!line.starts_with("VH.EXE: "))
            continue;
        const std::string_view rest = line.substr(8);
        const std::size_t digest = rest.find(" SHA-256 ");
        if (digest == std::string_view::npos)
            return {};
        return SourceMarker{parse_retail_build(rest.substr(0, digest)), std::nullopt};
    }
    return {};
}

} // namespace kerv_import::source_marker
