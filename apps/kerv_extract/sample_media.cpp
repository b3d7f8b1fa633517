// Writes the sample media folder that kerv-extract runs on when no media of one's own is at hand:
// a loose QXLIB archive and an installer container, made with the project's own archive
// builders, with stored and DCL-packed entries. Nothing in it comes from the retail game.
//   kerv-extract-sample-media FOLDER
#include "kerv_test_support/archives.hpp"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ts = kerv_test_support;
using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view value) {
    return Bytes(value.begin(), value.end());
}

// One second of an 8-bit unsigned triangle tone at 11025 Hz.
Bytes tone() {
    Bytes samples(11025);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t phase = (i * 4) % 100;
        const std::size_t level = phase < 50 ? phase : 100 - phase;
        samples[i] = static_cast<std::uint8_t>(103 + level);
    }
    return samples;
}

// A small height grid with long runs, which the DCL coder packs well.
Bytes grid() {
    Bytes cells;
    for (std::size_t row = 0; row < 32; ++row)
        for (std::size_t col = 0; col < 32; ++col)
            cells.push_back(static_cast<std::uint8_t>((row / 8) * 16 + col / 8));
    return cells;
}

void write(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kerv-extract-sample-media FOLDER\n", stderr);
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        write(folder / "SAMPLE.LIB",
              ts::build_lib_archive({
                  {"README.TXT",
                   text("Sample media made by kerv's own archive builders. It holds no game "
                        "content: extract your own disc or installation folder instead.\n"),
                   ts::Packing::Stored},
                  {"TONE.11K", tone(), ts::Packing::Dcl},
                  {"GRID.DAT", grid(), ts::Packing::Dcl},
              }));
        const Bytes inner = ts::build_lib_archive({
            {"NOTES.TXT", text("An archive stored inside an installer container.\n"),
             ts::Packing::Stored},
            {"GRID.DAT", grid(), ts::Packing::Dcl},
        });
        write(folder / "SETUP.ESA",
              ts::build_esa_container({
                  {"VH_1.LIB", inner, ts::Packing::Stored},
                  {"MANUAL.TXT", text("A DCL-packed container entry: listed, never unpacked.\n"),
                   ts::Packing::Dcl, "DOCS"},
              }));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kerv-extract-sample-media: %s\n", error.what());
        return 1;
    }
    return 0;
}
