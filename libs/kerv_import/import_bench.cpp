// The media import on a synthetic source of realistic size: two archives of a few thousand
// resources, tens of megabytes, a quarter of them imploded, as an installed folder (argument 0)
// and as a disc whose installer container holds the archives (argument 1). Reports the rate in
// bytes of retail archives read, the size of the pack written and the peak resident memory of
// the import itself (the high-water mark is reset before each import where the system allows
// it) beside the process's.

#include "kerv_import/import.hpp"

#include "kerv_formats/aircraft_profile.hpp"

#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/resource_usage.hpp"
#include "kerv_test_support/sky_tables.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using kerv_formats::ui::fingerprint::ReviewedBuild;

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Resource bytes that compress somewhat, like retail pictures and sounds.
std::vector<std::uint8_t> resource_bytes(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint8_t value = 0;
    for (auto& b : bytes) {
        if (random() % 4 == 0)
            value = static_cast<std::uint8_t>(random());
        b = value;
    }
    return bytes;
}

struct Source {
    fs::path root = fs::temp_directory_path() / "kerv-import-bench";
    std::vector<std::uint8_t> executable =
        kerv_test_support::SkyTablesBuilder(kerv_formats::ui::fingerprint::kBuild102F).build();
    std::string digest = kerv_formats::ui::fingerprint::sha256_digest(executable);
    std::array<ReviewedBuild, 1> builds{};
    std::uint64_t archive_bytes = 0;
    std::vector<kerv_test_support::EsaFixtureEntry> disc_entries;

    Source() {
        builds[0] = kerv_formats::ui::fingerprint::kBuild102F;
        builds[0].sha256 = digest;
        fs::remove_all(root);
        fs::create_directories(root / "game");
        fs::create_directories(root / "disc");
        write_file(root / "game" / "VH.EXE", executable);
        std::mt19937 random(11);
        for (const char* archive : {"VH_1.LIB", "VH_2.LIB"}) {
            std::vector<kerv_test_support::LibFixtureEntry> entries;
            for (int i = 0; i < 3000; ++i) {
                // "$" pictures are selected for import; sizes 2 to 14 KiB.
                const std::string name = std::string(archive[3] == '1' ? "$A" : "$B") +
                                         std::to_string(100000 + i) + ".PIC";
                entries.push_back({name, resource_bytes(random, 2048 + random() % 12288),
                                   i % 4 == 0 ? kerv_test_support::Packing::Dcl
                                              : kerv_test_support::Packing::Stored});
            }
            if (archive[3] == '2') {
                entries.push_back({"PALETTE.PAL", std::vector<std::uint8_t>(768, 7)});
                for (const std::string_view name : kerv_formats::aircraft_profile::combat_effect_names())
                    entries.push_back({std::string(name), resource_bytes(random, 4096)});
            }
            const auto bytes = kerv_test_support::build_lib_archive(entries);
            archive_bytes += bytes.size();
            write_file(root / "game" / archive, bytes);
            disc_entries.push_back({archive, bytes});
        }
        disc_entries.push_back({"VH.EXE", executable});
        write_file(root / "disc" / "SETUP.ESA", kerv_test_support::build_esa_container(disc_entries));
        disc_entries.clear();
        disc_entries.shrink_to_fit();
    }
    ~Source() { fs::remove_all(root); }
};

void BM_MediaImport(benchmark::State& state) {
    static Source source;
    const bool disc = state.range(0) == 1;
    const kerv_import::media_source::MediaSource media =
        disc ? kerv_import::media_source::MediaSource{source.root / "disc", source.root / "disc" / "SETUP.ESA",
                                                      kerv_import::media_source::SourceKind::Disc}
             : kerv_import::media_source::MediaSource{source.root / "game", std::nullopt,
                                                      kerv_import::media_source::SourceKind::Installed};
    const kerv_import::import::ImportOptions options{{"0.2.1", "bench"}, source.builds, {}};
    std::uint64_t import_peak = 0;
    std::uint64_t pack_bytes = 0;
    bool peak_known = true;
    for (auto _ : state) {
        const fs::path data = source.root / "data";
        std::optional<std::expected<kerv_import::import::ImportedMedia<std::size_t>, std::string>> imported;
        const auto growth = kerv_test_support::resident_growth_during([&] {
            imported = kerv_import::import::run_media_import(
                media, data, nullptr,
                [](const kerv_import::pack::AssetMap& map) -> std::expected<std::size_t, std::string> {
                    return map.size();
                },
                options);
        });
        state.PauseTiming();
        if (!*imported)
            state.SkipWithError(imported->error().c_str());
        peak_known = peak_known && growth.has_value();
        import_peak = std::max(import_peak, growth.value_or(0));
        for (const auto& entry : fs::directory_iterator(data))
            if (kerv_import::pack::parse_pack_file_name(entry.path().filename().string()))
                pack_bytes = entry.file_size();
        imported.reset();
        fs::remove_all(data);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.archive_bytes));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["archive_MB"] = static_cast<double>(source.archive_bytes) / 1e6;
    state.counters["pack_MB"] = static_cast<double>(pack_bytes) / 1e6;
    // The growth of resident memory during one import over what was resident before it.
    if (peak_known)
        state.counters["import_peak_MB"] = static_cast<double>(import_peak) / 1e6;
    state.counters["process_peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MediaImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
