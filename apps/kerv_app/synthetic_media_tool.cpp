// kerv-synthetic-media: writes the synthetic retail source of asset_fixture.hpp, or the header
// that names its executable's digest for the test program kerv-app-synthetic-media.
//   kerv-synthetic-media header FILE
//   kerv-synthetic-media installed DIR
//   kerv-synthetic-media disc DIR
#include "kerv_app/asset_fixture.hpp"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kerv-synthetic-media header FILE | installed DIR | disc DIR\n", stderr);
        return 2;
    }
    try {
        const std::string_view what = argv[1];
        const std::filesystem::path path = argv[2];
        const auto media = kerv_app::testing::synthetic_media();
        if (what == "header") {
            const std::string text =
                "#pragma once\n#define KERV_SYNTHETIC_102F_SHA256 \"" + media.digest + "\"\n";
            // Rewritten only when it changes, so the program is not rebuilt for nothing.
            std::ifstream old(path, std::ios::binary);
            if (std::string(std::istreambuf_iterator<char>(old), {}) == text)
                return 0;
            old.close();
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
            return out ? 0 : 1;
        }
        if (what == "installed") {
            kerv_app::testing::write_installed_folder(media, path);
            return 0;
        }
        if (what == "disc") {
            kerv_app::testing::write_disc_folder(media, path);
            return 0;
        }
        std::fputs("unknown kind of output\n", stderr);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
