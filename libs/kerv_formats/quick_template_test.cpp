#include "kerv_formats/quick_template.hpp"

#include "kerv_test_support/quick_templates.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::quick_template;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::QuickTemplateBuilder;
using kerv_test_support::TemplateFields;

constexpr std::string_view kName = "~QTAAA.M";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Lines joined by line feeds.
std::vector<std::uint8_t> lines_of(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return bytes_of(text);
}

using kerv_test_support::error_of;

std::string read_error(const std::vector<std::uint8_t>& bytes) {
    return error_of(read_quick_template(kName, bytes));
}

QuickTemplate read_ok(const std::vector<std::uint8_t>& bytes) {
    auto result = read_quick_template(kName, bytes);
    EXPECT_TRUE(result) << result.error().message;
    return result ? std::move(*result) : QuickTemplate{};
}

TEST(QuickTemplate, ReadsEveryStatementAndField) {
    const QuickTemplate t = read_ok(kerv_test_support::sample_quick_template().bytes());
    EXPECT_EQ(t.stem, "QTAAA");
    EXPECT_EQ(t.quickpos, (IntegerTriple{1000, 0, -2000}));
    ASSERT_EQ(t.objects.size(), 2u);

    const TemplateObject& sam = t.objects[0];
    EXPECT_EQ(sam.ordinal, 0u);
    EXPECT_EQ(sam.type, TemplateObjectType{TemplatePlaceholder::Sam});
    EXPECT_EQ(sam.pos, (IntegerTriple{100, 0, 200}));
    EXPECT_EQ(sam.angle, (IntegerTriple{0, 0, 0}));
    EXPECT_EQ(sam.nationality, 1);
    EXPECT_EQ(sam.nationality_key, 0);
    EXPECT_EQ(sam.flags, 16);
    EXPECT_EQ(sam.speed, 0);
    EXPECT_EQ(sam.alias, 7);
    EXPECT_EQ(sam.skill, std::nullopt);
    EXPECT_EQ(sam.react, std::nullopt);
    EXPECT_EQ(sam.search_dist, std::nullopt);
    EXPECT_EQ(sam.start_time, std::nullopt);
    EXPECT_TRUE(sam.extra_fields.empty());
    ASSERT_TRUE(sam.route);
    EXPECT_EQ(sam.route->alias, 7);
    ASSERT_EQ(sam.route->waypoints.size(), 2u);
    TemplateWaypoint first;
    first.name = "Gate";
    first.pos2 = {1, 2, 3, 4, 5};
    first.speed = 30;
    TemplateWaypoint second;
    second.index = 1;
    second.wng = {1, 0, 0, 2};
    second.react = {3, 2, 1};
    second.preferred_target_id = 4;
    EXPECT_EQ(sam.route->waypoints[0], first);
    EXPECT_EQ(sam.route->waypoints[1], second);

    const TemplateObject& tank = t.objects[1];
    EXPECT_EQ(tank.ordinal, 1u);
    EXPECT_EQ(tank.type, TemplateObjectType{std::string("T72.NT")});
    EXPECT_EQ(tank.pos, (IntegerTriple{-50, 10, 32}));
    EXPECT_EQ(tank.angle, (IntegerTriple{0, 90, 0}));
    EXPECT_EQ(tank.nationality, 0x85);
    EXPECT_EQ(tank.nationality_key, 2);
    EXPECT_EQ(tank.flags, 0);
    EXPECT_EQ(tank.speed, 12);
    EXPECT_EQ(tank.alias, 9);
    EXPECT_EQ(tank.skill, 2);
    EXPECT_EQ(tank.react, (IntegerTriple{1, 2, 3}));
    EXPECT_EQ(tank.search_dist, 5000);
    EXPECT_EQ(tank.start_time, 60);
    EXPECT_EQ(tank.extra_fields,
              (std::vector<kerv_formats::mission_text::ObjectField>{{"comment", "left flank"}}));
    ASSERT_TRUE(tank.route);
    EXPECT_EQ(tank.route->waypoints.size(), 1u);
    EXPECT_EQ(tank.route->waypoints[0].goal, 1);
    EXPECT_EQ(tank.route->waypoints[0].next, -1);

    // The same text with CR LF line ends reads the same.
    EXPECT_EQ(read_ok(kerv_test_support::sample_quick_template().crlf().bytes()), t);
}

TEST(QuickTemplate, ResourceNames) {
    const auto bytes = QuickTemplateBuilder().unit("T72.NT").bytes();
    const std::pair<std::string_view, std::string_view> stems[] = {
        {"~QTAAA.M", "QTAAA"}, {"~qtaaa.m", "QTAAA"}, {"~QA.M", "QA"}, {"~Q~.M.M", "Q~.M"}};
    for (const auto& [name, stem] : stems) {
        const auto t = read_quick_template(name, bytes);
        ASSERT_TRUE(t) << name << ": " << t.error().message;
        EXPECT_EQ(t->stem, stem);
        EXPECT_EQ(quick_template_resource_name(t->stem), name == "~qtaaa.m" ? "~QTAAA.M" : name);
    }
    for (std::string_view name : {"~Q.M", "QTAAA.M", "~XTAAA.M", "~QTAAA.MM", "~QTAAA", "Q~TAA.M"})
        EXPECT_EQ(error_of(read_quick_template(name, bytes)),
                  "template name must look like ~Q<theater><target>.M")
            << name;
    EXPECT_EQ(error_of(read_quick_template("~QT AA.M", bytes)), "~QT AA.M: invalid resource name");
    EXPECT_EQ(error_of(read_quick_template("", bytes)), ": invalid resource name");
}

TEST(QuickTemplate, SizeLimitAndEndOfText) {
    // The size counts every input byte, also those after the end of the text.
    std::vector<std::uint8_t> big(kMaxTemplateBytes, 0);
    EXPECT_TRUE(read_ok(big).objects.empty());
    big.push_back(0);
    EXPECT_EQ(read_error(big), "template exceeds limit");
    EXPECT_EQ(error_of(read_quick_template("bad name", big)), "template exceeds limit");

    // A NUL or 0x1A byte ends the text: what follows is never read.
    for (char end : {'\0', '\x1A'}) {
        std::string text = QuickTemplateBuilder().unit("T72.NT").text();
        text += end;
        text += "obj\n  type X\nnonsense\n";
        const QuickTemplate t = read_ok(bytes_of(text));
        EXPECT_EQ(t.objects.size(), 1u);
    }
    // The end may fall inside a record, which is then unterminated.
    EXPECT_EQ(read_error(bytes_of(std::string("obj\n  type X\0.\n", 15))),
              "QTAAA:1: unterminated object record");
}

TEST(QuickTemplate, StatementsAndLines) {
    // Statement words ignore ASCII case; comments and blank lines count as lines everywhere.
    const QuickTemplate t = read_ok(lines_of({
        "textFormat",
        "; comment",
        "OBJ",
        "  ; comment inside a record",
        "",
        "  type T72.NT",
        "  pos 1 2 3",
        "\tnationality 1",
        "  .",
        "TEXTFORMAT anything at all",
        "Obj",
        "  type ZSU.NT",
        "  pos 4 5 6",
        "  nationality2 2",
        "  alias 3",
        ".",
        "QuickPos 7 8 9",
        "WAYPOINT2 1",
        "; comment inside a route",
        "  w_index 0",
        "  w_for 3",
        ".",
    }));
    ASSERT_EQ(t.objects.size(), 2u);
    EXPECT_EQ(t.objects[1].type, TemplateObjectType{std::string("ZSU.NT")});
    EXPECT_EQ(t.quickpos, (IntegerTriple{7, 8, 9}));
    EXPECT_TRUE(t.objects[1].route);

    // An empty text, or one of comments, is a template without objects.
    EXPECT_TRUE(read_ok({}).objects.empty());
    EXPECT_TRUE(read_ok(lines_of({"; only", "   ", "textformat"})).objects.empty());

    const std::pair<std::vector<std::uint8_t>, std::string_view> refused[] = {
        {lines_of({"obj 1"}), "QTAAA:1: unsupported template statement"},
        {lines_of({"", "objects"}), "QTAAA:2: unsupported template statement"},
        // The header word must stand alone.
        {lines_of({"textFormatX"}), "QTAAA:1: unsupported template statement"},
        {lines_of({"; a", " obj"}), "QTAAA:2: indented text outside a block"},
        {lines_of({"\t.", "obj"}), "QTAAA:1: indented text outside a block"},
        {lines_of({"."}), "QTAAA:1: unsupported template statement"},
        {lines_of({"quickpos 1 2 3", "quickpos 1 2 3"}), "QTAAA:2: duplicate quickpos"},
        {lines_of({"quickpos 1 2"}), "QTAAA:1: expected three integers"},
        {lines_of({"quickpos"}), "QTAAA:1: expected three integers"},
        {lines_of({"quickpos 1 2 $x"}), "QTAAA:1: invalid 32-bit hexadecimal integer"},
        {lines_of({"waypoint2"}), "QTAAA:1: integer outside i32"},
        {lines_of({"waypoint2 0"}), "QTAAA:1: waypoint count outside 1 to 10"},
        {lines_of({"waypoint2 11"}), "QTAAA:1: waypoint count outside 1 to 10"},
        {lines_of({"waypoint2 -1"}), "QTAAA:1: waypoint count outside 1 to 10"},
        {lines_of({"waypoint2 1 2"}), "QTAAA:1: integer outside i32"},
    };
    for (const auto& [bytes, message] : refused)
        EXPECT_EQ(read_error(bytes), message);
}

TEST(QuickTemplate, LineLengthCountsDecodedBytes) {
    const std::string at_limit = ";" + std::string(4095, 'x');
    EXPECT_TRUE(read_ok(lines_of({"", at_limit})).objects.empty());
    EXPECT_EQ(read_error(lines_of({"", at_limit + "x"})), "QTAAA:2: line exceeds limit");
    // The carriage return of a CR LF line end is not part of the line.
    EXPECT_TRUE(read_ok(bytes_of(at_limit + "\r\n")).objects.empty());
    // Code-page byte 0x82 decodes to two bytes of UTF-8: 2048 of them fill a line, one more
    // passes the limit although the raw line is far shorter.
    const std::string accents(2047, '\x82');
    EXPECT_TRUE(read_ok(lines_of({";x" + accents})).objects.empty());
    EXPECT_EQ(read_error(lines_of({";xy" + accents})), "QTAAA:1: line exceeds limit");
}

TEST(QuickTemplate, ObjectRecordErrors) {
    const auto record = [](std::initializer_list<std::string_view> fields) {
        std::vector<std::string_view> lines = {";", "obj"};
        lines.insert(lines.end(), fields.begin(), fields.end());
        lines.push_back(".");
        std::string text;
        for (std::string_view line : lines)
            text += std::string(line) + "\n";
        return bytes_of(text);
    };
    const std::pair<std::vector<std::uint8_t>, std::string_view> cases[] = {
        {record({"  pos 1 2 3", "  nationality 1"}), "QTAAA:2: missing object type"},
        {record({"  type T72.NT", "  nationality 1"}), "QTAAA:2: missing object position"},
        {record({"  type", "  pos 1 2 3", "  nationality 1"}), "QTAAA:2: invalid resource name"},
        {record({"  type <boat>", "  pos 1 2 3", "  nationality 1"}),
         "QTAAA:2: unknown placeholder <boat>"},
        {record({"  type <sam", "  pos 1 2 3", "  nationality 1"}),
         "QTAAA:2: unknown placeholder <sam"},
        {record({"  type T/2.NT", "  pos 1 2 3", "  nationality 1"}),
         "QTAAA:2: invalid resource name"},
        {record({"  type T72.NT", "  pos 1 2", "  nationality 1"}),
         "QTAAA:2: expected three integers"},
        {record({"  type T72.NT", "  pos 1 2 3", "  angle 1 2 3 4", "  nationality 1"}),
         "QTAAA:2: expected three integers"},
        {record({"  type T72.NT", "  pos 1 2 3"}), "QTAAA:2: object has no nationality"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  nationality3 1"}),
         "QTAAA:2: conflicting nationality fields"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality2 1", "  nationality3 1"}),
         "QTAAA:2: conflicting nationality fields"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1x"}),
         "QTAAA:2: integer outside i32"},
        // A key alone has an empty value, which is no integer.
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  skill"}),
         "QTAAA:2: integer outside i32"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  flags $"}),
         "QTAAA:2: invalid 32-bit hexadecimal integer"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  react 1 2"}),
         "QTAAA:2: expected three integers"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  react"}),
         "QTAAA:2: expected three integers"},
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  startTime soon"}),
         "QTAAA:2: integer outside i32"},
        // Unchecked extra fields never fail.
        {record({"  type T72.NT", "  pos 1 2 3", "  nationality 1", "  name \x01"}), "<ok>"},
        {record({"  type T72.NT", "  type T72.NT"}), "QTAAA:4: duplicate object field type"},
        {record({"  pos 1 2 3", "  Pos 1 2 3"}), "QTAAA:2: missing object type"},
        {record({"  type T72.NT", "pos 1 2 3"}), "QTAAA:4: unterminated object record"},
        {record({"  type T72.NT", "obj"}), "QTAAA:4: unterminated object record"},
        {lines_of({"", "obj", "  type T72.NT", "", "; the end"}),
         "QTAAA:2: unterminated object record"},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(read_error(bytes), message) << std::string(bytes.begin(), bytes.end());
}

TEST(QuickTemplate, CountLimits) {
    // 128 fields fill a record; a 129th fails, but a repeated key is reported first.
    TemplateFields fields = {{"type", "T72.NT"}, {"pos", "1 2 3"}, {"nationality", "1"}};
    for (int i = 3; i < 128; ++i)
        fields.emplace_back("extra" + std::to_string(i), "x");
    const QuickTemplate full = read_ok(QuickTemplateBuilder().obj(fields).bytes());
    ASSERT_EQ(full.objects.size(), 1u);
    EXPECT_EQ(full.objects[0].extra_fields.size(), 125u);

    fields.emplace_back("type", "x");
    EXPECT_EQ(read_error(QuickTemplateBuilder().obj(fields).bytes()),
              "QTAAA:130: duplicate object field type");
    fields.back() = {"extra128", "x"};
    EXPECT_EQ(read_error(QuickTemplateBuilder().obj(fields).bytes()),
              "QTAAA:130: too many object fields");

    // 512 objects fill a template; a 513th "obj" fails on its own line.
    QuickTemplateBuilder many;
    for (int i = 0; i < 512; ++i)
        many.unit("T72.NT", {{"alias", std::to_string(i)}});
    const QuickTemplate t = read_ok(many.bytes());
    ASSERT_EQ(t.objects.size(), 512u);
    EXPECT_EQ(t.objects[511].ordinal, 511u);
    EXPECT_EQ(t.objects[511].alias, 511);
    many.line("obj");
    EXPECT_EQ(read_error(many.bytes()), "QTAAA:3073: too many objects");
}

TEST(QuickTemplate, Routes) {
    const auto route = [](std::initializer_list<std::string_view> body) {
        std::string text = "obj\n type X\n pos 0 0 0\n nationality 1\n alias 7\n.\n";
        for (std::string_view line : body)
            text += std::string(line) + "\n";
        return bytes_of(text);
    };
    const QuickTemplate t = read_ok(route({"waypoint2 2", "  w_index 0", "  w_for 7", "  w_index 1",
                                           "  w_speed 0", "  w_name", "."}));
    ASSERT_TRUE(t.objects[0].route);
    EXPECT_EQ(t.objects[0].route->waypoints.size(), 2u);
    EXPECT_EQ(t.objects[0].route->waypoints[1].index, 1);

    // Waypoint names: empty once U+0001 is stripped, else a checked object name; a later line
    // for the same key replaces the earlier one.
    const QuickTemplate named = read_ok(
        route({"waypoint2 1", " w_for 7", " w_index 0", " w_name \x01Gate\x01", " w_goal 1",
               " w_goal 2", " w_preferredTargetId 3", " w_flags $ff", " w_searchDist 900", "."}));
    const TemplateWaypoint& w = named.objects[0].route->waypoints[0];
    EXPECT_EQ(w.name, "Gate");
    EXPECT_EQ(w.goal, 2);
    EXPECT_EQ(w.preferred_target_id, 3);
    EXPECT_EQ(w.flags, 255);
    EXPECT_EQ(w.search_dist, 900);
    const QuickTemplate blank = read_ok(
        route({"waypoint2 1", " w_for 7", " w_index 0", " w_name Gate", " w_name \x01\x01", "."}));
    EXPECT_EQ(blank.objects[0].route->waypoints[0].name, "");

    const std::pair<std::vector<std::uint8_t>, std::string_view> cases[] = {
        {route({"waypoint2 2", " w_for 7", " w_index 0", " w_index 1", " w_index 2", "."}),
         "QTAAA:11: more waypoints than declared"},
        {route({"waypoint2 2", " w_for 7", " w_index 1", "."}),
         "QTAAA:9: waypoint index out of order"},
        {route({"waypoint2 2", " w_for 7", " w_index 0", " w_index 0", "."}),
         "QTAAA:10: waypoint index out of order"},
        {route({"waypoint2 2", " w_for 7", " w_index -1", "."}),
         "QTAAA:9: waypoint index out of order"},
        {route({"waypoint2 2", " w_for 7", " w_index", "."}), "QTAAA:9: integer outside i32"},
        {route({"waypoint2 2", " w_for 7", " w_index 0", "."}),
         "QTAAA:7: route declares 2 waypoints and holds 1"},
        {route({"waypoint2 1", " w_index 0", "."}), "QTAAA:7: route has no w_for"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_for 7", "."}),
         "QTAAA:10: duplicate w_for"},
        {route({"waypoint2 1", " w_for x", "."}), "QTAAA:8: integer outside i32"},
        {route({"waypoint2 1", " w_for 7", " w_speed 1", "."}),
         "QTAAA:9: waypoint field before w_index"},
        {route({"waypoint2 1", " w_bogus 1", "."}), "QTAAA:8: waypoint field before w_index"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_bogus 1", "."}),
         "QTAAA:10: unsupported waypoint field w_bogus"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " W_SPEED 1", "."}),
         "QTAAA:10: unsupported waypoint field W_SPEED"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_speed -1", "."}),
         "QTAAA:10: negative waypoint speed"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_pos2 1 2 3 4", "."}),
         "QTAAA:10: expected 5 integers"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_wng 1 2 3", "."}),
         "QTAAA:10: expected 4 integers"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_react 1 2 3 4", "."}),
         "QTAAA:10: expected 3 integers"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_react 1 2 z", "."}),
         "QTAAA:10: integer outside i32"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", " w_name a\tb", "."}),
         "QTAAA:10: invalid object name"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", "obj", "."}),
         "QTAAA:10: unterminated route block"},
        {route({"waypoint2 1", " w_for 7", " w_index 0", "", "; end"}),
         "QTAAA:7: unterminated route block"},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(read_error(bytes), message) << std::string(bytes.begin(), bytes.end());
}

TEST(QuickTemplate, RouteAttachment) {
    QuickTemplateBuilder one;
    one.unit("A.NT", {{"alias", "3"}}).unit("B.NT").route("0", {{}});
    const QuickTemplate t = read_ok(one.bytes());
    EXPECT_FALSE(t.objects[0].route);
    ASSERT_TRUE(t.objects[1].route);
    EXPECT_EQ(t.objects[1].route->alias, 0);

    // Routes may come before their objects; they attach once the whole text is read.
    QuickTemplateBuilder early;
    early.route("$10", {{}}).unit("A.NT", {{"alias", "16"}});
    EXPECT_TRUE(read_ok(early.bytes()).objects[0].route);

    QuickTemplateBuilder ambiguous;
    ambiguous.unit("A.NT").unit("B.NT").route("0", {{}});
    EXPECT_EQ(read_error(ambiguous.bytes()), "QTAAA: route alias 0 is ambiguous");

    QuickTemplateBuilder twice;
    twice.unit("A.NT", {{"alias", "7"}}).route("7", {{}}).route("7", {{}, {}});
    EXPECT_EQ(read_error(twice.bytes()), "QTAAA: two routes for alias 7");

    QuickTemplateBuilder unknown;
    unknown.unit("A.NT", {{"alias", "7"}}).route("-8", {{}});
    EXPECT_EQ(read_error(unknown.bytes()), "QTAAA: route for unknown alias -8");

    // Routes attach in the order they closed: the first unknown alias is reported.
    QuickTemplateBuilder order;
    order.route("5", {{}}).route("7", {{}}).route("6", {{}}).unit("A.NT", {{"alias", "7"}});
    EXPECT_EQ(read_error(order.bytes()), "QTAAA: route for unknown alias 5");
}

TEST(QuickTemplate, Placeholders) {
    const std::pair<std::string_view, std::optional<TemplatePlaceholder>> cases[] = {
        {"<sam>", TemplatePlaceholder::Sam},
        {"<SAM>", TemplatePlaceholder::Sam},
        {"<HoverCraft>", TemplatePlaceholder::Hovercraft},
        {"<nothing>", TemplatePlaceholder::Nothing},
        {"<cargo>", TemplatePlaceholder::Cargo},
        {"sam", std::nullopt},
        {"<boat>", std::nullopt},
        {"<sam", std::nullopt},
        {"<>", std::nullopt},
        {"<", std::nullopt},
        {">", std::nullopt},
        {"< sam>", std::nullopt},
        {"<sams>", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(template_placeholder(text), expected) << text;
    for (std::uint8_t i = 0; i < 12; ++i) {
        const auto placeholder = static_cast<TemplatePlaceholder>(i);
        const std::string text = "<" + std::string(placeholder_name(placeholder)) + ">";
        EXPECT_EQ(template_placeholder(text), placeholder) << text;
    }

    // Without brackets the value is a resource name.
    const QuickTemplate t = read_ok(QuickTemplateBuilder().unit("sam").unit("<Tank>").bytes());
    EXPECT_EQ(t.objects[0].type, TemplateObjectType{std::string("SAM")});
    EXPECT_EQ(t.objects[1].type, TemplateObjectType{TemplatePlaceholder::Tank});
}

TEST(QuickTemplate, Nationality) {
    struct Case {
        std::int32_t value;
        std::uint8_t key;
        std::optional<std::string_view> theater;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {5, 1, "UKR", 5},
        {5, 2, "UKR", 5},
        {5, 0, "UKR", 23},
        {5, 0, "KURILE", 23},
        {5, 0, "TVIET", 23},
        {5, 0, "~UKR2.MM", 23},
        {5, 0, "FRA", 5},
        {5, 0, std::nullopt, 5},
        {5, 0, "", 5},
        {6, 0, "UKR", 24},
        {12, 0, "UKR", 22},
        {13, 0, "UKR", 20},
        {14, 0, "UKR", 21},
        {15, 0, "UKR", 16},
        {7, 0, "UKR", 7},
        {4, 0, "UKR", 4},
        {9, 0, std::nullopt, 10},
        {9, 0, "UKR", 10},
        {8, 0, "FRA", 9},
        {0x88, 0, std::nullopt, 137},
        {0x85, 0, "UKR", 0x80 | 23},
        {0x185, 0, "UKR", 0x80 | 23},
        {-1, 0, std::nullopt, 0x80},
        {0x7F, 0, std::nullopt, 0x80},
        {-1, 2, "UKR", 0xFF},
        {0x105, 1, "UKR", 5},
        {12, 0, "ukr", 22},
        {4, 0, "ukr", 4},
    };
    for (const Case& c : cases) {
        TemplateObject object;
        object.nationality = c.value;
        object.nationality_key = c.key;
        EXPECT_EQ(template_nationality(object, c.theater), c.expected)
            << c.value << " key " << int{c.key} << " in " << c.theater.value_or("(none)");
    }
}

TEST(QuickTemplate, IntegerListWithCount) {
    const auto four = parse_integer_list(" 1\t$a -3  +4 ", 4, "QTAAA:3");
    ASSERT_TRUE(four) << four.error().message;
    EXPECT_EQ(*four, (std::vector<std::int32_t>{1, 10, -3, 4}));
    EXPECT_EQ(error_of(parse_integer_list("1 2 3", 4, "QTAAA:3")), "QTAAA:3: expected 4 integers");
    EXPECT_EQ(error_of(parse_integer_list("", 1, "QTAAA:3")), "QTAAA:3: expected 1 integers");
    // A bad word wins over a wrong count.
    EXPECT_EQ(error_of(parse_integer_list("1 x", 5, "QTAAA:3")), "QTAAA:3: integer outside i32");
    const auto none = parse_integer_list(" ", 0, "QTAAA:3");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

} // namespace
