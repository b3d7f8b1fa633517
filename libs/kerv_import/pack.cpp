#include "kerv_import/pack.hpp"

#include "kerv_codec/utf8.hpp"
#include "kerv_formats/weapon_corrections.hpp"
#include "kerv_import/import_log.hpp"
#include "kerv_import/settings.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <system_error>

namespace kerv_import::pack {

namespace fs = std::filesystem;
using kerv_formats::ErrorKind;
using kerv_formats::resource::make_format_error;
using kerv_formats::resource::make_os_error;

namespace {

constexpr std::size_t kBufferBytes = 8192;

std::unexpected<IoError> fail(ErrorKind kind, std::string_view text) {
    return std::unexpected(make_format_error(kind, text));
}

// Reads the pack's bytes in order, never past `limit`, through an 8 KiB buffer (a file) or
// straight from memory.
class Source {
public:
    Source(std::span<const std::uint8_t> bytes) : memory_(bytes), limit_(bytes.size()) {}
    Source(const kerv_formats::file::File* file, std::uint64_t limit) : file_(file), limit_(limit) {}

    // Fills `out` or fails with an unexpected end.
    IoResult<void> read(std::span<std::uint8_t> out) {
        if (limit_ - position_ < out.size())
            return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        if (out.empty())
            return {};
        if (!file_) {
            std::memcpy(out.data(), memory_.data() + position_, out.size());
            position_ += out.size();
            return {};
        }
        std::size_t done = 0;
        while (done < out.size()) {
            if (buffered_ == used_) {
                const std::uint64_t want =
                    std::min<std::uint64_t>(kBufferBytes, limit_ - buffer_start_ - buffered_);
                buffer_start_ += buffered_;
                used_ = buffered_ = 0;
                auto got = kerv_formats::file::read_up_to_at(
                    *file_, buffer_start_, std::span(buffer_).first(static_cast<std::size_t>(want)));
                if (!got)
                    return std::unexpected(std::move(got).error());
                if (*got == 0)
                    return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
                buffered_ = *got;
            }
            const std::size_t take = std::min(out.size() - done, buffered_ - used_);
            std::memcpy(out.data() + done, buffer_.data() + used_, take);
            used_ += take;
            done += take;
        }
        position_ += out.size();
        return {};
    }

    bool at_end() const { return position_ >= limit_; }
    std::uint64_t remaining() const { return limit_ - position_; }

private:
    std::span<const std::uint8_t> memory_;
    const kerv_formats::file::File* file_ = nullptr;
    std::uint64_t limit_ = 0;
    std::uint64_t position_ = 0;
    std::array<std::uint8_t, kBufferBytes> buffer_{};
    std::uint64_t buffer_start_ = 0;
    std::size_t buffered_ = 0;
    std::size_t used_ = 0;
};

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

IoResult<AssetMap> parse(Source& source) {
    std::array<std::uint8_t, 16> head{};
    if (auto r = source.read(std::span(head).first(12)); !r)
        return std::unexpected(std::move(r).error());
    if (std::memcmp(head.data(), kPackMagic.data(), 8) != 0 || le32(head.data() + 8) != kPackVersion)
        return fail(ErrorKind::InvalidData, "unsupported menu pack");
    if (auto r = source.read(std::span(head).first(4)); !r)
        return std::unexpected(std::move(r).error());
    const std::uint32_t count = le32(head.data());
    if (count > kMaxResources)
        return fail(ErrorKind::InvalidData, "too many menu resources");
    AssetMap map;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (auto r = source.read(std::span(head).first(2)); !r)
            return std::unexpected(std::move(r).error());
        const std::size_t name_length = std::size_t(head[0]) | std::size_t(head[1]) << 8;
        if (name_length == 0 || name_length > kMaxNameBytes)
            return fail(ErrorKind::InvalidData, "invalid resource name length");
        std::string name(name_length, '\0');
        if (auto r = source.read(
                std::span(reinterpret_cast<std::uint8_t*>(name.data()), name.size()));
            !r)
            return std::unexpected(std::move(r).error());
        if (!kerv_codec::is_valid_utf8(name))
            return fail(ErrorKind::InvalidData, "invalid utf-8 sequence in resource name");
        if (auto r = source.read(std::span(head).first(4)); !r)
            return std::unexpected(std::move(r).error());
        const std::uint32_t data_length = le32(head.data());
        if (data_length > kMaxResourceBytes)
            return fail(ErrorKind::InvalidData, "menu resource exceeds limit");
        if (data_length > source.remaining())
            return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        std::vector<std::uint8_t> data(data_length);
        if (auto r = source.read(data); !r)
            return std::unexpected(std::move(r).error());
        if (!map.emplace(std::move(name), std::move(data)).second)
            return fail(ErrorKind::InvalidData, "duplicate menu resource");
    }
    if (!source.at_end())
        return fail(ErrorKind::InvalidData, "trailing menu pack bytes");
    return map;
}

void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

IoError os_error(std::error_code code) { return make_os_error(code); }

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr std::array<CacheMarker, 6> kMarkers{{
    {"KERV_MUSIC_V1", "PCM1", "cache predates recorded music profile; re-import media"},
    {"KERV_COMBAT_V1", "RAW1", "cache predates combat dependencies; re-import media"},
    {"KERV_AIRPORTS_V1", "SCENE1", "cache predates airport scene dependencies; re-import media"},
    {"KERV_SPEECH_V1", "ALL1", "cache predates the full radio speech set; re-import media"},
    {"KERV_SURFACE_V1", "SURF1", "cache predates the ground target data; re-import media"},
    {"KERV_MULTIPLAYER_V1", "ART1", "cache predates the multiplayer screens' art; re-import media"},
}};

bool marker_holds(const AssetMap& map, const CacheMarker& marker) {
    const auto found = map.find(std::string(marker.name));
    return found != map.end() &&
           std::string_view(reinterpret_cast<const char*>(found->second.data()),
                            found->second.size()) == marker.value;
}

} // namespace

std::uint64_t pack_size(const AssetMap& map) {
    std::uint64_t size = 16;
    for (const auto& [name, data] : map)
        size += 6 + name.size() + data.size();
    return size;
}

IoResult<void> write_asset_pack(const fs::path& path, const AssetMap& map) {
    const std::uint64_t size = pack_size(map);
    bool fits = size <= kMaxPackBytes && map.size() <= kMaxResources;
    for (auto it = map.begin(); fits && it != map.end(); ++it)
        fits = !it->first.empty() && it->first.size() <= kMaxNameBytes &&
               it->second.size() <= kMaxResourceBytes && kerv_codec::is_valid_utf8(it->first);
    if (!fits)
        return std::unexpected(platform::other_error(
            "import exceeds cache bounds: " + std::to_string(map.size()) + " resources, " +
            std::to_string(size) + " bytes"));

    std::error_code code;
    if (fs::exists(path, code) || code)
        return std::unexpected(code ? os_error(code)
                                    : make_format_error(ErrorKind::AlreadyExists,
                                                        "asset pack already exists"));
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::path temporary =
        folder / (".kerv-pack-" + std::to_string(platform::process_id()) + "-" +
                  std::to_string(std::max<std::int64_t>(now_ns(), 0)) + ".tmp");
    auto file = platform::File::open(temporary, platform::OpenMode::CreateNew);
    if (!file)
        return std::unexpected(std::move(file).error());

    auto written = [&]() -> IoResult<void> {
        std::string buffer;
        buffer.reserve(kBufferBytes * 2);
        buffer.append(kPackMagic);
        put_le(buffer, kPackVersion, 4);
        put_le(buffer, map.size(), 4);
        for (const auto& [name, data] : map) {
            put_le(buffer, name.size(), 2);
            buffer.append(name);
            put_le(buffer, data.size(), 4);
            std::size_t done = 0;
            while (true) {
                const std::size_t room = kBufferBytes > buffer.size() ? kBufferBytes - buffer.size() : 0;
                const std::size_t take = std::min(room, data.size() - done);
                buffer.append(reinterpret_cast<const char*>(data.data()) + done, take);
                done += take;
                if (buffer.size() < kBufferBytes)
                    break;
                if (auto r = file->write_all(buffer); !r)
                    return r;
                buffer.clear();
            }
        }
        if (auto r = file->write_all(buffer); !r)
            return r;
        if (auto r = file->sync(); !r)
            return r;
        file->close();
        // The final name appears only now, with every byte on the device.
        return platform::rename_over(temporary, path);
    }();
    if (!written) {
        file->close();
        fs::remove(temporary, code);
        return written;
    }
    return {};
}

IoResult<AssetMap> parse_asset_pack(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxPackBytes)
        return fail(ErrorKind::InvalidData, "asset pack exceeds 1 GiB");
    Source source(bytes);
    return parse(source);
}

IoResult<AssetMap> read_asset_pack(const fs::path& path) {
    auto file = kerv_formats::file::open_file_for_reading(path);
    if (!file)
        return std::unexpected(std::move(file).error());
    auto size = kerv_formats::file::file_length(*file);
    if (!size)
        return std::unexpected(std::move(size).error());
    if (*size > kMaxPackBytes)
        return fail(ErrorKind::InvalidData, "asset pack exceeds 1 GiB");
    Source source(&*file, *size);
    auto map = parse(source);
    if (!map)
        return map;
    kerv_formats::weapon_corrections::add_authored_weapon_resources(*map);
    return map;
}

std::optional<PackNumber> parse_pack_file_name(std::string_view name) {
    if (!name.starts_with("menu-") || !name.ends_with(".pack") || name.size() <= 10)
        return std::nullopt;
    const std::string_view digits = name.substr(5, name.size() - 10);
    PackNumber value = 0;
    constexpr PackNumber kMax = ~PackNumber(0);
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string pack_number_text(PackNumber number) {
    std::string text;
    do {
        text.push_back(static_cast<char>('0' + static_cast<int>(number % 10)));
        number /= 10;
    } while (number != 0);
    std::reverse(text.begin(), text.end());
    return text;
}

std::string pack_file_name(PackNumber number) { return "menu-" + pack_number_text(number) + ".pack"; }

PackNumber next_pack_number(const fs::path& data_dir, std::int64_t now) {
    PackNumber number = now < 0 ? 0 : static_cast<PackNumber>(now);
    std::error_code code;
    for (fs::directory_iterator it(data_dir, code), end; !code && it != end; it.increment(code)) {
        const auto found = parse_pack_file_name(platform::path_to_utf8(it->path().filename()));
        if (found && *found != ~PackNumber(0) && *found >= number)
            number = *found + 1;
    }
    return number;
}

void prune_older_packs(const fs::path& data_dir, const fs::path& current) {
    const auto current_number = parse_pack_file_name(platform::path_to_utf8(current.filename()));
    if (!current_number)
        return;
    std::size_t removed = 0;
    std::error_code code;
    auto warn = [&](const std::string& text) {
        import_log(true, "Could not finish cleaning older import packs in " +
                             platform::path_to_utf8(data_dir) + ": " + text);
    };
    fs::directory_iterator it(data_dir, code);
    if (code)
        return warn(code.message());
    for (fs::directory_iterator end; it != end; it.increment(code)) {
        if (code)
            return warn(code.message());
        const auto status = it->symlink_status(code);
        if (code)
            return warn(code.message());
        if (!fs::is_regular_file(status))
            continue;
        const auto number = parse_pack_file_name(platform::path_to_utf8(it->path().filename()));
        if (!number || *number >= *current_number)
            continue;
        if (!fs::remove(it->path(), code) || code)
            return warn(code ? code.message() : std::string("file vanished"));
        ++removed;
    }
    if (code)
        return warn(code.message());
    if (removed > 0)
        import_log(false, "Removed previous import packs: " + std::to_string(removed));
}

std::span<const CacheMarker> cache_markers() { return kMarkers; }

std::optional<std::string> check_cache_markers(const AssetMap& map) {
    for (std::size_t i = 0; i < 5; ++i)
        if (!marker_holds(map, kMarkers[i]))
            return std::string(kMarkers[i].message);
    return std::nullopt;
}

std::optional<std::string> check_multiplayer_art_marker(const AssetMap& map) {
    if (!marker_holds(map, kMarkers[5]))
        return std::string(kMarkers[5].message);
    return std::nullopt;
}

} // namespace kerv_import::pack
