#pragma once
// The application data directory: imported asset packs, settings files, the remembered media
// source. It is not created here; writers create it when they write.

#include <expected>
#include <filesystem>
#include <string>

namespace kerv_import {

// KERV_DATA_DIR when it is set and non-empty; else the roaming application-data folder joined
// with "Kerv". Errors: "KERV_DATA_DIR is empty", or the reason the user's folder is unknown.
std::expected<std::filesystem::path, std::string> data_dir();

} // namespace kerv_import
