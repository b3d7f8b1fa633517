#pragma once
// The process-wide locations of the caches that live in the data directory beside the asset
// packs: the city cache and the vegetation cache. Set whenever the imported data is opened.

#include <filesystem>
#include <optional>
#include <string>

namespace kerv_world::city::cache {

// The cache root becomes the data directory joined with "city-cache".
void set_city_cache_root(const std::filesystem::path& data_dir);
// Nothing when KERV_CITY_CACHE is exactly "0" or the root was never set.
std::optional<std::filesystem::path> city_cache_location();

} // namespace kerv_world::city::cache

namespace kerv_app::vegetation_cache {

struct VegetationCacheSettings {
    // The data directory joined with "vegetation-cache".
    std::filesystem::path dir;
    // The packs of the data directory, paths and sizes, so a new import changes every key.
    std::string fingerprint;
    bool operator==(const VegetationCacheSettings&) const = default;
};

// Replaces the process-wide settings; never fails (an unreadable directory lists no packs).
void configure_vegetation_cache(const std::filesystem::path& data_dir);
std::optional<VegetationCacheSettings> vegetation_cache_settings();

} // namespace kerv_app::vegetation_cache
