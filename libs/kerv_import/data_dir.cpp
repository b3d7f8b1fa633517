#include "kerv_import/data_dir.hpp"

#include "kerv_import/platform.hpp"

namespace kerv_import {

std::expected<std::filesystem::path, std::string> data_dir() {
    if (const auto value = platform::env_var("KERV_DATA_DIR")) {
        // An empty value would silently make the working directory the data directory.
        if (value->empty())
            return std::unexpected(std::string("KERV_DATA_DIR is empty"));
        return platform::path_from_utf8(*value);
    }
    auto folder = platform::roaming_data_folder();
    if (!folder)
        return std::unexpected(std::move(folder).error());
    return *folder / "Kerv";
}

} // namespace kerv_import
