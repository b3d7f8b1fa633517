#include "kerv_import/settings.hpp"

#include "kerv_codec/utf8.hpp"

#include <system_error>

namespace kerv_import::settings {

namespace fs = std::filesystem;
using kerv_formats::ErrorKind;
using kerv_formats::resource::make_format_error;

namespace {

std::uint64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point now) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

} // namespace

std::string temporary_name(std::uint64_t process_id, std::chrono::system_clock::time_point now) {
    return ".kerv-settings-" + std::to_string(process_id) + "-" +
           std::to_string(nanoseconds_since_epoch(now)) + ".tmp";
}

IoResult<std::string> load_settings(const fs::path& path) {
    auto file = platform::File::open(path, platform::OpenMode::Read);
    if (!file)
        return std::unexpected(std::move(file).error());
    auto bytes = file->read_up_to(kSettingsFileLimit + 1);
    if (!bytes)
        return std::unexpected(std::move(bytes).error());
    // The encoding is tested first: a cut inside a character past the limit reports it.
    if (!kerv_codec::is_valid_utf8(*bytes))
        return std::unexpected(
            make_format_error(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
    if (bytes->size() > kSettingsFileLimit)
        return std::unexpected(
            make_format_error(ErrorKind::Other, "settings file exceeds 256 KiB"));
    return std::move(*bytes);
}

IoResult<void> save_settings(const fs::path& path, std::string_view text) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code code;
    fs::create_directories(folder, code);
    if (code)
        return std::unexpected(kerv_formats::resource::make_os_error(code));

    const fs::path temporary =
        folder / temporary_name(platform::process_id(), std::chrono::system_clock::now());
    auto file = platform::File::open(temporary, platform::OpenMode::CreateNew);
    if (!file)
        return std::unexpected(std::move(file).error());

    IoResult<void> result = file->write_all(text);
    if (result)
        result = file->sync();
    file->close();
    if (result)
        result = platform::rename_over(temporary, path);
    if (!result) {
        fs::remove(temporary, code);
        return result;
    }
    return {};
}

} // namespace kerv_import::settings
