#include "kerv_formats/radio.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>
#include <optional>

namespace kerv_formats::radio {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint16_t kMaxSections = 32;
constexpr std::uint16_t kMinOptionalHeaderBytes = 32;
constexpr std::array<std::uint8_t, 8> kDataSectionName = {'.', 'd', 'a', 't', 'a', 0, 0, 0};

// The speech keys in reading order.
constexpr std::array<std::string_view, kRadioSpeechEntries> kSpeechKeys = {
    "^NUM00",   "^NUM01",   "^NUM02",   "^NUM03",   "^NUM04",   "^NUM05",   "^NUM06",   "^NUM07",
    "^NUM08",   "^NUM09",   "^NUM10",   "^NUM11",   "^NUM12",   "^MLTRY-A", "^MLTRY-B", "^MLTRY-C",
    "^MLTRY-D", "^MLTRY-E", "^MLTRY-F", "^MLTRY-G", "^MLTRY-H", "^MLTRY-I", "^MLTRY-J", "^MLTRY-K",
    "^RED",     "^BLUE",    "^GREEN",   "^BLACK",   "^WHITE",   "^LOW",     "^HIGH",    "^HESAT",
    "^HESYOUR", "^BANDIT",  "^SHIP",    "^SAM",     "^TRIPLEA", "^TANK",    "^VEHICLE", "^STRUCTR",
    "^MISSILE", "^TARGET",  "^BANDITS", "^SHIPS",   "^SAMS",    "^TRIPLAS", "^TANKS",   "^VEHICLS",
    "^STRUCTS", "^MISSLES", "^TARGETS", "^YOUR",    "^MILE",    "^MILES",   "^PROCTO",  "^INBDTO",
    "^BEARING", "^DSCNDTO", "^MAINTN",  "^CLIMBTO", "^ANGELS",  "^CONTACT", "^PAIROF",  "^MULTPLE",
    "^PLSADVS", "^2SHFORM", "^BREAKRT", "^BREAKLF", "^BREAKHI", "^BREAKLO", "^STEADY",  "^APPRCRT",
    "^APPRCLF", "^APPRCHI", "^APPRCLO", "^APPRCST", "^TIGHTEN", "^CBTSPRD", "^FORMHI",  "^FORMLVL",
    "^FORMLOW", "^ECHFORM", "^ABRFORM", "^ASTFORM", "^LOSFORM", "^MEDFORM", "^TGTFORM", "^DISENG",
    "^CLRMY6",  "^WCHTAIL", "^ATTACK",  "^EVADE",   "^BUGOUT",  "^FOXONE",  "^FOXTWO",  "^FOXTHR",
    "^BOMBAWY", "^FIRGUN",  "^IMSHOT",  "^MISSAWY", "^FIRMISS", "^WNGLDR",  "^BULLS1",  "^IMPACT",
    "^OHYEAH",  "^ALRIGHT", "^GDSHOT",  "^HEDAMGE", "^MULTHIT", "^FRAGGED", "^HOTLEAD", "^DEBRIS",
    "^HURTIN",  "^OBJDEST", "^GOODHIT", "^GDKILL",  "^SPLBNDT", "^YEEHAW1", "^BEAUT1",  "^DNCNT",
    "^CRSHBRN", "^WIPEOUT", "^BRKUP",   "^GOFLAM",  "^SPLMIG1", "^SPLMIG2", "^YEEHAW2", "^BEAUT2",
    "^GOTHIM",  "^BULLS2",  "^HOOHOO",  "^OHYES",   "^FIRBALL", "^HISTORY", "^WOOH",    "^SPLASH",
    "^ENGAGE",  "^ISEEEM",  "^SHWTIME", "^GETEM",   "^YAHOO1",  "^TALLYHO", "^ONHIM",   "^IGO",
    "^IGOAF",   "^IMHIT1",  "^IMDMGE1", "^OFFME",   "^SCORCH",  "^HEAT",    "^IMHIT2",  "^IMDMGE2",
    "^IMAAA",   "^EATLD",   "^APEXCHF", "^ATOLFLR", "^MISSBRK", "^AARRRGH", "^OHSH",    "^YAAAAAH",
    "^EJECT",   "^SEEHELL", "^PUNCH",   "^SAMLCH",  "^MISSLCH", "^INRANGE", "^TURNLFT", "^TURNRGT",
    "^HEADAWY", "^MISSACC", "^NOTPLSD", "^NOMEDAL", "^BLEWIT",  "^MESSUP",  "^SERIOUS", "^ALMSTHM",
    "^WHTHELL", "^WTCHOUT", "^YOUNUTS", "^YOUCRZY", "^WHOSIDE", "^IMGOOD",  "^GETOFF",  "^IMYOUR",
    "^BEEP2",   "^OUTGAS",  "^OUTFUEL", "^WEFUMES", "^IMFUMES", "^BINGO",   "^JOKER",   "^EASEUP",
    "^BARF1",   "^BARF2",   "^BARF3",   "^BARF4",   "^BARF5",   "^BARF6",   "^BARF7",   "^GRUNT1",
    "^GRUNT2",  "^GRUNT3",  "^GRUNT4",  "^BREATH2", "^BREATH3", "^BREATH4", "^FT_WETA", "^FT_WETB",
    "^FT_WETC", "^FT_DRYA", "^FT_DRYB", "^FT_DRYC", "^APPTRGT", "^ATUS",    "^YRNOSE",  "^ATYOU",
    "^OFFBEAM", "^GETGUY",  "^CLOSING", "^YAHOO2",  "^GOTNOW1", "^GOTNOW2", "^REELING", "^WORM",
    "^KNOCK",   "^SWCMISS", "^DONTOVR", "^CNTTONE", "^LOCKHIM", "^YAHOO3",  "^BURN1",   "^FINISH",
    "^TKOUT",   "^COMARND", "^ONTAIL",  "^WESHAKE", "^INPOSI",  "^BREAK1",  "^BREAK2",  "^ONOUR6",
    "^PLTSHT1", "^PLTSHT2", "^USOUT",   "^NOTGOOD", "^BANDIT6", "^GETOUT",  "^BANTAIL", "^MNVR",
    "^SHAKHM",  "^EVASV",   "^SLOWDWN", "^DNTLIKE", "^GUYGOOD", "^NOROOK",  "^SMMOVE",  "^LKSKILL",
    "^BURN2",   "^BRGARND", "^LOSTHIM", "^DO180",   "^VERTICL", "^TAKOFF1", "^RDYROLL", "^TAKOFF2",
    "^LAUNCH",  "^RDYCAT",  "^STANDBY", "^CATONE",  "^CATFAIL", "^AIRBORN", "^ROTATE",  "^GDLUCK",
    "^GDHUNT",  "^CLRDECK", "^CLRLAND", "^WINDAT",  "^KNOTS",   "^KNTGUST", "^CALLBLL", "^LWRGEAR",
    "^LWRHOOK", "^GOARND",  "^WAVEOFF", "^GORIGHT", "^GOLEFT",  "^LOWER",   "^HIGHER",  "^FASTER",
    "^SLOWER",  "^MCHBANK", "^ONBALL",  "^BADLAND", "^FRLAND",  "^GDLAND",  "^WELBACK", "^WELHOME",
    "^NOBADET", "^NOTOREP", "^BANSVIR",
};

// Runs of consecutive pairs, 8 bytes apart: the first pair's address and the number of pairs.
struct PairRun {
    std::uint32_t first_address;
    std::size_t count;
};

constexpr PairRun kPairRuns[] = {
    {0x4FEF10, 29}, {0x4FF020, 1},  {0x4FF030, 3},  {0x4FF060, 23}, {0x4FF120, 51}, {0x4FF2C0, 2},
    {0x4FF2D8, 8},  {0x4FF320, 2},  {0x4FF338, 7},  {0x4FF388, 28}, {0x4FF478, 12}, {0x4FF4E0, 10},
    {0x4FF538, 8},  {0x4FF5A8, 46}, {0x4FF728, 14}, {0x4FF7A8, 1},  {0x4FF7C0, 20}, {0x4FF868, 4},
    {0x4FF890, 2},  {0x4FF8B0, 4},  {0x4FF8D8, 16}, {0x4FF960, 5},  {0x4FF998, 2},  {0x4FF9B0, 1},
};

constexpr std::array<RadioSpeechEntry, kRadioSpeechEntries> build_speech_table() {
    std::array<RadioSpeechEntry, kRadioSpeechEntries> table{};
    std::size_t index = 0;
    for (const PairRun& run : kPairRuns) {
        for (std::size_t i = 0; i < run.count; ++i, ++index)
            table[index] = {kSpeechKeys[index],
                            run.first_address + static_cast<std::uint32_t>(8 * i)};
    }
    return table;
}

constexpr std::array<RadioSpeechEntry, kRadioSpeechEntries> kSpeechTable = build_speech_table();

struct DataSection {
    Resource bytes;
    std::uint64_t address = 0;
};

// Checks the executable's headers and finds its one ".data" section.
FormatResult<DataSection> find_data_section(Resource executable) {
    if (executable.size() > kMaxRadioImageBytes)
        return invalid_data("invalid radio image");
    KERV_TRY(const std::uint64_t h,
             module::find_i386_pe_header(executable, {"resource truncated", "invalid radio image",
                                                      "unsupported radio image"}));
    KERV_TRY(const std::uint16_t section_count, read_u16_le_at(executable, h + 6));
    KERV_TRY(const std::uint16_t optional_size, read_u16_le_at(executable, h + 20));
    KERV_TRY(const std::uint32_t image_base, read_u32_le_at(executable, h + 52));
    if (section_count > kMaxSections || optional_size < kMinOptionalHeaderBytes ||
        image_base != kRadioImageBase)
        return invalid_data("unsupported radio layout");

    std::optional<DataSection> data;
    const std::uint64_t table = module::pe_section_table_offset(h, optional_size);
    for (std::uint64_t i = 0; i < section_count; ++i) {
        KERV_TRY(const module::PeSectionHeader header,
                 module::read_pe_section_header(executable, table, i));
        if (!std::ranges::equal(header.name.first(kDataSectionName.size()), kDataSectionName))
            continue;
        if (data)
            return invalid_data("duplicate radio section");
        KERV_TRY(const Resource bytes,
                 resource_slice(executable, header.raw_offset, header.readable_size()));
        data = DataSection{bytes, std::uint64_t{header.virtual_address} + kRadioImageBase};
    }
    if (!data)
        return invalid_data("missing radio section");
    return *data;
}

} // namespace

const std::array<RadioSpeechEntry, kRadioSpeechEntries>& radio_speech_table() {
    return kSpeechTable;
}

FormatResult<std::string_view> resolve_radio_text(Resource data, std::uint64_t data_address,
                                                  std::uint64_t text_address) {
    if (text_address < data_address || text_address - data_address > data.size())
        return invalid_data("radio pointer outside section");
    const Resource from = data.subspan(static_cast<std::size_t>(text_address - data_address));
    const Resource window = from.first(std::min(from.size(), kMaxRadioTextBytes));
    const auto end = std::ranges::find(window, std::uint8_t{0});
    if (end == window.end())
        return invalid_data("unterminated radio text");
    const Resource text = window.first(static_cast<std::size_t>(end - window.begin()));
    if (text.empty() ||
        !std::ranges::all_of(text, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }))
        return invalid_data("invalid radio text");
    return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

FormatResult<RadioTexts> read_radio(const ui::fingerprint::ReviewedBuild& build,
                                    Resource executable) {
    KERV_TRY(const DataSection data, find_data_section(executable));
    RadioTexts texts;
    for (const RadioSpeechEntry& entry : kSpeechTable) {
        if (entry.address < build.radio_address_shift ||
            entry.address - build.radio_address_shift < data.address)
            return invalid_data("radio pointer outside section");
        const std::uint64_t offset = entry.address - build.radio_address_shift - data.address;
        KERV_TRY(const std::uint32_t text_address, read_u32_le_at(data.bytes, offset));
        KERV_TRY(const std::string_view text,
                 resolve_radio_text(data.bytes, data.address, text_address));
        KERV_TRY(const std::uint32_t key_address, read_u32_le_at(data.bytes, offset + 4));
        KERV_TRY(const std::string_view key,
                 resolve_radio_text(data.bytes, data.address, key_address));
        if (key != entry.key)
            return invalid_data("unreviewed radio mapping");
        texts.emplace(std::string(kRadioKeyPrefix) + std::string(entry.key), std::string(text));
    }
    return texts;
}

FormatResult<RadioTexts>
read_reviewed_radio(Resource executable, std::span<const ui::fingerprint::ReviewedBuild> builds) {
    KERV_TRY(const ui::fingerprint::ReviewedBuild* build,
             ui::fingerprint::fingerprint_executable(executable, builds));
    return read_radio(*build, executable);
}

bool is_speech_resource_name(std::string_view name) {
    if (!name.ends_with(".5K"))
        return false;
    const std::string_view stem = name.substr(0, name.size() - 3);
    if (stem.size() < 2 || stem.size() > 8 || (stem[0] != '^' && stem[0] != '#'))
        return false;
    return std::ranges::all_of(stem.substr(1), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

} // namespace kerv_formats::radio
