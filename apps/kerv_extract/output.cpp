#include "kerv_extract/output.hpp"

#include "kerv_extract/platform.hpp"

#include "kerv_codec/text.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace kerv_extract::output {

namespace fs = std::filesystem;
using records::io_error;
using records::own_error;

namespace {

bool is_device_stem(std::string_view stem) {
    const std::string upper_stem = kerv_codec::text::ascii_upper(stem);
    if (upper_stem == "CON" || upper_stem == "PRN" || upper_stem == "AUX" || upper_stem == "NUL")
        return true;
    return upper_stem.size() == 4 &&
           (upper_stem.starts_with("COM") || upper_stem.starts_with("LPT")) &&
           upper_stem[3] >= '0' && upper_stem[3] <= '9';
}

// One ordinary name: no root, drive or separator, and not "." or "..".
bool is_plain_name(std::string_view component) {
    if (component.empty() || component == "." || component == "..")
        return false;
    const fs::path path = records::path_from_utf8(component);
    if (path.has_root_path())
        return false;
    auto it = path.begin();
    return it != path.end() && std::next(it) == path.end() && *it == path;
}

std::unexpected<ExtractError> fail(std::string_view message) {
    return std::unexpected(own_error(std::string(message)));
}

std::unexpected<ExtractError> fail(const kerv_formats::FormatError& error, const fs::path& path) {
    return std::unexpected(io_error(error, path));
}

std::unexpected<ExtractError> fail(std::error_code code, const fs::path& path) {
    return std::unexpected(io_error(code, path));
}

} // namespace

std::string_view outcome_text(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Unchanged:
        return "unchanged";
    case WriteOutcome::Written:
        return "written";
    case WriteOutcome::Replaced:
        break;
    }
    return "replaced";
}

bool is_portable_output_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.back() == ' ' || name.back() == '.')
        return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
            return false;
        default:
            break;
        }
    }
    return !is_device_stem(name.substr(0, name.find('.')));
}

std::string relative_output_path(const RelativeDir& dir, std::string_view name) {
    std::string text;
    for (const std::string& component : dir) {
        text += component;
        text += '/';
    }
    text += name;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::string output_key(std::string_view relative_path) {
    return kerv_codec::text::ascii_lower(relative_path);
}

std::optional<std::string_view> plan_output(const RelativeDir& dir, std::string_view name,
                                            OutputKeySet& keys) {
    bool safe = is_portable_output_name(name);
    for (const std::string& component : dir)
        safe = safe && is_plain_name(component) && is_portable_output_name(component);
    if (!safe)
        return kUnsafeName;
    if (!keys.insert(output_key(relative_output_path(dir, name))).second)
        return kCollision;
    return std::nullopt;
}

std::expected<fs::path, ExtractError> prepare_output_directory(const fs::path& root,
                                                               const RelativeDir& dir) {
    fs::path current = root;
    for (const std::string& component : dir) {
        if (!is_plain_name(component))
            return fail("unsafe relative output path");
        if (!is_portable_output_name(component))
            return fail("archive path is not a portable filename");
        current /= records::path_from_utf8(component);

        std::error_code code;
        const fs::file_status status = fs::symlink_status(current, code);
        if (code && status.type() != fs::file_type::not_found)
            return fail(code, current);
        if (status.type() == fs::file_type::not_found) {
            fs::create_directory(current, code);
            if (code)
                return fail(code, current);
            continue;
        }
        if (!fs::is_directory(status) || platform::is_link(current, status))
            return fail("output directory is not a regular directory: " +
                        records::path_text(current));
    }
    return current;
}

std::string temporary_name() {
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t value = counter.fetch_add(1);
    return ".kerv-tmp-" + std::to_string(platform::process_id()) + "-" + std::to_string(value);
}

std::expected<WriteOutcome, ExtractError>
write_output(const fs::path& target, std::span<const std::uint8_t> bytes, bool overwrite) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(target, code);
    if (code && status.type() != fs::file_type::not_found)
        return fail(code, target);
    const bool existed = status.type() != fs::file_type::not_found;
    if (existed) {
        if (!fs::is_regular_file(status) || platform::is_link(target, status))
            return fail(kNotRegularFile);
        const std::uintmax_t size = fs::file_size(target, code);
        if (code)
            return fail(code, target);
        if (size == bytes.size()) {
            auto current = platform::read_regular_file(target);
            if (!current)
                return fail(current.error(), target);
            if (current->size() == bytes.size() &&
                std::equal(current->begin(), current->end(), bytes.begin()))
                return WriteOutcome::Unchanged;
        }
        if (!overwrite)
            return fail(kOutputDiffers);
    }

    const fs::path temporary = target.parent_path() / temporary_name();
    auto file = platform::NewFile::create(temporary);
    // Failures name the output, not its temporary sibling.
    if (!file)
        return fail(file.error(), target);
    auto finished = file->write_all(bytes);
    if (finished)
        finished = file->sync_and_close();
    if (finished)
        finished = platform::replace_file(temporary, target);
    if (!finished) {
        *file = platform::NewFile();
        fs::remove(temporary, code);
        return fail(finished.error(), target);
    }
    return existed ? WriteOutcome::Replaced : WriteOutcome::Written;
}

} // namespace kerv_extract::output
