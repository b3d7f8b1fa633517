#include "kerv_import/data_caches.hpp"

#include "kerv_import/platform.hpp"

#include <algorithm>
#include <cstdint>
#include <shared_mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace kerv_world::city::cache {

namespace {
std::shared_mutex g_root_lock;
std::optional<std::filesystem::path> g_root;
} // namespace

void set_city_cache_root(const std::filesystem::path& data_dir) {
    std::unique_lock lock(g_root_lock);
    g_root = data_dir / "city-cache";
}

std::optional<std::filesystem::path> city_cache_location() {
    if (const auto value = kerv_import::platform::env_var("KERV_CITY_CACHE"); value && *value == "0")
        return std::nullopt;
    std::shared_lock lock(g_root_lock);
    return g_root;
}

} // namespace kerv_world::city::cache

namespace kerv_app::vegetation_cache {

namespace {

std::shared_mutex g_settings_lock;
std::optional<VegetationCacheSettings> g_settings;

// Quotes a path the way a debug rendering does: backslashes and quotes escaped.
std::string quote_text(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace

void configure_vegetation_cache(const std::filesystem::path& data_dir) {
    std::vector<std::pair<std::string, std::uint64_t>> packs;
    std::error_code code;
    for (std::filesystem::directory_iterator it(data_dir, code), end; !code && it != end;
         it.increment(code)) {
        const std::string name = kerv_import::platform::path_to_utf8(it->path().filename());
        if (name.size() < 5 || !name.starts_with("menu-") || !name.ends_with(".pack"))
            continue;
        std::error_code size_code;
        const auto size = it->file_size(size_code);
        packs.emplace_back(kerv_import::platform::path_to_utf8(it->path()), size_code ? 0 : size);
    }
    std::sort(packs.begin(), packs.end());
    std::string fingerprint = "[";
    for (std::size_t i = 0; i < packs.size(); ++i) {
        if (i > 0)
            fingerprint += ", ";
        fingerprint += "(" + quote_text(packs[i].first) + ", " + std::to_string(packs[i].second) + ")";
    }
    fingerprint += "]";
    std::unique_lock lock(g_settings_lock);
    g_settings = VegetationCacheSettings{data_dir / "vegetation-cache", std::move(fingerprint)};
}

std::optional<VegetationCacheSettings> vegetation_cache_settings() {
    std::shared_lock lock(g_settings_lock);
    return g_settings;
}

} // namespace kerv_app::vegetation_cache
