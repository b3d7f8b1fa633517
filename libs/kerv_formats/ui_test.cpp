#include "kerv_formats/ui.hpp"

#include "kerv_test_support/ui_modules.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kerv_formats::ui {
// Readable failure output: label [detail] {children}.
void PrintTo(const MenuRow& row, std::ostream* out) {
    *out << '"' << row.label << "\" [" << row.detail << "] {";
    for (const MenuRow& child : row.children) {
        PrintTo(child, out);
        *out << ' ';
    }
    *out << '}';
}
} // namespace kerv_formats::ui

namespace {

using namespace kerv_formats::ui;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::MenuBuilder;
using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<MenuRow>;

using kerv_test_support::expect_invalid;

MenuRow leaf(std::string label, std::string detail = "") {
    return MenuRow{std::move(label), std::move(detail), {}};
}

Rows load(const MenuBuilder& menu) {
    auto rows = load_menu(menu.build());
    if (!rows) {
        ADD_FAILURE() << rows.error().text();
        return {};
    }
    return *rows;
}

// A chain of `levels` rows, each the submenu of the one before.
MenuBuilder nested(int levels) {
    MenuBuilder menu;
    for (int i = 0; i < levels; ++i)
        menu.row("L" + std::to_string(i));
    for (int i = 0; i + 1 < levels; ++i)
        menu.child(static_cast<std::size_t>(i), static_cast<std::size_t>(i + 1));
    return menu;
}

TEST(Menu, SingleRow) {
    MenuBuilder menu;
    menu.row("FILE");
    EXPECT_EQ(load(menu), Rows{leaf("FILE")});
}

TEST(Menu, LabelsSplitIntoCaptionAndDetail) {
    struct Case {
        std::string bytes;
        std::string label;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"LOAD\x01 F3\x7F", "LOAD", "F3"},
        {"VIEW\x1DMAP", "VIEW->MAP", ""},
        {"A\x1D\x1D"
         "B",
         "A->->B", ""},
        {"QUIT\x01  ALT\x7F-X \x7F ", "QUIT", "ALT-X"},
        {"SAVE\x01\x01"
         "F2",
         "SAVE",
         "\x01"
         "F2"},
        {"DEL\x7F\x01", "DEL\x7F", ""},
        {" PAD \x01", " PAD ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MenuBuilder menu;
        menu.row(c.bytes);
        EXPECT_EQ(load(menu), Rows{leaf(c.label, c.detail)});
    }
}

TEST(Menu, FollowsSiblingsAndSubmenusInLinkOrder) {
    MenuBuilder menu;
    const auto file = menu.row("FILE");
    const auto open = menu.row("OPEN\x01"
                               "F3");
    const auto recent = menu.row("RECENT", 0x1E);
    const auto one = menu.row("ONE", 0x1E);
    const auto view = menu.row("VIEW", 0x05); // the marker is not read at the top level
    const auto close = menu.row("CLOSE");
    menu.child(file, open).next(file, view);
    menu.next(open, recent).next(recent, close).child(recent, one);
    const Rows expected = {
        MenuRow{
            "FILE", "", {leaf("OPEN", "F3"), MenuRow{"RECENT", "", {leaf("ONE")}}, leaf("CLOSE")}},
        leaf("VIEW"),
    };
    EXPECT_EQ(load(menu), expected);
}

TEST(Menu, RowWithoutCaptionGroupsItsSubmenuIntoTheParentList) {
    MenuBuilder menu;
    const auto first = menu.row("FIRST");
    const auto group = menu.row("\x01ignored");
    const auto a = menu.row("A");
    const auto b = menu.row("B");
    const auto empty = menu.row("");
    const auto last = menu.row("LAST");
    menu.next(first, group).child(group, a).next(a, b).next(group, empty).next(empty, last);
    EXPECT_EQ(load(menu), (Rows{leaf("FIRST"), leaf("A"), leaf("B"), leaf("LAST")}));
}

TEST(Menu, MarkerBelowTheTopLevelPicksTheLabelOrIsRefused) {
    MenuBuilder at19;
    const auto top = at19.row("TOP");
    at19.child(top, at19.row("SUB", 0x1E));
    EXPECT_EQ(load(at19), (Rows{MenuRow{"TOP", "", {leaf("SUB")}}}));

    MenuBuilder unknown;
    unknown.row("TOP");
    unknown.child(0, unknown.row("SUB", 0x05));
    expect_invalid(load_menu(unknown.build()), "unreviewed menu row");
}

TEST(Menu, NestingLimitIsNineLevels) {
    auto nine = load_menu(nested(9).build());
    ASSERT_TRUE(nine.has_value()) << nine.error().text();
    const Rows* level = &*nine;
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(level->size(), 1u);
        EXPECT_EQ((*level)[0].label, "L" + std::to_string(i));
        level = &(*level)[0].children;
    }
    EXPECT_TRUE(level->empty());
    expect_invalid(load_menu(nested(10).build()), "menu nesting limit");
}

TEST(Menu, RowsReachedTwiceOrTooManyRowsAreRefused) {
    MenuBuilder self;
    const auto row = self.row("LOOP");
    self.next(row, row);
    expect_invalid(load_menu(self.build()), "cyclic/oversize menu");

    MenuBuilder back;
    const auto parent = back.row("PARENT");
    const auto child = back.row("CHILD");
    back.child(parent, child).child(child, parent);
    expect_invalid(load_menu(back.build()), "cyclic/oversize menu");

    // Two rows sharing one submenu reach its rows twice.
    MenuBuilder shared;
    const auto a = shared.row("A");
    const auto b = shared.row("B");
    const auto sub = shared.row("SUB");
    shared.next(a, b).child(a, sub).child(b, sub);
    expect_invalid(load_menu(shared.build()), "cyclic/oversize menu");

    for (std::size_t count : {256u, 257u}) {
        MenuBuilder long_list;
        for (std::size_t i = 0; i < count; ++i)
            long_list.row("R");
        for (std::size_t i = 0; i + 1 < count; ++i)
            long_list.next(i, i + 1);
        auto rows = load_menu(long_list.build());
        if (count == 256) {
            ASSERT_TRUE(rows.has_value()) << rows.error().text();
            EXPECT_EQ(rows->size(), 256u);
        } else {
            expect_invalid(rows, "cyclic/oversize menu");
        }
    }
}

TEST(Menu, LabelBoundsAndCharacters) {
    MenuBuilder longest;
    longest.row(std::string(160, 'W'));
    EXPECT_EQ(load(longest), Rows{leaf(std::string(160, 'W'))});

    struct Case {
        std::string label;
        bool terminate;
        const char* message;
    };
    const std::vector<Case> cases = {
        {std::string(161, 'W'), true, "unterminated menu label"},
        {"OPEN\x80", true, "unsupported menu text"},
        {"TAB\t", true, "unsupported menu text"},
        {"END", false, "unterminated menu label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MenuBuilder menu;
        menu.row(c.label, 0, c.terminate);
        expect_invalid(load_menu(menu.build()), c.message);
    }
}

TEST(Menu, LinksAndRowsOutsideCode) {
    MenuBuilder child;
    child.child_address(child.row("A"), child.base() - 1);
    expect_invalid(load_menu(child.build()), "menu child RVA");

    MenuBuilder sibling;
    sibling.next_address(sibling.row("A"), 0x10);
    expect_invalid(load_menu(sibling.build()), "menu sibling RVA");

    // The submenu is read before the sibling link is looked at.
    MenuBuilder order;
    const auto a = order.row("A");
    order.child_address(a, 0x10).next_address(a, 0x10);
    expect_invalid(load_menu(order.build()), "menu child RVA");

    // A row that starts inside CODE but does not have its 24 bytes, and one far past it.
    for (std::uint32_t past : {20u, 0x7FFFFFFFu}) {
        MenuBuilder truncated;
        const auto row = truncated.row("A");
        truncated.next_address(row, truncated.address(row) + past);
        expect_invalid(load_menu(truncated.build()), "resource truncated");
    }

    const Bytes short_code(23, 0);
    expect_invalid(load_menu(kerv_test_support::data_module(short_code)), "resource truncated");
    expect_invalid(load_menu(MenuBuilder().build()), "resource truncated");
    Bytes module = sibling.build();
    module[1] = 'X';
    expect_invalid(load_menu(module), "invalid module");
}

TEST(Menu, ReadMenuStartsAnywhereWithTheCallersVisitedSet) {
    MenuBuilder menu;
    const auto a = menu.row("A");
    const auto b = menu.row("B", 0x1E);
    menu.next(a, b);
    const Bytes code = menu.code();
    std::set<std::uint64_t> visited;
    auto rows = read_menu(code, menu.base(), menu.offset(b), 1, visited);
    ASSERT_TRUE(rows.has_value()) << rows.error().text();
    EXPECT_EQ(*rows, Rows{leaf("B")});
    EXPECT_EQ(visited, std::set<std::uint64_t>{menu.offset(b)});
    expect_invalid(read_menu(code, menu.base(), 0, 0, visited), "cyclic/oversize menu");
}

} // namespace
