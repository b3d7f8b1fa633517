#include "kerv_formats/equipment.hpp"

#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::equipment;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::BrfRecordText;

using kerv_test_support::error_of;

FormatResult<EquipmentRecord> read(std::string_view name, const BrfRecordText& record) {
    const auto bytes = record.bytes();
    return read_equipment_record(name, bytes);
}

TEST(EquipmentRecord, KindComesFromTheName) {
    const BrfRecordText see = kerv_test_support::see_record();
    const auto record = read("X.SEE", see);
    ASSERT_TRUE(record.has_value()) << error_of(record);
    EXPECT_EQ(record->name, "Radar");
    EXPECT_EQ(record->fields.size(), 25u);
    EXPECT_TRUE(record->header.empty());

    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"X.see", "unsupported equipment schema"},
        {"SEE", "unsupported equipment schema"},
        {"ECM", "unsupported equipment schema"},
        {"JT", "unsupported equipment schema"},
        {"X.GAS", "unsupported equipment schema"},
        // A sensor layout under another kind's name fails that kind's layout check.
        {"X.ECM", "BRF schema length mismatch"},
        {".JT", "unsupported JT schema"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(error_of(read(c.name, see)), c.message) << c.name;

    BrfRecordText short_see = see;
    short_see.statements.pop_back();
    EXPECT_EQ(error_of(read("X.SEE", short_see)), "BRF schema length mismatch");

    const BrfRecordText jt = kerv_test_support::jt_record();
    const auto weapon = read(".JT", jt);
    ASSERT_TRUE(weapon.has_value()) << error_of(weapon);
    EXPECT_EQ(weapon->fields.size(), 90u);
    EXPECT_EQ(weapon->header.size(), 64u);
    EXPECT_EQ(weapon->name, "AIM-9M");
}

TEST(EquipmentRecord, WeaponPartIsBoundBeforeItsHeader) {
    BrfRecordText jt = kerv_test_support::jt_record();
    jt.set_statement("header", "typeSize", "dword", "315");
    EXPECT_EQ(error_of(read("A.JT", jt)), "BRF kind mismatch for typeSize");
    jt.set_statement("projectile", "fuzeRadius", "dword", "5");
    EXPECT_EQ(error_of(read("A.JT", jt)), "BRF kind mismatch for fuzeRadius");
}

TEST(EquipmentRecord, NameBlock) {
    BrfRecordText see = kerv_test_support::see_record();
    see.set_strings("si_names", {"a", "b"});
    EXPECT_EQ(error_of(read("X.SEE", see)), "invalid store name block");
    see.set_block("si_names", {"string \"a\"", "byte 1", "string \"c\""});
    EXPECT_EQ(error_of(read("X.SEE", see)), "expected BRF string block");
    // The name block is found by its label, not through the si_names pointer.
    see.set_statement("see", "si_names", "dword", "0");
    see.remove_block("si_names");
    EXPECT_EQ(error_of(read("X.SEE", see)), "missing BRF block");
}

TEST(EquipmentFields, CheckedReads) {
    BrfRecordText ecm = kerv_test_support::ecm_record();
    ecm.set_statement("ecm", "chaffLoaded", "byte", "300");
    ecm.set("rdSigAdd", "-5");
    const auto record = read("X.ECM", ecm);
    ASSERT_TRUE(record.has_value()) << error_of(record);
    const auto& fields = record->fields;

    EXPECT_EQ(read_equipment_byte(fields, "chaffLoaded").value(), 44);
    EXPECT_EQ(read_equipment_word(fields, "rdSigAdd").value(), -5);
    EXPECT_EQ(error_of(read_equipment_byte(fields, "rdSigAdd")),
              "equipment byte out of range: rdSigAdd");
    EXPECT_EQ(error_of(read_equipment_number(fields, "nothing")),
              "missing required equipment field nothing");
    EXPECT_EQ(error_of(read_equipment_word(fields, "nothing")),
              "missing required equipment field nothing");

    kerv_formats::brf::BrfRecord wide;
    wide.fields["big"] = {"dword", "40000", false};
    wide.fields["low"] = {"dword", "-32769", false};
    wide.fields["edge"] = {"dword", "-32768", false};
    EXPECT_EQ(error_of(read_equipment_word(wide, "big")), "equipment word out of range: big");
    EXPECT_EQ(error_of(read_equipment_word(wide, "low")), "equipment word out of range: low");
    EXPECT_EQ(read_equipment_word(wide, "edge").value(), -32768);
    EXPECT_EQ(error_of(read_equipment_byte(wide, "big")), "equipment byte out of range: big");
}

TEST(EquipmentFields, Pointers) {
    BrfRecordText see = kerv_test_support::see_record();
    see.set_strings("one", {"a.sh"});
    see.set_strings("two", {"a.sh", "b.sh"});
    see.set_block("mixed", {"byte 1"});
    const auto bytes = see.bytes();
    const auto document = kerv_formats::brf::parse_brf(bytes);
    ASSERT_TRUE(document.has_value()) << error_of(document);

    const struct {
        const char* keyword;
        const char* operand;
        std::optional<std::string> resource;
        const char* message;
    } cases[] = {
        {"ptr", "one", "A.SH", nullptr},
        {"dword", "0", std::nullopt, nullptr},
        {"dword", "$0", std::nullopt, nullptr},
        {"dword", "5", std::nullopt, "invalid equipment pointer kind"},
        {"dword", "x", std::nullopt, "invalid BRF number"},
        {"word", "0", std::nullopt, "invalid equipment pointer kind"},
        {"ptr", "two", std::nullopt, "equipment pointer must name one resource"},
        {"ptr", "mixed", std::nullopt, "expected BRF string block"},
        {"ptr", "absent", std::nullopt, "missing BRF block"},
    };
    for (const auto& c : cases) {
        kerv_formats::brf::BrfRecord record;
        record.fields["shape"] = {c.keyword, c.operand, false};
        const auto result = read_equipment_pointer(record, *document, "shape");
        if (c.message == nullptr) {
            ASSERT_TRUE(result.has_value()) << c.operand << ": " << error_of(result);
            EXPECT_EQ(*result, c.resource) << c.operand;
        } else {
            EXPECT_EQ(error_of(result), c.message) << c.keyword << " " << c.operand;
        }
    }
    EXPECT_EQ(error_of(read_equipment_pointer({}, *document, "shape")),
              "missing equipment pointer");
}

TEST(SeeSensor, ReadsEveryField) {
    const BrfRecordText see = kerv_test_support::see_record();
    const auto bytes = see.bytes();
    const auto seeker = read_see_sensor("x.see", bytes);
    ASSERT_TRUE(seeker.has_value()) << error_of(seeker);
    auto n = [&](const char* name) { return see.number("see", name); };
    EXPECT_EQ(seeker->flags[0], n("flags"));
    EXPECT_EQ(seeker->flags[1], n("flags[1]"));
    EXPECT_EQ(seeker->signature, 2);
    EXPECT_EQ(seeker->look_down, n("lookDown"));
    EXPECT_EQ(seeker->doppler_above, n("dopplerSpeedAbove"));
    EXPECT_EQ(seeker->doppler_below, n("dopplerSpeedBelow"));
    EXPECT_EQ(seeker->doppler_minimum_range, n("dopplerMinRange"));
    EXPECT_EQ(seeker->all_aspect, n("allAspect"));
    for (unsigned i = 0; i < 2; ++i) {
        const std::string z = "zone" + std::to_string(i);
        const Zone& zone = seeker->zones[i];
        EXPECT_EQ(zone.heading, n((z + ".h").c_str()));
        EXPECT_EQ(zone.pitch, n((z + ".p").c_str()));
        EXPECT_EQ(zone.minimum_range, n((z + ".minRange").c_str()));
        EXPECT_EQ(zone.maximum_range, n((z + ".maxRange").c_str()));
        EXPECT_EQ(zone.minimum_altitude, n((z + ".minAlt").c_str()));
        EXPECT_EQ(zone.maximum_altitude, n((z + ".maxAlt").c_str()));
    }
    EXPECT_EQ(seeker->chaff_flare_chance, n("chaffFlareChance"));
    EXPECT_EQ(seeker->deception_chance, n("deceptionChance"));
}

TEST(SeeSensor, Refusals) {
    const struct {
        const char* name;
        const char* field;
        const char* operand;
        const char* message;
    } cases[] = {
        {"SEE", nullptr, nullptr, "expected SEE sensor"},
        {"X.SE", nullptr, nullptr, "expected SEE sensor"},
        {"X.SEE", "structType", "9", "unreviewed SEE type"},
        {"X.SEE", "sig", "4", nullptr},
        {"X.SEE", "sig", "5", "unreviewed signature selector"},
        {"X.SEE", "zone1.minRange", "0", nullptr},
        {"X.SEE", "zone1.minRange", "-1", "invalid equipment acquisition/launch zone"},
        {"X.SEE", "zone0.maxRange", "100012", "invalid equipment acquisition/launch zone"},
        {"X.SEE", "zone0.maxAlt", "100014", "invalid equipment acquisition/launch zone"},
        {"X.SEE", "zone0.h", "$8000", nullptr}, // a word reads -32768
    };
    for (const auto& c : cases) {
        BrfRecordText see = kerv_test_support::see_record();
        if (c.field != nullptr)
            see.set("see", c.field, c.operand);
        const auto bytes = see.bytes();
        const auto result = read_see_sensor(c.name, bytes);
        if (c.message == nullptr)
            EXPECT_TRUE(result.has_value()) << c.field << ": " << error_of(result);
        else
            EXPECT_EQ(error_of(result), c.message) << c.name << " " << (c.field ? c.field : "");
    }

    // Zero-width zones pass.
    kerv_formats::brf::BrfRecord zone;
    for (const char* field : {"zone0.h", "zone0.p"})
        zone.fields[field] = {"word", "0", false};
    for (const char* field : {"zone0.minRange", "zone0.maxRange", "zone0.minAlt", "zone0.maxAlt"})
        zone.fields[field] = {"dword", "0", false};
    EXPECT_EQ(read_zone(zone, 0).value(), Zone{});
    EXPECT_EQ(error_of(read_zone(zone, 1)), "missing required equipment field zone1.h");
}

TEST(EcmEquipment, ReadsEveryField) {
    BrfRecordText ecm = kerv_test_support::ecm_record();
    ecm.set("weight", "$FFFF");
    ecm.set_statement("ecm", "rNoiseMaxDist", "byte", "300");
    const auto bytes = ecm.bytes();
    const auto set = read_ecm_equipment("f18.ecm", bytes);
    ASSERT_TRUE(set.has_value()) << error_of(set);
    auto n = [&](const char* name) { return ecm.number("ecm", name); };
    EXPECT_EQ(set->weight, 65535);
    EXPECT_EQ(set->flags, n("flags"));
    EXPECT_EQ(set->mode_flags, n("flags[1]"));
    EXPECT_EQ(set->chaff, (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(n("chaffLoaded")),
                                                       static_cast<std::uint8_t>(n("chaffChance")),
                                                       static_cast<std::uint8_t>(n("chaffH")),
                                                       static_cast<std::uint8_t>(n("chaffP"))}));
    EXPECT_EQ(set->flare, (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(n("flaresLoaded")),
                                                       static_cast<std::uint8_t>(n("flareChance")),
                                                       static_cast<std::uint8_t>(n("flareH")),
                                                       static_cast<std::uint8_t>(n("flareP"))}));
    EXPECT_EQ(set->radar_deception_chance, n("rdChance"));
    EXPECT_EQ(set->radar_signature_add, n("rdSigAdd"));
    EXPECT_EQ(set->radar_noise_range[0], n("rNoiseMinDist"));
    EXPECT_EQ(set->radar_noise_range[1], 44);
    EXPECT_EQ(set->infrared_deception_chance, n("irdChance"));
    EXPECT_EQ(set->infrared_signature_add, n("irdSigAdd"));
    EXPECT_EQ(set->infrared_lose_lock_time, n("irdLoseLockTime"));
}

TEST(EcmEquipment, Refusals) {
    const auto ecm_bytes = kerv_test_support::ecm_record().bytes();
    EXPECT_EQ(error_of(read_ecm_equipment("ECM", ecm_bytes)), "expected ECM equipment");
    EXPECT_EQ(error_of(read_ecm_equipment("X.SEE", ecm_bytes)), "expected ECM equipment");

    BrfRecordText ecm = kerv_test_support::ecm_record();
    ecm.set("structType", 10);
    EXPECT_EQ(error_of(read_ecm_equipment("X.ECM", ecm.bytes())), "unreviewed ECM type");

    ecm = kerv_test_support::ecm_record();
    ecm.set_statement("ecm", "rdChance", "word", "5");
    EXPECT_EQ(error_of(read_ecm_equipment("X.ECM", ecm.bytes())), "BRF kind mismatch for rdChance");
}

TEST(GasTank, AuthoredLayout) {
    const auto bytes = kerv_test_support::gas_record().bytes();
    EXPECT_EQ(read_gas_tank(bytes).value(), (Tank{262, 2442, 1}));

    const struct {
        const char* field;
        const char* keyword; // null: keep
        const char* operand;
        const char* message;
    } cases[] = {
        {"fuelWeight", nullptr, "-1", "negative tank fuel mass"},
        {"fuelWeight", nullptr, "0", nullptr},
        {"structType", nullptr, "7", "unreviewed GAS layout"},
        {"structType", "word", "8", "unreviewed GAS layout"},
        {"si_names", "dword", "0", "unreviewed GAS layout"},
        {"emptyWeight", "dword", "262", "unreviewed GAS layout"},
        {"flags", "word", "1", "unreviewed GAS layout"},
        {"fuelWeight", "word", "1", "unreviewed GAS layout"},
        {"emptyWeight", nullptr, "$FFFF", nullptr},
    };
    for (const auto& c : cases) {
        BrfRecordText gas = kerv_test_support::gas_record();
        auto& line = gas.field("gas", c.field);
        if (c.keyword != nullptr)
            line.keyword = c.keyword;
        line.operand = c.operand;
        const auto result = read_gas_tank(gas.bytes());
        if (c.message == nullptr)
            EXPECT_TRUE(result.has_value()) << c.field << ": " << error_of(result);
        else
            EXPECT_EQ(error_of(result), c.message) << c.field << " " << c.operand;
    }

    BrfRecordText six = kerv_test_support::gas_record();
    six.statements.push_back({"gas", "byte", "extra", "0", false});
    EXPECT_EQ(error_of(read_gas_tank(six.bytes())), "unreviewed GAS layout");

    BrfRecordText names = kerv_test_support::gas_record();
    names.set_strings("tank_names", {"a", "b", "c", "d"});
    EXPECT_EQ(error_of(read_gas_tank(names.bytes())), "invalid GAS identity");
    names.set_block("tank_names", {"byte 1"});
    EXPECT_EQ(error_of(read_gas_tank(names.bytes())), "expected BRF string block");
}

TEST(UsedSounds, Selection) {
    const struct {
        const char* name;
        bool used;
    } cases[] = {
        {"air7.11k", true},     {"AIR123.11K", true},   {"VALK9.11K", true},
        {"AIR1234.11K", false}, {"AIRX.11K", false},    {"VALK.11K", false},
        {"X.11K", false},       {"AIR.11K", false},     {"m_valk.mus", true},
        {"M_LAUNCH.MUS", true}, {"M_OTHER.MUS", false}, {"FINAL6.11K", true},
        {"final7.11k", false},  {"xfi311ab.11k", true}, {"AIR14A.11K", true},
        {"AIR39A.11K", true},   {"AIR40A.11K", false},  {"AIR7.11KX", false},
        {"AIR7", false},        {".11K", false},        {"VALK123.11K", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_used_sound_resource(c.name), c.used) << c.name;
}

} // namespace
