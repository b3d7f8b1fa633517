#include "kerv_extract/report.hpp"

#include <gtest/gtest.h>

namespace kerv_extract::report {
namespace {

using records::ExtractionEntry;

ExtractionEntry entry(std::string name, std::string status, std::string error = "") {
    ExtractionEntry e;
    e.archive = "/src/A.LIB";
    e.name = std::move(name);
    e.output = "A.LIB/" + e.name;
    e.offset = 43;
    e.stored_bytes = 5;
    e.decoded_bytes = status == "error" ? 0 : 5;
    e.status = std::move(status);
    e.error = std::move(error);
    return e;
}

TEST(Report, ExactText) {
    ReportInput input;
    input.source = "/src";
    input.output_root = "/out";
    input.entries = {entry("X.PIC", "written"), entry("Y\"\\.PIC", "unchanged")};
    input.entries[1].preview_output = "A.LIB/Y.wav";
    EXPECT_EQ(build_report(input),
              "{\"schema_version\":1,\"source\":\"/src\",\"output_root\":\"/out\","
              "\"complete\":true,\"selected\":2,\"errors\":[],\"entries\":["
              "{\"archive\":\"/src/A.LIB\",\"name\":\"X.PIC\",\"output\":\"A.LIB/X.PIC\","
              "\"offset\":43,\"stored_bytes\":5,\"decoded_bytes\":5,\"status\":\"written\","
              "\"error\":\"\",\"analysis\":null,\"preview_output\":null},\n"
              "{\"archive\":\"/src/A.LIB\",\"name\":\"Y\\\"\\\\.PIC\","
              "\"output\":\"A.LIB/Y\\\"\\\\.PIC\",\"offset\":43,\"stored_bytes\":5,"
              "\"decoded_bytes\":5,\"status\":\"unchanged\",\"error\":\"\",\"analysis\":null,"
              "\"preview_output\":\"A.LIB/Y.wav\"}],"
              "\"dependencies\":{\"method\":\"reviewed roots and literal candidates; not "
              "complete native coverage\",\"filtered\":false,\"native_parity\":false,"
              "\"edges\":[],\"providers\":[]}}\n");
}

TEST(Report, ErrorsMakeItIncomplete) {
    ReportInput input;
    input.source = "/src";
    input.output_root = "/out";
    input.filtered = true;
    input.errors = {"No resources matched the requested filters", "/src/B.LIB: bad"};
    EXPECT_EQ(error_total(input), 2u);
    EXPECT_EQ(build_report(input),
              "{\"schema_version\":1,\"source\":\"/src\",\"output_root\":\"/out\","
              "\"complete\":false,\"selected\":0,\"errors\":[\"No resources matched the "
              "requested filters\",\"/src/B.LIB: bad\"],\"entries\":[],\"dependencies\":{"
              "\"method\":\"reviewed roots and literal candidates; not complete native "
              "coverage\",\"filtered\":true,\"native_parity\":false,\"edges\":[],"
              "\"providers\":[]}}\n");

    ReportInput failed_entry;
    failed_entry.entries = {entry("X.PIC", "error", "output differs")};
    EXPECT_EQ(error_total(failed_entry), 1u);
    EXPECT_NE(build_report(failed_entry).find("\"complete\":false"), std::string::npos);
}

TEST(Report, EdgesAndProviders) {
    const std::vector<ExtractionEntry> entries = {
        entry("F18.PT", "error", "output differs; use --overwrite to replace deliberately"),
        entry("F18.PT", "unchanged"), entry("F18.SH", "error", "failed")};
    EXPECT_EQ(render_edge({"profile", "F18.PT", "profile-root", true}, entries),
              "{\"source\":\"profile\",\"target\":\"F18.PT\",\"kind\":\"profile-root\","
              "\"available\":true,\"included\":true}");
    EXPECT_EQ(render_edge({"F18.PT", "F18.SH", "brf-string", true}, entries),
              "{\"source\":\"F18.PT\",\"target\":\"F18.SH\",\"kind\":\"brf-string\","
              "\"available\":true,\"included\":false}");
    EXPECT_EQ(render_edge({"F18.PT", "GONE.PIC", "literal-candidate", false}, entries),
              "{\"source\":\"F18.PT\",\"target\":\"GONE.PIC\",\"kind\":\"literal-candidate\","
              "\"available\":false,\"included\":false}");

    const std::vector<std::string> archives = {"/src/A.LIB", "/src/SETUP.ESA:VH_1.LIB"};
    EXPECT_EQ(render_provider({"PALETTE.PAL", {0, 1}}, archives),
              "{\"name\":\"PALETTE.PAL\",\"archives\":[\"/src/A.LIB\","
              "\"/src/SETUP.ESA:VH_1.LIB\"],\"selected_archive\":\"/src/SETUP.ESA:VH_1.LIB\"}");
    EXPECT_EQ(render_provider({"NONE.PIC", {}}, archives),
              "{\"name\":\"NONE.PIC\",\"archives\":[],\"selected_archive\":null}");

    ReportInput input;
    input.entries = entries;
    input.edges = {{"a", "b", "k", false}, {"c", "d", "k", true}};
    input.providers = {{"P", {1}}, {"Q", {0}}};
    input.profile_archives = archives;
    const std::string text = build_report(input);
    EXPECT_NE(text.find("\"edges\":[{\"source\":\"a\",\"target\":\"b\",\"kind\":\"k\","
                        "\"available\":false,\"included\":false},{\"source\":\"c\""),
              std::string::npos);
    EXPECT_NE(text.find("\"providers\":[{\"name\":\"P\",\"archives\":[\"/src/SETUP.ESA:VH_1.LIB\""
                        "],\"selected_archive\":\"/src/SETUP.ESA:VH_1.LIB\"},{\"name\":\"Q\""),
              std::string::npos);
}

} // namespace
} // namespace kerv_extract::report
