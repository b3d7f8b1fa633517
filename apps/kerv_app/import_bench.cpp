// The media import of a synthetic source of realistic size through the imported-asset check
// that kerv-app uses: the two archives hold, beside the resources the check asks for, a few
// thousand pictures of 8 KiB each (tens of megabytes, the second archive's imploded), all of
// which the check decodes twice (in memory and as read back). Reports the rate in bytes of
// retail archives read, the pack's size and the import's own peak resident memory.

#include "kerv_app/asset_fixture.hpp"
#include "kerv_app/assets.hpp"
#include "kerv_app/import_worker.hpp"
#include "kerv_test_support/resource_usage.hpp"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Source {
    fs::path root = fs::temp_directory_path() / "kerv-app-import-bench";
    kerv_app::testing::SyntheticMedia media = kerv_app::testing::synthetic_media(2500, 8192, true);
    std::uint64_t archive_bytes = 0;

    Source() {
        fs::remove_all(root);
        kerv_app::testing::write_installed_folder(media, root / "game");
        for (const char* archive : {"VH_1.LIB", "VH_2.LIB"})
            archive_bytes += fs::file_size(root / "game" / archive);
        media.vh1.clear();
        media.vh2.clear();
    }
    ~Source() { fs::remove_all(root); }
};

void BM_MediaImportWithAssetCheck(benchmark::State& state) {
    static Source source;
    const std::array builds{source.media.build()};
    auto options = kerv_app::import_worker::own_import_options();
    options.builds = builds;
    const kerv_import::media_source::MediaSource media{
        source.root / "game", std::nullopt, kerv_import::media_source::SourceKind::Installed};
    std::uint64_t import_peak = 0;
    std::uint64_t pack_bytes = 0;
    bool peak_known = true;
    for (auto _ : state) {
        const fs::path data = source.root / "data";
        bool imported = false;
        std::string error;
        const auto growth = kerv_test_support::resident_growth_during([&] {
            auto result = kerv_import::import::run_media_import(
                media, data, nullptr, kerv_app::assets::required_retail_assets, options);
            imported = result.has_value();
            if (!result)
                error = result.error();
            benchmark::DoNotOptimize(result);
        });
        state.PauseTiming();
        if (!imported)
            state.SkipWithError(error.c_str());
        peak_known = peak_known && growth.has_value();
        import_peak = std::max(import_peak, growth.value_or(0));
        for (const auto& entry : fs::directory_iterator(data))
            if (kerv_import::pack::parse_pack_file_name(entry.path().filename().string()))
                pack_bytes = entry.file_size();
        fs::remove_all(data);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.archive_bytes));
    state.counters["archive_MB"] = static_cast<double>(source.archive_bytes) / 1e6;
    state.counters["pack_MB"] = static_cast<double>(pack_bytes) / 1e6;
    if (peak_known)
        state.counters["import_peak_MB"] = static_cast<double>(import_peak) / 1e6;
}
BENCHMARK(BM_MediaImportWithAssetCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
