#include "kerv_extract/brf_analysis.hpp"

#include "kerv_extract/analysis.hpp"
#include "kerv_test_support/brf_records.hpp"

#include <gtest/gtest.h>

namespace kerv_extract::brf_analysis {
namespace {

namespace ts = kerv_test_support;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::Hardpoint;
using kerv_formats::brf::BrfRecord;
using kerv_formats::brf::BrfStatement;

template <class T> std::string error_of(const kerv_formats::FormatResult<T>& result) {
    return result ? std::string("no error") : result.error().text();
}

TEST(BrfFieldObject, NumbersByWidthTextsAndTheScaledMark) {
    BrfRecord record;
    record.fields = {
        {"zeta", {"word", "$FFFF", false}},   {"alpha", {"byte", "255", false}},
        {"dw", {"dword", "$FFFFFFFF", true}}, {"label", {"string", "F18 \"Hornet\"", false}},
        {"next", {"ptr", "hards", false}},    {"proc", {"symbol", "_GROUNDProc", true}},
    };
    EXPECT_EQ(field_object(record).value(),
              "{\"alpha\":{\"kind\":\"byte\",\"value\":255,\"scaled\":false},"
              "\"dw\":{\"kind\":\"dword\",\"value\":-1,\"scaled\":true},"
              "\"label\":{\"kind\":\"string\",\"value\":\"F18 \\\"Hornet\\\"\",\"scaled\":false},"
              "\"next\":{\"kind\":\"ptr\",\"value\":\"hards\",\"scaled\":false},"
              "\"proc\":{\"kind\":\"symbol\",\"value\":\"_GROUNDProc\",\"scaled\":true},"
              "\"zeta\":{\"kind\":\"word\",\"value\":-1,\"scaled\":false}}");
    EXPECT_EQ(field_object(BrfRecord{}).value(), "{}");
}

TEST(BrfTank, Record) {
    EXPECT_EQ(tank_analysis(ts::gas_record().bytes()).value(),
              "{\"format\":\"BRF tank\",\"empty_weight_lb\":262,\"fuel_weight_lb\":2442,"
              "\"flags\":1,\"runtime_parity\":false}");
    EXPECT_EQ(error_of(tank_analysis(ts::gas_record().set("fuelWeight", "-1").bytes())),
              "negative tank fuel mass");
}

TEST(BrfEquipment, RecordsAndTheTypedReader) {
    const std::string jt = equipment_analysis("AIM9M.JT", ts::jt_record().bytes()).value();
    EXPECT_TRUE(jt.starts_with("{\"format\":\"BRF equipment\",\"name\":\"AIM-9M\","
                               "\"object_fields\":{\""))
        << jt;
    EXPECT_NE(jt.find(",\"equipment_fields\":{\""), std::string::npos);
    EXPECT_TRUE(jt.ends_with("}}"));

    // A sensor has no object header.
    const std::string see = equipment_analysis("RADAR.SEE", ts::see_record().bytes()).value();
    EXPECT_NE(see.find(",\"object_fields\":{},\"equipment_fields\":{\""), std::string::npos) << see;
    EXPECT_TRUE(equipment_analysis("JAM.ECM", ts::ecm_record().bytes()).has_value());

    // The schema reader decides first, then the typed reader of the suffix.
    ts::BrfRecordText typed = ts::see_record();
    typed.set("see", "structType", 9);
    EXPECT_EQ(error_of(equipment_analysis("RADAR.SEE", typed.bytes())), "unreviewed SEE type");
    ts::BrfRecordText names = ts::see_record();
    names.set_strings("si_names", {"a", "b"});
    EXPECT_EQ(error_of(equipment_analysis("RADAR.SEE", names.bytes())), "invalid store name block");
}

TEST(BrfAircraft, Record) {
    ts::BrfRecordText record = ts::pt_record(AircraftId::F18);
    const std::vector<Hardpoint> hardpoints{
        {3, 133, -5, 2, 40, "aim9m.jt", 2, 4},
        {4, 7, 0, -12, 40, std::nullopt, 1, 0},
    };
    ts::pt_set_hardpoints(record, hardpoints);
    ts::pt_set_envelopes(record,
                         std::vector<ts::EnvelopeRowText>{{0, {{100, 0}, {300, 0}, {300, 10000}}},
                                                          {1, {{120, 0}, {500, 0}, {450, 40000}}}});
    const auto text = aircraft_analysis(record.bytes());
    ASSERT_TRUE(text.has_value()) << text.error().text();
    EXPECT_TRUE(text->starts_with("{\"format\":\"BRF aircraft\",\"name\":\"Test\","
                                  "\"shape\":\"TEST.SH\",\"object_fields\":{\""))
        << *text;
    EXPECT_NE(text->find(",\"flight_fields\":{\""), std::string::npos);
    const std::size_t lists = text->find(",\"hardpoints\":");
    ASSERT_NE(lists, std::string::npos);
    EXPECT_EQ(text->substr(lists),
              ",\"hardpoints\":[{\"flags\":133,\"position_raw\":[-5, 2, 40],\"store\":"
              "\"AIM9M.JT\",\"count\":2,\"weight_class_raw\":4},{\"flags\":7,\"position_raw\":"
              "[0, -12, 40],\"store\":null,\"count\":1,\"weight_class_raw\":0}],"
              "\"envelopes\":[{\"g\":0,\"points_ft_s_ft\":[[100,0],[300,0],[300,10000]]},"
              "{\"g\":1,\"points_ft_s_ft\":[[120,0],[500,0],[450,40000]]}],"
              "\"runtime_parity\":false}");

    ts::BrfRecordText bad = ts::pt_record(AircraftId::F18);
    bad.set("combat", "numHards", 0);
    EXPECT_EQ(error_of(aircraft_analysis(bad.bytes())), "invalid hardpoint count");
}

} // namespace
} // namespace kerv_extract::brf_analysis
