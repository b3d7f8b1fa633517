#include "kerv_import/import.hpp"

#include "kerv_formats/aircraft_profile.hpp"
#include "kerv_formats/airport_scene.hpp"
#include "kerv_formats/music.hpp"
#include "kerv_formats/radio.hpp"
#include "kerv_formats/surface_set.hpp"
#include "kerv_formats/theater.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/weapon_corrections.hpp"
#include "kerv_formats/weather/clouds.hpp"
#include "kerv_formats/weather/flare.hpp"
#include "kerv_import/import_log.hpp"
#include "kerv_import/multiplayer_assets.hpp"
#include "kerv_import/retail_selection.hpp"
#include "kerv_import/settings.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

namespace kerv_import::import {

namespace fs = std::filesystem;
using kerv_formats::lib::LibArchive;
using media_source::MediaSource;
using media_source::SourceKind;

namespace {

constexpr std::array<std::string_view, 42> kVh1Menu{
    "QUIKMIS3.PIC", "ORD_AIR3.PIC", "ROCKER00.PIC", "ROCKER01.PIC", "ROCKER02.PIC", "ROCKER03.PIC",
    "ROCKER04.PIC", "DIAL00.PIC",   "DIAL04.PIC",   "DIAL11.PIC",   "DIAL13.PIC",   "LIGHTON.PIC",
    "LIGHTOFF.PIC", "PANELFNT.PIC", "CHOOSEV.PIC",  "CHOOSEAC.PIC", "CHOOSE3.PIC",  "CHOOSEU.PIC",
    "CHOOSEM.PIC",  "ACTDFLT.PIC",  "ACTDFT0L.PIC", "ACTDFT0M.PIC", "ACTDFT0R.PIC", "ACTION0L.PIC",
    "ACTION0M.PIC", "ACTION0R.PIC", "ACTIOD0L.PIC", "ACTIOD0M.PIC", "ACTIOD0R.PIC", "FONTACT.PIC",
    "FONTACD.PIC",  "MENUFONT.PIC", "BODYFONT.PIC", "ARMFONT.PIC",  "SMLFONT.PIC",  "SNDPREF.PIC",
    "SLIDERV.PIC",  "TOGGLE00.PIC", "TOGGLE01.PIC", "TOGGLE02.PIC", "TOGGLE03.PIC", "TOGGLE04.PIC"};
constexpr std::array<std::string_view, 9> kVh1Debrief{
    "DEBSCR.PIC",   "DEBSC3.PIC",   "DEBSCU.PIC",   "DEBSCV.PIC",  "PANLFNT2.PIC",
    "PANELFNT.PIC", "BODYFONT.PIC", "BOLDFONT.PIC", "HEADFONT.PIC"};
constexpr std::array<std::string_view, 10> kVh2Menu{
    "CHOOSEAC.DLG", "MAINMENU.MNU", "FMENUD.MNU",  "&CLICK.11K",  "&BUTTON.11K",
    "&TOGGLE1.5K",  "&SWITCH.11K",  "&RWRLOCK.5K", "&RWRDTCT.5K", "&RWRIR.5K"};
constexpr std::array<std::string_view, 4> kVh2Debrief{"BRIEFSCR.DLG", "QUICK.MT", "&ROCKUP.11K",
                                                      "&ROCKDN.11K"};
// The multiplayer lists: the 35 pictures of VH_1.LIB, then the 26 dialogs and menus of VH_2.LIB.
std::span<const std::string_view> vh1_multiplayer() {
    return kerv_app::hud::multiplayer_asset_names().first(35);
}
std::span<const std::string_view> vh2_multiplayer() {
    return kerv_app::hud::multiplayer_asset_names().subspan(35);
}

constexpr std::array<std::string_view, 4> kSliders{"MCICONS.PIC", "SLIDETOP.PIC", "SLIDEMID.PIC",
                                                   "SLIDEBOT.PIC"};
constexpr std::array<std::string_view, 17> kEjection{
    "EJECT.NT",   "EJECT.SH",  "EJECT_S.SH", "_EJECTA.PIC", "_EJECTB.PIC",  "_EJECTC.PIC",
    "_EJECTD.PIC", "KBAIL.SEQ", "&EJECT.5K",  "&EJECT.11K",  "&CHUTE.5K",    "#EJECT.5K",
    "^EJECT.5K",  "^EJECTNG.5K", "^EJECTX3.5K", "^PUNCH.5K", "^OUTFUEL.5K"};

constexpr std::uint64_t kChatLimit = 16'384;
constexpr std::uint64_t kProgressStep = 64;

bool listed(std::span<const std::string_view> list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string display(const fs::path& path) { return platform::path_to_utf8(path); }

// The run's state: the map being built, the report and the notes.
class Run {
public:
    Run(const MediaSource& source, const fs::path& data_dir, const ProgressCallback& progress,
        const LoadCheck& check, const ImportOptions& options)
        : source_(source), data_dir_(data_dir), progress_(progress), check_(check),
          options_(options) {}

    std::expected<ImportOutcome, std::string> run();

private:
    using Step = std::expected<void, std::string>;

    void report(std::string line) {
        report_ += line;
        report_ += '\n';
    }
    void note(std::string text) { notes_.push_back(std::move(text)); }
    void stage(std::string_view text) {
        if (progress_)
            progress_(ImportProgress{ImportProgress::Kind::Stage, std::string(text), 0, 0});
    }
    void resources_event(std::string_view archive, std::uint64_t done, std::uint64_t total) {
        if (progress_)
            progress_(ImportProgress{ImportProgress::Kind::Resources, std::string(archive), done, total});
    }
    void insert(std::string_view name, std::vector<std::uint8_t> bytes) {
        map_.insert_or_assign(std::string(name), std::move(bytes));
    }

    Step identify();
    Step aircraft_and_theaters();
    Step ground_targets();
    Step required_archive(std::string_view name, bool vh1);
    void radio();
    Step music_archives();
    void chat();
    Step music_check();
    // Copies the selected resources of an archive into the map.
    Step copy_resources(const LibArchive& archive, std::string_view archive_name,
                        const std::vector<std::string>& selected, std::string_view conflict_word);
    std::expected<ImportOutcome, std::string> write();

    const MediaSource& source_;
    const fs::path& data_dir_;
    const ProgressCallback& progress_;
    const LoadCheck& check_;
    const ImportOptions& options_;

    AssetMap map_;
    std::string report_;
    std::vector<std::string> notes_;
    std::vector<std::uint8_t> executable_;
    const kerv_formats::ui::fingerprint::ReviewedBuild* build_ = nullptr;
    std::set<std::string> wanted_; // aircraft, theater and ground-target names
};

Run::Step Run::identify() {
    stage("Identifying the game build");
    auto executable = media_source::read_retail_executable(source_);
    if (!executable)
        return std::unexpected(std::move(executable).error());
    executable_ = std::move(*executable);
    auto build = kerv_formats::ui::fingerprint::fingerprint_executable(executable_, options_.builds);
    if (!build)
        return std::unexpected(build.error().message);
    build_ = *build;

    auto creator = kerv_formats::ui::creator::read_creator_tables(*build_, executable_);
    if (!creator)
        return std::unexpected(creator.error().message);
    auto clouds = kerv_formats::weather::clouds::read_cloud_layout(*build_, executable_);
    if (!clouds)
        return std::unexpected(clouds.error().message);
    auto cloud_cache = kerv_formats::weather::clouds::write_cloud_cache(*clouds);
    if (!cloud_cache)
        return std::unexpected(cloud_cache.error().message);
    insert("KERV_CLOUDS_V1", std::move(*cloud_cache));
    auto flare = kerv_formats::weather::flare::read_flare_table(*build_, executable_);
    if (!flare)
        return std::unexpected(flare.error().message);
    auto flare_cache = kerv_formats::weather::flare::write_flare_cache(*flare);
    if (!flare_cache)
        return std::unexpected(flare_cache.error().message);
    insert("KERV_FLARE_V1", std::move(*flare_cache));
    auto creator_cache = kerv_formats::ui::creator::write_creator_cache(*creator);
    if (!creator_cache)
        return std::unexpected(creator_cache.error().message);
    insert("KERV_CREATOR_V1", std::move(*creator_cache));

    const std::string label(build_->name);
    report("VH.EXE: " + label + " SHA-256 " + kerv_formats::ui::fingerprint::sha256_digest(executable_) +
           "; inert creator lists and cloud layout");
    note("Build read: VH.EXE " + label);
    const auto retail_build = source_marker::parse_retail_build(label);
    if (!retail_build)
        return std::unexpected("VH.EXE build " + label + " has no source entry");
    insert(source_marker::kSourceMarkerName,
           bytes_of(source_marker::format_source_marker(
               source_marker::source_marker_for_build(*retail_build, options_.importer))));
    return {};
}

Run::Step Run::aircraft_and_theaters() {
    stage("Finding aircraft and theaters");
    std::vector<LibArchive> archives;
    for (const std::string_view name : {"VH_1.LIB", "VH_2.LIB"}) {
        auto archive = media_source::open_required_archive(source_, name);
        if (!archive)
            return std::unexpected(std::move(archive).error());
        archives.push_back(std::move(*archive));
    }
    auto aircraft = kerv_formats::aircraft_profile::aircraft_import_dependencies(
        archives, options_.aircraft, true);
    if (!aircraft)
        return std::unexpected(aircraft.error().message);
    wanted_ = std::move(*aircraft);
    std::vector<std::string> theaters;
    for (const auto& archive : archives)
        for (const auto& [name, entry] : archive.entries())
            if (name.ends_with(".MM") && kerv_formats::theater::theater_code_of(name))
                theaters.push_back(name);
    insert("KERV_TERRAIN_V2", {2});
    auto scenes = kerv_formats::airport_scene::read_scene_definitions(archives, theaters);
    if (!scenes)
        return std::unexpected(scenes.error().message);
    wanted_.insert(scenes->begin(), scenes->end());

    stage("Finding ground targets");
    const kerv_formats::surface_set::LibArchiveSource records(archives);
    auto surface = kerv_formats::surface_set::select_surface_units(records);
    if (!surface)
        return std::unexpected(surface.error().message);
    using kerv_formats::surface_set::SurfaceRecordKind;
    const auto count = [&](SurfaceRecordKind kind) {
        return std::to_string(kerv_formats::surface_set::surface_record_count(*surface, kind));
    };
    report("Surface data: " + std::to_string(surface->templates.size()) + " templates, " +
           count(SurfaceRecordKind::Nt) + " units, " + count(SurfaceRecordKind::Ot) +
           " objects, " + count(SurfaceRecordKind::Pt) + " aircraft, " +
           std::to_string(surface->resources.size()) + " resources");
    auto missing = surface->missing;
    std::stable_sort(missing.begin(), missing.end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& entry : missing)
        report("Surface data unavailable: " + entry.name + " (needed by " + entry.needed_by + ")");
    for (const auto& [name, error] : surface->unreadable)
        report("Surface record unreadable: " + name + ": " + error);
    if (!surface->missing.empty() || !surface->unreadable.empty())
        note("Ground targets: " + std::to_string(surface->missing.size()) + " names missing, " +
             std::to_string(surface->unreadable.size()) + " records unreadable");
    wanted_.insert(surface->resources.begin(), surface->resources.end());
    return {};
}

Run::Step Run::copy_resources(const LibArchive& archive, std::string_view archive_name,
                              const std::vector<std::string>& selected,
                              std::string_view conflict_word) {
    const std::uint64_t total = selected.size();
    for (std::uint64_t index = 0; index < total; ++index) {
        if (index != 0 && index % kProgressStep == 0)
            resources_event(archive_name, index, total);
        const std::string& name = selected[index];
        auto bytes = kerv_formats::lib::read_lib_resource_default(archive, name);
        if (!bytes)
            return std::unexpected(bytes.error().message);
        const auto& entry = archive.entries().at(name);
        report(std::string(archive_name) + "/" + name + ": offset=" + std::to_string(entry.offset) +
               ", stored=" + std::to_string(entry.size) + ", decoded=" + std::to_string(bytes->size()));
        const auto [at, inserted] = map_.try_emplace(name);
        if (!inserted) {
            if (at->second != *bytes)
                return std::unexpected("conflicting " + std::string(conflict_word) + " " +
                                       std::string(archive_name) + "/" + name);
            continue;
        }
        at->second = std::move(*bytes);
    }
    resources_event(archive_name, total, total);
    return {};
}

Run::Step Run::required_archive(std::string_view archive_name, bool vh1) {
    auto archive = media_source::open_required_archive(source_, archive_name);
    if (!archive)
        return std::unexpected(std::move(archive).error());
    const std::string count = std::to_string(archive->entries().size());
    report(std::string(archive_name) + ": " + count + " unique entries");
    note(std::string(archive_name) + ": " + count + " entries read");
    std::vector<std::string> selected;
    for (const auto& [name, entry] : archive->entries()) {
        const bool fixed = vh1 ? listed(kVh1Menu, name) || listed(kVh1Debrief, name) ||
                                     listed(vh1_multiplayer(), name)
                               : listed(kVh2Menu, name) || listed(kVh2Debrief, name) ||
                                     listed(vh2_multiplayer(), name);
        if (fixed || listed(kSliders, name) || wanted_.contains(name) || listed(kEjection, name) ||
            retail_selection::is_ordnance_screen_resource(name) ||
            retail_selection::is_music_resource(name) ||
            kerv_formats::radio::is_speech_resource_name(name) ||
            kerv_formats::theater::is_theater_resource(name, "ALL"))
            selected.push_back(name);
    }
    resources_event(archive_name, 0, selected.size());
    return copy_resources(*archive, archive_name, selected, "resource");
}

void Run::radio() {
    auto texts = kerv_formats::radio::read_radio(*build_, executable_);
    if (!texts) {
        report("Optional radio metadata unavailable: " + texts.error().message);
        note("Radio phrases unavailable: " + texts.error().message);
        return;
    }
    report("Radio: " + std::to_string(texts->size()) + " verified phrase mappings");
    note("Radio: " + std::to_string(texts->size()) + " phrase mappings read");
    for (const auto& [name, text] : *texts)
        insert(name, bytes_of(text));
}

Run::Step Run::music_archives() {
    for (const std::string_view name : {"VH_4B.LIB", "VH_4D.LIB"}) {
        auto archive = media_source::open_optional_archive(source_, name);
        if (!archive) {
            const std::string text = "Optional recorded music unavailable: " + archive.error();
            import_log(true, text);
            report(text);
            note("Recorded music " + std::string(name) + " unreadable: " + archive.error());
            continue;
        }
        if (!*archive) {
            report("Optional recorded music unavailable: " + std::string(name) +
                   " is not in this source");
            note("Recorded music " + std::string(name) + " missing");
            continue;
        }
        std::vector<std::string> selected;
        for (const auto& [entry_name, entry] : (*archive)->entries())
            if (retail_selection::is_music_resource(entry_name))
                selected.push_back(entry_name);
        resources_event(name, 0, selected.size());
        note(std::string(name) + ": " + std::to_string(selected.size()) + " music resources read");
        if (auto copied = copy_resources(**archive, name, selected, "music resource"); !copied)
            return copied;
    }
    return {};
}

void Run::chat() {
    auto chat = media_source::read_optional_source_file(source_, "CHAT.TXT", kChatLimit);
    if (!chat) {
        const std::string text = "Optional quick chat messages unavailable: " + chat.error();
        import_log(true, text);
        report(text);
        note("Chat quick messages unreadable: " + chat.error());
        return;
    }
    if (!*chat) {
        report("Optional quick chat messages unavailable: CHAT.TXT is not in this source");
        note("Chat quick messages unavailable: CHAT.TXT is not in this source");
        return;
    }
    const auto lines = retail_selection::read_retail_text_lines(**chat);
    report("CHAT.TXT: " + std::to_string((*chat)->size()) + " bytes, " +
           std::to_string(lines.size()) + " quick messages");
    if (lines.empty())
        note("CHAT.TXT holds no quick messages");
    insert("KERV_CHAT_V1", std::move(**chat));
}

Run::Step Run::music_check() {
    std::size_t missing = 0;
    for (const std::string_view score_name : retail_selection::music_scores()) {
        const auto found = map_.find(std::string(score_name));
        if (found == map_.end()) {
            ++missing;
            report("Unavailable score " + std::string(score_name));
            continue;
        }
        auto score = kerv_formats::music::load_music_score(found->second);
        if (!score)
            return std::unexpected(score.error().message);
        for (const std::uint8_t track : score->tracks) {
            const std::string sample = kerv_formats::music::sample_file_name(*score, track);
            if (!map_.contains(sample))
                report(std::string(score_name) + ": unavailable " + sample + "; no substitution");
        }
    }
    if (missing > 0)
        note("Recorded music: " + std::to_string(missing) + " of 9 scores unavailable");
    return {};
}

std::expected<ImportOutcome, std::string> Run::write() {
    std::error_code code;
    fs::create_directories(data_dir_, code);
    if (code)
        return std::unexpected(code.message());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    if (ns < 0)
        return std::unexpected(std::string("system clock is before the Unix epoch"));
    const fs::path pack_path =
        data_dir_ / pack::pack_file_name(pack::next_pack_number(data_dir_, ns));
    if (auto written = pack::write_asset_pack(pack_path, map_); !written)
        return std::unexpected(written.error().message);
    // From here on only the pack as read back counts; the map built in memory is released
    // first, so the import never holds two copies of the pack's contents.
    AssetMap().swap(map_);
    // The pack is checked as read back before the report is written, and removed again when
    // anything fails, so a failed import leaves the data directory as it was.
    auto discard = [&](std::string error) -> std::expected<ImportOutcome, std::string> {
        std::error_code ignored;
        fs::remove(pack_path, ignored);
        return std::unexpected(std::move(error));
    };
    auto back = pack::read_asset_pack(pack_path);
    if (!back)
        return discard(back.error().message);
    if (auto failed = check_(*back, true))
        return discard(std::move(*failed));
    if (auto saved = save_settings(data_dir_ / "import-report.txt", report_); !saved)
        return discard(saved.error().message);
    pack::prune_older_packs(data_dir_, pack_path);
    if (auto remembered = media_source::write_media_source_file(data_dir_, source_); !remembered) {
        import_log(true, "Could not remember the media source: " + remembered.error().message);
        note("Media source not remembered: " + remembered.error().message);
    }
    import_log(false, "Imported menu and all theater resources to " + display(pack_path));
    return ImportOutcome{std::move(*back), std::move(notes_), pack_path};
}

std::expected<ImportOutcome, std::string> Run::run() {
    report("Kerv menu import v1");
    report("Only selected resources decompressed. No executable resources executed.");
    report(std::string("Source: ") +
           (source_.kind == SourceKind::Disc ? "Disc or mounted image" : "Installed folder") + " " +
           display(source_.path));
    for (const auto& step : {&Run::identify, &Run::aircraft_and_theaters})
        if (auto done = (this->*step)(); !done)
            return std::unexpected(std::move(done).error());
    for (const auto& [name, vh1] : {std::pair{"VH_1.LIB", true}, std::pair{"VH_2.LIB", false}})
        if (auto done = required_archive(name, vh1); !done)
            return std::unexpected(std::move(done).error());
    radio();
    if (auto done = music_archives(); !done)
        return std::unexpected(std::move(done).error());
    chat();
    if (auto done = music_check(); !done)
        return std::unexpected(std::move(done).error());
    for (const auto& marker : pack::cache_markers())
        insert(marker.name, bytes_of(marker.value));
    // The derived weapon records are added once here, so the pack reads back as written.
    kerv_formats::weapon_corrections::add_authored_weapon_resources(map_);
    if (auto failed = check_(map_, false))
        return std::unexpected(std::move(*failed));
    return write();
}

} // namespace

std::expected<ImportOutcome, std::string>
run_media_import_checked(const MediaSource& source, const fs::path& data_dir,
                         const ProgressCallback& progress, const LoadCheck& check,
                         const ImportOptions& options) {
    Run run(source, data_dir, progress, check, options);
    return run.run();
}

std::span<const kerv_formats::aircraft::AircraftId> reviewed_aircraft_ids() {
    return retail_selection::reviewed_aircraft();
}

std::span<const std::string_view> vh1_menu_resources() { return kVh1Menu; }
std::span<const std::string_view> vh1_debrief_resources() { return kVh1Debrief; }
std::span<const std::string_view> vh1_multiplayer_resources() { return vh1_multiplayer(); }
std::span<const std::string_view> vh2_menu_resources() { return kVh2Menu; }
std::span<const std::string_view> vh2_debrief_resources() { return kVh2Debrief; }
std::span<const std::string_view> vh2_multiplayer_resources() { return vh2_multiplayer(); }
std::span<const std::string_view> music_scores() { return retail_selection::music_scores(); }

} // namespace kerv_import::import
