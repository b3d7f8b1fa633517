#include "kerv_extract/analysis.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_extract/brf_analysis.hpp"
#include "kerv_extract/records.hpp"
#include "kerv_formats/equipment.hpp"
#include "kerv_formats/mission.hpp"
#include "kerv_formats/music.hpp"
#include "kerv_formats/pcm.hpp"
#include "kerv_formats/shape.hpp"
#include "kerv_formats/theater.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kerv_extract::analysis {

namespace {

using kerv_formats::FormatResult;
using kerv_formats::Resource;
using records::json_string;

template <class T> std::string optional_number(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "null";
}

std::string optional_pair(const std::optional<std::pair<std::int32_t, std::int32_t>>& pair) {
    if (!pair)
        return "null";
    return '[' + std::to_string(pair->first) + ',' + std::to_string(pair->second) + ']';
}

// Items joined by `separator` between brackets.
std::string list(const std::vector<std::string>& items, std::string_view separator = ",") {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            out += separator;
        out += items[i];
    }
    return out + ']';
}

FormatResult<std::string> pcm_record(std::string_view name, Resource data) {
    KERV_TRY(const auto sound, kerv_formats::pcm::read_pcm_sound(name, data));
    const std::uint64_t samples = sound.samples.size();
    // The reader never returns a rate of 0.
    const double duration = static_cast<double>(samples) /
                            static_cast<double>(std::max<std::uint32_t>(sound.sample_rate, 1));
    return "{\"format\":\"PCM8 mono\",\"sample_rate\":" + std::to_string(sound.sample_rate) +
           ",\"samples\":" + std::to_string(samples) +
           ",\"duration_seconds\":" + json_float(duration) + "}";
}

FormatResult<std::string> music_record(Resource data, const std::set<std::string>& profile_names) {
    KERV_TRY(const auto score, kerv_formats::music::load_music_score(data));
    std::vector<std::string> references;
    std::vector<std::string> missing;
    for (const std::uint8_t track : score.tracks) {
        const std::string sample = kerv_formats::music::sample_file_name(score, track);
        references.push_back(json_string(sample));
        if (!profile_names.contains(sample))
            missing.push_back(json_string(sample));
    }
    return "{\"format\":\"VH MUS\",\"pcm_references\":" + list(references) +
           ",\"unreachable_bytes\":" + std::to_string(score.unused_bytes) +
           ",\"missing_pcm\":" + list(missing) + "}";
}

FormatResult<std::string> terrain_record(Resource data) {
    KERV_TRY(const auto grid, kerv_formats::theater::read_bit2_terrain(data));
    std::uint8_t lowest = 0;
    std::uint8_t highest = 0;
    if (!grid.fine_cells.empty()) {
        const auto [min, max] = std::ranges::minmax_element(
            grid.fine_cells, {}, &kerv_formats::theater::TerrainCell::elevation);
        lowest = min->elevation;
        highest = max->elevation;
    }
    return "{\"format\":\"BIT2\",\"name\":" + json_string(grid.name) +
           ",\"briefing_map\":" + json_string(grid.map_name) +
           ",\"cols\":" + std::to_string(grid.fine_width) +
           ",\"rows\":" + std::to_string(grid.fine_height) +
           ",\"cells_per_tile\":" + std::to_string(grid.scale) +
           ",\"tile_cols\":" + std::to_string(grid.coarse_width) +
           ",\"tile_rows\":" + std::to_string(grid.coarse_height) +
           ",\"cell_offset\":149,\"elevation_byte_range\":[" + std::to_string(lowest) + ',' +
           std::to_string(highest) + "],\"cell_feet\":8192,\"elevation_step_feet\":256}";
}

FormatResult<std::string> mission_record(Resource data) {
    KERV_TRY(const auto mission, kerv_formats::mission::read_mission_metadata(data));
    std::vector<std::string> textures;
    std::vector<std::string> named;
    for (const auto& [key, placement] : mission.placements) {
        const std::string column = std::to_string(key.first);
        const std::string row = std::to_string(key.second);
        if (placement.texture_name)
            named.push_back('[' + json_string(*placement.texture_name) + ", " + column + ", " +
                            row + ']');
        else
            textures.push_back('[' + column + ',' + row + ',' +
                               std::to_string(placement.texture_index) + ',' +
                               std::to_string(placement.rotation) + ']');
    }
    return "{\"format\":\"mission-environment\",\"map\":" + json_string(mission.map) +
           ",\"layer\":" + json_string(mission.layer) +
           ",\"layer_parameter\":" + optional_number(mission.layer_value) +
           ",\"clouds\":" + optional_number(mission.clouds) +
           ",\"wind_raw\":" + optional_pair(mission.wind) +
           ",\"time\":" + optional_pair(mission.time) +
           ",\"tmap_col_row_texture_rotation\":" + list(textures) +
           ",\"named_texture_col_row\":" + list(named) + "}";
}

// The shape as drawn at rest: no state overridden, neither scenery nor reference mode.
FormatResult<std::string> shape_record(Resource data) {
    KERV_TRY(const auto geometry, kerv_formats::shape::model_geometry(data));
    std::vector<std::string> words;
    for (const std::uint64_t word : geometry.consulted_keys)
        words.push_back(std::to_string(word));
    return "{\"format\":\"SH static projection\",\"faces\":" +
           std::to_string(geometry.polygons.size()) + ",\"state_words\":" + list(words, ", ") +
           ",\"native_vm_parity\":false}";
}

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::ranges::find(names, name) != names.end();
}

} // namespace

std::string json_float(double value) {
    if (!std::isfinite(value))
        return "null";
    // Positional notation with the fewest digits that read back exactly; the largest double
    // needs 309 digits before the point, the smallest subnormal 767 after it.
    std::array<char, 1100> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

FormatResult<std::string> convert_resource(std::string_view name, Resource data,
                                           const std::set<std::string>& profile_names) {
    if (kerv_formats::equipment::is_used_sound_resource(name)) {
        if (name.ends_with(".MUS"))
            return music_record(data, profile_names);
        return pcm_record(name, data);
    }
    if (is_one_of(name, {"F18.PT", "F14.PT", "A4E.PT", "F31.PT", "RAFALE.PT"}))
        return brf_analysis::aircraft_analysis(data);
    if (name.ends_with(".JT") || name.ends_with(".SEE") || name.ends_with(".ECM"))
        return brf_analysis::equipment_analysis(name, data);
    if (is_one_of(name, {"F18.SH", "RAF.SH"}))
        return shape_record(data);
    if (name.ends_with(".GAS"))
        return brf_analysis::tank_analysis(data);
    if (name.ends_with(".T2"))
        return terrain_record(data);
    if (name.ends_with(".MM") || name.ends_with(".M"))
        return mission_record(data);
    return std::string("null");
}

} // namespace kerv_extract::analysis
