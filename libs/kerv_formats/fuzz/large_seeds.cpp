// Writes seeds of realistic size (hundreds of KB) for the fuzz targets whose readers take large
// files. The fuzz runs cut their committed corpora at 64 KiB, so the paths that only large inputs
// reach (long directories, multi-block DCL streams, big rasters and sample runs) get these seeds
// in a separate short run. Each seed is checked to be read successfully by its reader, so a
// change to a builder that makes the seeds invalid fails here instead of fuzzing error paths only.
//
// Usage: kerv_large_seeds <output folder>; writes <output folder>/<reader>/<name>.

#include "kerv_formats/dcl.hpp"
#include "kerv_formats/esa.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_formats/pcm.hpp"
#include "kerv_formats/pic.hpp"
#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/pic.hpp"
#include "kerv_test_support/wav.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using kerv_formats::Resource;
namespace support = kerv_test_support;

// Text-like bytes that DCL compresses a little: words from a small vocabulary with a counter,
// so that both literals and copies occur throughout.
Bytes sample_text(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"runway ", "heading ", "flaps ", "gear ",  "throttle ",
                                        "bank ",   "pitch ",   "radar ", "flare ", "\r\n"};
    Bytes out;
    out.reserve(size);
    std::uint32_t state = seed;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        const std::string word = words[(state >> 24) % 10];
        out.insert(out.end(), word.begin(), word.end());
        if ((state & 0xF00u) == 0)
            out.push_back(static_cast<std::uint8_t>('0' + (state >> 16) % 10));
    }
    out.resize(size);
    return out;
}

bool write_seed(const fs::path& root, const std::string& reader, const std::string& name,
                const Bytes& bytes) {
    const fs::path folder = root / reader;
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).string().c_str());
        return false;
    }
    std::printf("%s/%s: %zu bytes\n", reader.c_str(), name.c_str(), bytes.size());
    return true;
}

bool refuse(const std::string& what, const std::string& error) {
    std::fprintf(stderr, "large seed %s is refused by its reader: %s\n", what.c_str(),
                 error.c_str());
    return false;
}

// An archive of 320 resources of about 1.2 KB each, every third one DCL-packed.
bool lib_seed(const fs::path& root) {
    std::vector<support::LibFixtureEntry> entries;
    for (std::uint32_t i = 0; i < 320; ++i) {
        support::LibFixtureEntry entry;
        entry.name = "RES" + std::to_string(i) + ".DAT";
        entry.bytes = sample_text(1000 + (i * 37) % 500, i);
        entry.packing = i % 3 == 0 ? support::Packing::Dcl : support::Packing::Stored;
        entries.push_back(std::move(entry));
    }
    const Bytes archive = support::build_lib_archive(entries);
    if (auto read = kerv_formats::lib::read_lib_archive(Resource(archive), archive.size()); !read)
        return refuse("lib/archive", read.error().text());
    return write_seed(root, "lib", "large-archive", archive);
}

// A container of 60 entries of 2 to 8 KB, half of them DCL-packed, in two groups.
bool esa_seed(const fs::path& root) {
    std::vector<support::EsaFixtureEntry> entries;
    for (std::uint32_t i = 0; i < 60; ++i) {
        support::EsaFixtureEntry entry;
        entry.name = "FILE" + std::to_string(i) + ".BIN";
        entry.bytes = sample_text(2048 + (i * 613) % 6144, 1000 + i);
        entry.packing = i % 2 == 0 ? support::Packing::Dcl : support::Packing::Stored;
        entry.group = i % 4 == 0 ? "PROGRAM" : "DATA";
        entries.push_back(std::move(entry));
    }
    const Bytes container = support::build_esa_container(entries);
    if (auto read = kerv_formats::esa::read_esa_container(Resource(container), container.size());
        !read)
        return refuse("esa/container", read.error().text());
    return write_seed(root, "esa", "large-container", container);
}

// The DCL target's input: the declared size in 18 bits, a limit selector that puts no limit,
// then the stream. 250,000 decoded bytes stay below the 18-bit size field; every other 256-byte
// block is noise, so the stream (mostly literals there) stays well above 64 KiB.
bool dcl_seed(const fs::path& root) {
    Bytes text = sample_text(250000, 7);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < text.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        if ((i / 256) % 2 == 1)
            text[i] = static_cast<std::uint8_t>(state >> 24);
    }
    const Bytes stream = support::dcl_implode(text, 6);
    const auto decoded = kerv_formats::dcl::dcl_explode(Resource(stream), text.size(), text.size());
    if (!decoded)
        return refuse("dcl/stream", decoded.error().text());
    if (*decoded != text)
        return refuse("dcl/stream", "decodes to other bytes");
    const std::uint32_t size = static_cast<std::uint32_t>(text.size());
    Bytes input{static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                static_cast<std::uint8_t>((size >> 16) & 0x03u), 0xFF};
    input.insert(input.end(), stream.begin(), stream.end());
    return write_seed(root, "dcl", "large-stream", input);
}

// A 300,000-sample WAVE file; the target's first byte picks the name ".WAV".
bool pcm_seed(const fs::path& root) {
    Bytes samples(300000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(128 + ((i * 7) % 64) - 32);
    const Bytes wav = support::build_pcm8_wav(11025, samples);
    if (auto read = kerv_formats::pcm::read_pcm_sound("C.WAV", Resource(wav)); !read)
        return refuse("pcm/wave", read.error().text());
    Bytes input{2};
    input.insert(input.end(), wav.begin(), wav.end());
    return write_seed(root, "pcm", "large-wave", input);
}

// A 640 x 480 full-raster picture.
bool pic_seed(const fs::path& root) {
    const Bytes picture = support::build_pic(support::pic_gradient(640, 480));
    if (auto read = kerv_formats::pic::decode_pic(Resource(picture)); !read)
        return refuse("pic/picture", read.error().text());
    return write_seed(root, "pic", "large-picture", picture);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kerv_large_seeds <output folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    bool ok = true;
    for (auto seed : {lib_seed, esa_seed, dcl_seed, pcm_seed, pic_seed})
        ok = seed(root) && ok;
    return ok ? 0 : 1;
}
