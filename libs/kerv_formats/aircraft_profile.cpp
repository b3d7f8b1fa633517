#include "kerv_formats/aircraft_profile.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kerv_formats::aircraft_profile {

namespace {

using resource::invalid_data;

struct ProfileRow {
    AircraftId id;
    std::string_view hud;
    std::string_view cockpit_picture;
    // Prefix of the identity's own sounds and pictures, and the name of its shape.
    std::string_view code;
    // The record has a companion ".PTS" record.
    bool companion;
};

// clang-format off
constexpr std::array<ProfileRow, aircraft::kAircraftIdCount> kProfiles{{
    {AircraftId::F18, "F18.HUD", "~F18H.PIC", "F18", true},
    {AircraftId::Rafale, "RAFALE.HUD", "~RAFH.PIC", "RAF", true},
    {AircraftId::F14, "F14.HUD", "~F14H.PIC", "F14", true},
    {AircraftId::A4E, "F4.HUD", "~F4H.PIC", "A4", true},
    {AircraftId::X31, "F31.HUD", "~F31H.PIC", "F31", true},
    {AircraftId::Mig29, "SU33CC.HUD", "~SU33H.PIC", "MIG29", false},
    {AircraftId::Su27, "AV8.HUD", "~AV8H.PIC", "SU27", false},
    {AircraftId::Mig21, "MIG21.HUD", "~M21H.PIC", "MIG21", true},
    {AircraftId::Su25, "SU33CC.HUD", "~SU33H.PIC", "SU25", false},
    {AircraftId::Mig23, "SU33CC.HUD", "~SU33H.PIC", "MIG23", false},
    {AircraftId::Su35, "SU35.HUD", "~SU35H.PIC", "SU35", true},
    {AircraftId::F22, "F22.HUD", "~F22H.PIC", "F22", true},
    {AircraftId::F22n, "F22N.HUD", "~F22H.PIC", "F22N", true},
    {AircraftId::Faxx, "F22N.HUD", "~F22H.PIC", "F22N", true},
    {AircraftId::C130, "AC130.HUD", "~AC130H.PIC", "C130", false},
    {AircraftId::Ac130, "AC130.HUD", "~AC130H.PIC", "AC130", true},
    {AircraftId::E3, "AC130.HUD", "~AC130H.PIC", "AWACS", false},
    {AircraftId::Il76, "AC130.HUD", "~AC130H.PIC", "IL76", false},
    {AircraftId::E2, "AC130.HUD", "~AC130H.PIC", "E2C", false},
    {AircraftId::Av8, "AV8.HUD", "~AV8H.PIC", "AV8", true},
    {AircraftId::Yak141, "YAK141.HUD", "~Y141H.PIC", "Y141", true},
    {AircraftId::V22, "AC130.HUD", "~AC130H.PIC", "V22", false},
    {AircraftId::Ah64, "AC130.HUD", "~AC130H.PIC", "APA", false},
    {AircraftId::Mi24, "SU33.HUD", "~SU33H.PIC", "HIND", false},
    {AircraftId::Ch47, "AC130.HUD", "~AC130H.PIC", "CH47", false},
    {AircraftId::Mig17, "MIG17.HUD", "~M17H.PIC", "M17", true},
    {AircraftId::F4B, "F4.HUD", "~F4H.PIC", "F4J", true},
    {AircraftId::F4J, "F4.HUD", "~F4H.PIC", "F4J", true},
    {AircraftId::F4E, "F4.HUD", "~F4H.PIC", "F4E", false},
    {AircraftId::F4G, "F4.HUD", "~F4H.PIC", "F4", false},
    {AircraftId::A7, "A7.HUD", "~A7H.PIC", "A7", true},
    {AircraftId::F15, "AV8.HUD", "~AV8H.PIC", "F15", false},
    {AircraftId::F16C, "F16C.HUD", "~F16H.PIC", "F16", true},
    {AircraftId::F104, "F104_C.HUD", "~F104H.PIC", "F104", true},
    {AircraftId::A10, "F104_C.HUD", "~F104H.PIC", "A10", false},
    {AircraftId::B747, "AC130.HUD", "~AC130H.PIC", "B747", false},
    {AircraftId::A310, "AC130.HUD", "~AC130H.PIC", "A310", false},
}};
// clang-format on

constexpr bool profiles_in_value_order() {
    for (std::size_t i = 0; i < kProfiles.size(); ++i) {
        if (static_cast<std::size_t>(kProfiles[i].id) != i)
            return false;
    }
    return true;
}
static_assert(profiles_in_value_order());

const ProfileRow& profile_of(AircraftId id) {
    return kProfiles.at(static_cast<std::size_t>(id));
}

constexpr std::array<std::string_view, 69> kCombatEffects{
    "&BOMB.11K",    "CRATER.SH",    "SMOKE.SH",     "FIRE.SH",      "EXP.SH",       "DEBRIS.SH",
    "CHAFF.SH",     "FLARE.SH",     "SPD.SH",       "MPD.SH",       "LPD.SH",       "&EXPL3.5K",
    "&EXPL7.5K",    "&EXPL9.5K",    "&EXPL10.5K",   "&EXPL12.5K",   "&SPLASH3.11K", "&MEDEXP1.5K",
    "&MEDEXP2.5K",  "&AIREXP1.11K", "&AIREXP2.11K", "&AIREXP3.11K", "&AIREXP4.11K", "&AIREXP5.11K",
    "&BIGEXP1.5K",  "&BIGEXP2.5K",  "&WTREXP1.5K",  "&WTREXP2.5K",  "&BULLTS1.5K",  "&BULLTS2.8K",
    "&BULLTS3.5K",  "&BULLTS4.5K",  "&EMPEXP.11K",  "AIRSML.PIC",   "AIRMED.PIC",   "AIRMED2.PIC",
    "AIRMED3.PIC",  "AIRLRG.PIC",   "GRNDSML.PIC",  "GRNDMED.PIC",  "GRNDMED3.PIC", "GRNDLRG.PIC",
    "GRNDLRG2.PIC", "WATSML.PIC",   "WATLRG.PIC",   "FLAKA.PIC",    "FLAKB.PIC",    "FLAKC.PIC",
    "EMPEX.PIC",    "AIRLRGAG.PIC", "AIRLRGC.PIC",  "AIRLRGD.PIC",  "AIRSMLA.PIC",  "AIRSMLB2.PIC",
    "GRDLRGA.PIC",  "DIRTEXP.PIC",  "CRATERS.PIC",  "FIREA.PIC",    "&FIRE.5K",     "&CHAFF.5K",
    "&FLARE.5K",    "&IRTRY.5K",    "&IRLOCK.5K",   "&IR1.11K",     "&AIRPASS.11K", "&MPASS.5K",
    "&SNCBOOM.11K", "&RDRTRY.5K",   "&RDRLOCK.5K",
};

// The weapon a host keeps on one station of an aircraft, which the import must therefore carry.
struct StationSeed {
    AircraftId id;
    int hardpoint;
    std::string_view weapon;
};

constexpr std::array<StationSeed, 2> kStationSeeds{{
    {AircraftId::Mig23, 5, "AIM9M.JT"},
    {AircraftId::Mig17, 3, "MK82.JT"},
}};

constexpr std::size_t kMinCandidateLength = 3;
constexpr std::size_t kMaxCandidateLength = 32;

bool ends_with_any(std::string_view name, std::initializer_list<std::string_view> suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [name](std::string_view suffix) { return name.ends_with(suffix); });
}

bool is_read_resource(std::string_view name) {
    return ends_with_any(name, {".PT", ".PTS", ".JT", ".SEE", ".ECM", ".GAS", ".SH", ".HUD"});
}

bool is_combat_record(std::string_view name) {
    return ends_with_any(name, {".JT", ".SEE", ".ECM", ".GAS"});
}

bool is_brf_reference(std::string_view name) {
    return ends_with_any(name, {".JT", ".SH", ".SEE", ".ECM", ".GAS", ".11K", ".5K", ".PIC"});
}

bool is_module_or_art(std::string_view name) {
    return ends_with_any(name, {".SH", ".PIC", ".11K", ".5K"});
}

bool is_combat_effect(std::string_view name) {
    return std::find(kCombatEffects.begin(), kCombatEffects.end(), name) != kCombatEffects.end();
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = text.find(from, pos);
        if (found == std::string_view::npos)
            break;
        out.append(text.substr(pos, found - pos));
        out.append(to);
        pos = found + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The identity's own sounds, pictures and fonts beyond the required names.
bool is_identity_extra(std::string_view name, const ProfileRow& row, std::string_view art_code) {
    if (name.starts_with("&GEAR") || name.starts_with("&FLAP") || name.starts_with("&STALL"))
        return true;
    if (name == "&SQUEAL.5K" || name == "&WIND.11K" || name == "&HOOK.5K")
        return true;
    if (name.starts_with('~') && name.substr(1).starts_with(art_code))
        return true;
    if (name.starts_with(row.code) && name.substr(row.code.size()).starts_with('_'))
        return true;
    if (name.starts_with('_') && name.substr(1).starts_with(row.code))
        return true;
    return (name.starts_with("WIN") || name.starts_with("HUD")) && name.size() > 3 &&
           name.ends_with(".FNT");
}

// Every run of name characters of 3 to 32 bytes, upper-cased, once each, in ascending order.
std::set<std::string> literal_candidates(Resource bytes) {
    std::vector<std::string> runs =
        resource::resource_name_runs(bytes, kMinCandidateLength, kMaxCandidateLength);
    return std::set<std::string>(std::make_move_iterator(runs.begin()),
                                 std::make_move_iterator(runs.end()));
}

std::unexpected<FormatError> chain_error(std::string_view from, std::string_view step,
                                         std::string_view missing) {
    std::string message(from);
    message += " -> ";
    message += step;
    message += " -> missing dependency ";
    message += missing;
    return std::unexpected(
        resource::make_format_error_owned(ErrorKind::InvalidData, std::move(message)));
}

std::unexpected<FormatError> missing_error(std::string_view prefix, std::string_view name) {
    std::string message(prefix);
    message += name;
    return std::unexpected(
        resource::make_format_error_owned(ErrorKind::InvalidData, std::move(message)));
}

class ProfileLoader {
public:
    explicit ProfileLoader(std::span<const lib::LibArchive> archives) : archives_(archives) {
        for (const lib::LibArchive& archive : archives)
            for (const auto& entry : archive.entries())
                available_.insert(entry.first);
    }

    FormatResult<AircraftProfile> load(std::span<const AircraftId> identities,
                                       bool all_combat_records) {
        for (const AircraftId id : identities)
            KERV_TRY_VOID(add_identity(id));
        KERV_TRY_VOID(add_combat_records(!identities.empty(), all_combat_records));
        for (const AircraftId id : identities)
            KERV_TRY_VOID(add_station_seed(id));
        for (const std::string& name : profile_.dependencies) {
            const std::string_view root =
                is_combat_effect(name) ? kCombatEffectsRoot : kSelectedProfileRoot;
            add_edge(root, name, EdgeReason::ProfileRoot, true);
        }
        KERV_TRY_VOID(walk());
        return std::move(profile_);
    }

private:
    bool available(std::string_view name) const { return available_.contains(name); }

    // Past either bound the load is bound to fail once the current resource has been scanned;
    // what the scan still finds is no longer kept, so a hostile resource cannot grow the sets.
    bool over_bound() const {
        return profile_.dependencies.size() > kMaxDependencyNames ||
               profile_.edges.size() > kMaxDependencyEdges;
    }

    void add_edge(std::string_view from, std::string_view to, EdgeReason reason, bool resolved) {
        if (over_bound())
            return;
        profile_.edges.insert(DependencyEdge{std::string(from), std::string(to), reason, resolved});
    }

    // Adds a name to the result; a new name is queued for reading.
    void add_dependency(std::string_view name) {
        if (over_bound())
            return;
        if (profile_.dependencies.insert(std::string(name)).second)
            stack_.emplace_back(name);
    }

    FormatResult<void> require_for_identity(std::string_view name) {
        if (!available(name))
            return missing_error("aircraft import missing ", name);
        profile_.dependencies.insert(std::string(name));
        return {};
    }

    FormatResult<void> add_identity(AircraftId id) {
        const ProfileRow& row = profile_of(id);
        const std::string_view pt = aircraft::aircraft_pt_resource(id);
        const std::string_view art_code = aircraft::cockpit_art_code(id);
        const std::array<std::string, 9> required{
            std::string(pt),
            std::string(row.hud),
            std::string(row.code) + ".SH",
            "PALETTE.PAL",
            std::string(row.cockpit_picture),
            aircraft::cockpit_picture_name(id),
            "WIN11.FNT",
            "HUD11.FNT",
            "FMENUD.MNU",
        };
        for (const std::string& name : required)
            KERV_TRY_VOID(require_for_identity(name));
        if (row.companion)
            KERV_TRY_VOID(require_for_identity(replace_all(pt, ".PT", ".PTS")));
        for (const std::string& name : available_) {
            if (is_identity_extra(name, row, art_code))
                profile_.dependencies.insert(name);
        }
        return {};
    }

    FormatResult<void> add_combat_records(bool any_identity, bool all_combat_records) {
        if (all_combat_records) {
            if (!available("PALETTE.PAL"))
                return invalid_data("combat profile missing PALETTE.PAL");
            for (const std::string& name : available_) {
                if (is_combat_record(name))
                    profile_.dependencies.insert(name);
            }
            profile_.dependencies.insert("PALETTE.PAL");
        }
        if (!all_combat_records && !any_identity)
            return {};
        for (const std::string_view name : kCombatEffects) {
            if (!available(name))
                return missing_error("VH combat profile missing ", name);
            profile_.dependencies.insert(std::string(name));
        }
        return {};
    }

    FormatResult<void> add_station_seed(AircraftId id) {
        for (const StationSeed& seed : kStationSeeds) {
            if (seed.id != id)
                continue;
            const std::string_view pt = aircraft::aircraft_pt_resource(id);
            if (!available(seed.weapon))
                return chain_error(
                    pt, "host retained selection at hardpoint " + std::to_string(seed.hardpoint),
                    seed.weapon);
            profile_.dependencies.insert(std::string(seed.weapon));
            add_edge(pt, seed.weapon, EdgeReason::HostRetainedStationSeed, true);
        }
        return {};
    }

    // The archive that serves a name: the last one holding it.
    const lib::LibArchive* archive_for(std::string_view name) const {
        for (auto it = archives_.rbegin(); it != archives_.rend(); ++it) {
            if (lib::find_lib_entry(*it, name) != nullptr)
                return &*it;
        }
        return nullptr;
    }

    FormatResult<void> walk() {
        stack_.assign(profile_.dependencies.begin(), profile_.dependencies.end());
        while (!stack_.empty()) {
            const std::string name = std::move(stack_.back());
            stack_.pop_back();
            if (!is_read_resource(name))
                continue;
            const lib::LibArchive* archive = archive_for(name);
            if (archive == nullptr)
                return missing_error("missing dependency ", name);
            KERV_TRY(const std::vector<std::uint8_t> bytes,
                     lib::read_lib_resource(*archive, name, lib::kDefaultByteLimit));
            KERV_TRY_VOID(scan(name, bytes));
            if (over_bound())
                return invalid_data("aircraft dependency limit exceeded");
        }
        return {};
    }

    FormatResult<void> scan(const std::string& name, Resource bytes) {
        if (name.ends_with(".GAS")) {
            const std::string thumbnail =
                "$" + name.substr(0, name.size() - std::string_view(".GAS").size()) + ".PIC";
            const bool found = available(thumbnail);
            add_edge(name, thumbnail, EdgeReason::GeneratedTankThumbnail, found);
            if (found)
                add_dependency(thumbnail);
        }

        const std::set<std::string> candidates = literal_candidates(bytes);

        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (text.starts_with(brf::kBrfSignature))
            KERV_TRY_VOID(scan_record(name, bytes));

        for (const std::string& candidate : candidates) {
            if (is_module_or_art(candidate) && !available(candidate)) {
                if (!name.ends_with(".PTS"))
                    return chain_error(name, "literal resource", candidate);
                add_edge(name, candidate, EdgeReason::UnresolvedModuleCandidate, false);
                continue;
            }
            const std::string picture = candidate + ".PIC";
            bool either = false;
            for (const std::string& form : {candidate, picture}) {
                if (!available(form))
                    continue;
                either = true;
                add_edge(name, form, EdgeReason::LiteralCandidate, true);
                add_dependency(form);
            }
            if (!either && candidate.starts_with('~') && candidate.find('.') == std::string::npos)
                add_edge(name, candidate, EdgeReason::UnresolvedArtCandidate, false);
        }
        return {};
    }

    // The statements of a record: native symbols are noted, named resources must exist.
    FormatResult<void> scan_record(const std::string& name, Resource bytes) {
        KERV_TRY(const brf::BrfDocument document, brf::parse_brf(bytes));
        for (const auto& [label, statements] : document.blocks) {
            for (const brf::BrfStatement& statement : statements) {
                if (statement.keyword == "symbol") {
                    add_edge(name, statement.operand, EdgeReason::NativeSymbolUnimplemented, false);
                } else if (statement.keyword == "string") {
                    const std::string target = kerv_codec::text::ascii_upper(statement.operand);
                    if (!is_brf_reference(target))
                        continue;
                    if (!available(target))
                        return chain_error(name, "BRF string", target);
                    add_edge(name, target, EdgeReason::BrfString, true);
                }
            }
        }
        return {};
    }

    std::span<const lib::LibArchive> archives_;
    std::set<std::string, std::less<>> available_;
    AircraftProfile profile_;
    std::vector<std::string> stack_;
};

} // namespace

std::string_view edge_reason_name(EdgeReason reason) {
    switch (reason) {
    case EdgeReason::ProfileRoot:
        return "profile-root";
    case EdgeReason::HostRetainedStationSeed:
        return "host-retained-station-seed";
    case EdgeReason::GeneratedTankThumbnail:
        return "generated-tank-thumbnail";
    case EdgeReason::BrfString:
        return "brf-string";
    case EdgeReason::NativeSymbolUnimplemented:
        return "native-symbol-unimplemented";
    case EdgeReason::LiteralCandidate:
        return "literal-candidate";
    case EdgeReason::UnresolvedModuleCandidate:
        return "unresolved-module-candidate";
    case EdgeReason::UnresolvedArtCandidate:
        return "unresolved-art-candidate";
    }
    return "unknown";
}

std::span<const std::string_view> combat_effect_names() {
    return kCombatEffects;
}

FormatResult<AircraftProfile> load_aircraft_profile(std::span<const lib::LibArchive> archives,
                                                    std::span<const AircraftId> identities,
                                                    bool all_combat_records) {
    ProfileLoader loader(archives);
    return loader.load(identities, all_combat_records);
}

FormatResult<std::set<std::string>>
aircraft_import_dependencies(std::span<const lib::LibArchive> archives,
                             std::span<const AircraftId> identities, bool all_combat_records) {
    KERV_TRY(AircraftProfile profile,
             load_aircraft_profile(archives, identities, all_combat_records));
    return std::move(profile.dependencies);
}

} // namespace kerv_formats::aircraft_profile
