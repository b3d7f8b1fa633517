#include "kerv_formats/ui/dialog.hpp"

#include "kerv_test_support/ui_modules.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::ui::dialog;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::add_chooseac_button;
using kerv_test_support::ChooseacButton;
using kerv_test_support::ControlRecord;
using kerv_test_support::DialogBuilder;
using kerv_test_support::kUiCodeRva;
using kerv_test_support::pe_jump_thunk;
using kerv_test_support::pe_section_raw_offset;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                      (bytes[at + 3] << 24));
}

// The file offset of the PE header of a built image.
std::size_t pe_header(const Bytes& image) {
    return get_u32(image, 60);
}

Dialog read(const DialogBuilder& builder) {
    auto dialog = read_dialog(builder.build());
    if (!dialog) {
        ADD_FAILURE() << dialog.error().text();
        return {};
    }
    return *dialog;
}

// A dialog with no relocations other than the empty terminating block.
DialogBuilder empty_dialog() {
    DialogBuilder builder;
    builder.pe().relocation_padding(8);
    return builder;
}

ControlRecord at(std::int16_t x, std::int16_t y) {
    ControlRecord record;
    record.u16(4, static_cast<std::uint16_t>(x)).u16(6, static_cast<std::uint16_t>(y));
    return record;
}

TEST(Dialog, ReadsEveryKindOfControlAndTheHeader) {
    const std::array<std::string_view, 1> extra{"_TitleText"};
    DialogBuilder b(kerv_test_support::kUiImageBase, extra);
    b.header(-5, 12, 0, 0).name_bytes("MENU1");
    const std::uint32_t hello = b.string("Hello, pilot");
    const std::uint32_t fly = b.string("FLY");
    const std::uint32_t title = b.thunk("_TitleText");

    ControlRecord text;
    text.u32(4, hello).u16(12, 0xFFF0).u16(14, 40).u16(16, 7);
    ControlRecord untitled;
    untitled.u16(12, 1).u16(14, 2).u16(16, 3);
    ControlRecord imported;
    imported.u32(4, title);
    ControlRecord action = at(100, 200);
    action.u8(17, 0x2A).u16(18, 9).u32(20, fly);
    ControlRecord check = at(1, 2);
    check.u16(12, 1);
    ControlRecord list = at(3, 4);
    list.u16(8, 5).u16(16, 6);
    ControlRecord edit = at(7, 8);
    edit.u16(8, 80);

    const std::uint32_t o_text = b.control("_DrawText", text);
    const std::uint32_t o_untitled = b.control("_DrawText", untitled);
    const std::uint32_t o_imported = b.control("_DrawText", imported);
    const std::uint32_t o_action = b.control("_DrawAction", action);
    const std::uint32_t o_check = b.control("_DrawCheck", check);
    const std::uint32_t o_list = b.control("_DrawListBox", list);
    const std::uint32_t o_edit = b.control("_DrawEditBox", edit);
    const std::uint32_t o_rocker = b.control("_DrawRocker", at(-1, -2));
    const std::uint32_t o_dial = b.control("_DrawDial", at(30, 31));

    const Dialog dialog = read(b);
    EXPECT_EQ(dialog.x, -5);
    EXPECT_EQ(dialog.y, 12);
    EXPECT_EQ(dialog.first_extent, 0);
    EXPECT_EQ(dialog.second_extent, 0);
    EXPECT_EQ(dialog.name, "MENU1");
    const std::vector<DialogControl> expected = {
        {"_DrawText", -16, 40, "Hello, pilot", {}, {}, {}, 7, o_text},
        {"_DrawText", 1, 2, std::nullopt, {}, {}, {}, 3, o_untitled},
        {"_DrawText", 0, 0, "_TitleText", {}, {}, {}, 0, o_imported},
        {"_DrawAction", 100, 200, "FLY", 9, 0x2A, {}, {}, o_action},
        {"_DrawCheck", 1, 2, {}, 1, {}, {}, {}, o_check},
        {"_DrawListBox", 3, 4, {}, 5, {}, 6, {}, o_list},
        {"_DrawEditBox", 7, 8, {}, 80, {}, {}, {}, o_edit},
        {"_DrawRocker", -1, -2, {}, {}, {}, {}, {}, o_rocker},
        {"_DrawDial", 30, 31, {}, {}, {}, {}, {}, o_dial},
    };
    ASSERT_EQ(dialog.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dialog.controls[i], expected[i]) << expected[i].kind << " at " << i;
}

TEST(Dialog, ControlsAreOrderedByOffsetNotByRelocation) {
    DialogBuilder b;
    const std::uint32_t first = b.control("_DrawCheck", at(1, 1), false);
    const std::uint32_t second = b.control("_DrawDial", at(2, 2), false);
    b.relocate(second).relocate(first);
    const Dialog dialog = read(b);
    ASSERT_EQ(dialog.controls.size(), 2u);
    EXPECT_EQ(dialog.controls[0].offset, first);
    EXPECT_EQ(dialog.controls[1].offset, second);
}

TEST(Dialog, ImportsWithoutLookupTablesAreReadFromTheSlotTable) {
    DialogBuilder b;
    b.pe().imports_without_lookup_tables();
    b.control("_DrawRocker", at(5, 6));
    const Dialog dialog = read(b);
    ASSERT_EQ(dialog.controls.size(), 1u);
    EXPECT_EQ(dialog.controls[0].kind, "_DrawRocker");
}

TEST(Dialog, HeaderName) {
    struct Case {
        std::uint16_t first;
        std::uint16_t second;
        std::string bytes;
        std::size_t code_size;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {0, 0, "MENU1", 32, "MENU1"},
        {0, 0, "A_9", 32, "A_9"},
        {0, 0, "ABCDEFGHIJKL", 32, "ABCDEFGHIJKL"},
        {0, 0, "ABCDEFGHIJKLM", 32, std::nullopt},
        {0, 0, "MENu1", 32, std::nullopt},
        {0, 0, "MENU-1", 32, std::nullopt},
        {0, 0, "", 32, std::nullopt},
        {1, 0, "MENU1", 32, std::nullopt},
        {0, 2, "MENU1", 32, std::nullopt},
        {0, 0, "MENU1", 27, "MENU1"},
        {0, 0, "MENU1", 26, std::nullopt},
        {0, 0, "MENU1", 12, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + " in " + std::to_string(c.code_size));
        DialogBuilder b = empty_dialog();
        b.header(3, 4, c.first, c.second).name_bytes(c.bytes).code_size(c.code_size);
        const Dialog dialog = read(b);
        EXPECT_EQ(dialog.name, c.name);
        EXPECT_EQ(dialog.first_extent, c.first);
        EXPECT_EQ(dialog.x, 3);
        EXPECT_TRUE(dialog.controls.empty());
    }
    DialogBuilder short_code = empty_dialog();
    short_code.code_size(11);
    expect_invalid(read_dialog(short_code.build()), "resource truncated");
}

// A dialog with one unrelocated _DrawCheck record and a ".reloc" section holding `relocations`
// as they are. Returns the record's relative address.
Bytes with_relocations(const Bytes& relocations, std::uint32_t* record_rva = nullptr) {
    DialogBuilder b;
    const std::uint32_t record = b.control("_DrawCheck", at(1, 2), false);
    if (record_rva)
        *record_rva = kUiCodeRva + record;
    b.pe().add_section(".reloc", relocations, 0xA000,
                       static_cast<std::uint32_t>(relocations.size()));
    return b.build();
}

Bytes block(std::uint32_t page, std::uint32_t size, std::vector<std::uint16_t> entries) {
    Bytes out(8, 0);
    put_u32(out, 0, page);
    put_u32(out, 4, size);
    for (std::uint16_t e : entries) {
        out.push_back(static_cast<std::uint8_t>(e));
        out.push_back(static_cast<std::uint8_t>(e >> 8));
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(Dialog, RelocationBlocks) {
    std::uint32_t rva = 0;
    (void)with_relocations({}, &rva);
    const std::uint32_t page = rva & ~0xFFFu;
    const auto entry = static_cast<std::uint16_t>(0x3000 | (rva & 0xFFF));

    struct Case {
        const char* what;
        Bytes relocations;
        std::size_t controls; // when valid
        const char* message;  // when refused
    };
    const std::vector<Case> cases = {
        {"zeros only", Bytes(16, 0), 0, nullptr},
        {"empty section", {}, 0, nullptr},
        {"one entry then terminator", concat({block(page, 12, {entry, 0}), Bytes(8, 0)}), 1,
         nullptr},
        {"type 0 entries with offset bits are padding", block(page, 12, {0x0123, entry}), 1,
         nullptr},
        {"terminator with a page address", block(0x1000, 0, {}), 0,
         "invalid dialog relocation terminator"},
        {"byte after the terminator", concat({Bytes(8, 0), Bytes{0, 1}}), 0,
         "invalid dialog relocation terminator"},
        {"entry of type 10", block(page, 10, {0xA000}), 0, "unsupported dialog relocation"},
        {"block shorter than its header", block(page, 6, {}), 0, "invalid dialog relocation block"},
        {"odd block size", concat({block(page, 11, {entry}), Bytes{0}}), 0,
         "invalid dialog relocation block"},
        {"block past the section", block(page, 64, {entry}), 0, "invalid dialog relocation block"},
        {"header cut by the end of the section", concat({block(page, 10, {entry}), Bytes(4, 0)}), 0,
         "invalid dialog relocation block"},
        {"site in no section", block(0x50000, 10, {0x3000}), 0,
         "dialog address outside file-backed sections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = read_dialog(with_relocations(c.relocations));
        if (c.message) {
            expect_invalid(dialog, c.message);
        } else {
            ASSERT_TRUE(dialog.has_value()) << dialog.error().text();
            EXPECT_EQ(dialog->controls.size(), c.controls);
        }
    }
}

TEST(Dialog, RelocationsAreReadFromTheFileBackedPartOnly) {
    struct Case {
        const char* what;
        std::uint32_t block_size;
        std::size_t raw_bytes;
        std::uint32_t virtual_size;
        const char* message; // nullptr: one control
    };
    const std::vector<Case> cases = {
        {"bytes past the virtual size are ignored", 12, 20, 12, nullptr},
        {"virtual size past the raw data", 12, 12, 64, nullptr},
        {"block running into the virtual-only part", 16, 12, 16, "invalid dialog relocation block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogBuilder b;
        const std::uint32_t rva = kUiCodeRva + b.control("_DrawCheck", at(1, 2), false);
        const auto entry = static_cast<std::uint16_t>(0x3000 | (rva & 0xFFF));
        Bytes data = block(rva & ~0xFFFu, c.block_size, {entry, 0, 0, 0});
        data.resize(c.raw_bytes, 0xAB);
        b.pe().add_section(".reloc", data, 0xA000, c.virtual_size);
        auto dialog = read_dialog(b.build());
        if (c.message) {
            expect_invalid(dialog, c.message);
        } else {
            ASSERT_TRUE(dialog.has_value()) << dialog.error().text();
            EXPECT_EQ(dialog->controls.size(), 1u);
        }
    }
}

TEST(Dialog, BlockStructureIsCheckedBeforeAnyPointerIsFollowed) {
    // The first block's site is in no section; the second block holds an unsupported entry.
    DialogBuilder b;
    b.pe().relocation_section(0xA000);
    b.pe().add_relocation_block(0x50000, std::vector<std::uint16_t>{0x3000});
    b.pe().add_relocation_block(0x1000, std::vector<std::uint16_t>{0x5000});
    expect_invalid(read_dialog(b.build()), "unsupported dialog relocation");
}

TEST(Dialog, RelocationSectionMustBeNamedExactly) {
    DialogBuilder b;
    b.control("_DrawDial", at(0, 0));
    b.pe().relocation_section(0xA000, ".relocs");
    expect_invalid(read_dialog(b.build()), "missing dialog relocations");
    expect_invalid(read_dialog(DialogBuilder().build()), "missing dialog relocations");
}

TEST(Dialog, PointersThatLeadNowhereUsefulAreSkipped) {
    const std::array<std::string_view, 1> extra{"_Other"};
    DialogBuilder b(kerv_test_support::kUiImageBase, extra);
    const std::uint32_t kept = b.control("_DrawDial", at(1, 1));
    // A pointer to a string, to a thunk of an import that is not a drawing routine, to a jump
    // through an unknown slot, to nowhere, and a relocation outside CODE.
    const std::uint32_t text = b.string("TEXT");
    const std::uint32_t other = b.thunk("_Other");
    const std::uint32_t unknown = b.code_address() + b.append(pe_jump_thunk(0x12345678));
    for (std::uint32_t target : {text, other, unknown, 0x7FFF0000u, 0u}) {
        ControlRecord record;
        record.u32(0, target);
        b.relocate(b.append(record.bytes));
    }
    b.pe().add_relocation(DialogBuilder::kImportRva);
    const Dialog dialog = read(b);
    ASSERT_EQ(dialog.controls.size(), 1u);
    EXPECT_EQ(dialog.controls[0].offset, kept);
}

TEST(Dialog, ControlErrors) {
    DialogBuilder duplicate;
    duplicate.relocate(duplicate.control("_DrawDial", at(1, 1)));
    expect_invalid(read_dialog(duplicate.build()), "duplicate dialog draw relocation");

    // A thunk address in the last four bytes of CODE: the record does not fit.
    DialogBuilder cut;
    const std::uint32_t record = cut.control("_DrawDial", at(1, 1));
    cut.code_size(record + 4);
    expect_invalid(read_dialog(cut.build()), "resource truncated");

    for (std::size_t count : {256u, 257u}) {
        DialogBuilder many;
        for (std::size_t i = 0; i < count; ++i)
            many.control("_DrawRocker", at(static_cast<std::int16_t>(i), 0));
        auto dialog = read_dialog(many.build());
        if (count == 256) {
            ASSERT_TRUE(dialog.has_value()) << dialog.error().text();
            EXPECT_EQ(dialog->controls.size(), 256u);
        } else {
            expect_invalid(dialog, "too many dialog controls");
        }
    }
}

TEST(Dialog, LabelsAndStrings) {
    struct Case {
        const char* what;
        std::string routine;
        // Returns the label address to write into the record.
        std::function<std::uint32_t(DialogBuilder&)> label;
        std::optional<std::string> expected;
        const char* message;
    };
    const auto string = [](std::string text) {
        return [text](DialogBuilder& b) { return b.string(text); };
    };
    const auto unknown_slot = [](DialogBuilder& b) {
        return b.code_address() + b.append(pe_jump_thunk(0x0BADF00D));
    };
    const std::vector<Case> cases = {
        {"160 characters", "_DrawText", string(std::string(160, 'x')), std::string(160, 'x'),
         nullptr},
        {"161 characters", "_DrawText", string(std::string(161, 'x')), {}, "invalid dialog string"},
        {"control character", "_DrawAction", string("A\tB"), {}, "invalid dialog string"},
        {"byte 0x7F", "_DrawText", string("A\x7F"), {}, "invalid dialog string"},
        {"empty string", "_DrawAction", string(""), std::string(), nullptr},
        {"text through an unknown slot",
         "_DrawText",
         unknown_slot,
         {},
         "unknown text label import"},
        {"action through an unknown slot",
         "_DrawAction",
         unknown_slot,
         {},
         "unknown action label import"},
        {"action label at 0",
         "_DrawAction",
         [](DialogBuilder&) { return 0u; },
         {},
         "dialog address outside file-backed sections"},
        {"string running out of CODE",
         "_DrawText",
         [](DialogBuilder& b) {
             const Bytes tail{'E', 'N', 'D'};
             const std::uint32_t at = b.append(tail);
             b.code_size(at + 3);
             return b.code_address() + at;
         },
         {},
         "dialog address outside file-backed sections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogBuilder b;
        ControlRecord record;
        const std::size_t field = c.routine == "_DrawText" ? 4 : 20;
        const std::uint32_t control = b.control(c.routine, record);
        b.patch_u32(control + static_cast<std::uint32_t>(field), c.label(b));
        auto dialog = read_dialog(b.build());
        if (c.message) {
            expect_invalid(dialog, c.message);
        } else {
            ASSERT_TRUE(dialog.has_value()) << dialog.error().text();
            ASSERT_EQ(dialog->controls.size(), 1u);
            EXPECT_EQ(dialog->controls[0].label, c.expected);
        }
    }
}

TEST(Dialog, ImportTable) {
    const auto descriptors = [](const Bytes& image) {
        return static_cast<std::size_t>(*pe_section_raw_offset(image, ".idata"));
    };
    // Each case edits a built image or its builder before building.
    struct Case {
        const char* what;
        std::function<void(DialogBuilder&)> setup;
        std::function<void(Bytes&)> edit;
        const char* message;
    };
    const auto no_setup = [](DialogBuilder&) {};
    const auto no_edit = [](Bytes&) {};
    const auto directory_size = [](std::uint32_t size) {
        return [size](Bytes& image) { put_u32(image, pe_header(image) + 132, size); };
    };
    const std::vector<Case> cases = {
        {"ordinal import", [](DialogBuilder& b) { b.pe().add_import_ordinal("OTHER.DLL", 5); },
         no_edit, "unsupported dialog import"},
        {"slot in two descriptors",
         [](DialogBuilder& b) { b.pe().add_import("OTHER.DLL", "_Other"); },
         [&](Bytes& image) {
             const std::size_t d = descriptors(image);
             put_u32(image, d + 20 + 16, get_u32(image, d + 16));
         },
         "overlapping dialog imports"},
        {"descriptor without a slot table", no_setup,
         [&](Bytes& image) { put_u32(image, descriptors(image) + 16, 0); },
         "dialog import has no IAT"},
        {"directory of 19 bytes", no_setup, directory_size(19), "dialog import directory size"},
        {"directory of 1281 bytes", no_setup, directory_size(1281), "dialog import directory size"},
        {"directory without room for its terminator", no_setup, directory_size(20),
         "unterminated dialog import directory"},
        {"directory outside the sections", no_setup,
         [](Bytes& image) { put_u32(image, pe_header(image) + 128, 0x70000); },
         "dialog address outside file-backed sections"},
        {"optional header without the import directory",
         [](DialogBuilder& b) { b.pe().optional_header_size(111); }, no_edit,
         "dialog missing import directory"},
        {"import name not printable", no_setup,
         [&](Bytes& image) {
             const std::size_t d = descriptors(image);
             const std::uint32_t name_rva = get_u32(image, d + get_u32(image, d) - 0x8000);
             image[d + name_rva - 0x8000 + 2] = 0x01;
         },
         "invalid dialog string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogBuilder b;
        c.setup(b);
        b.control("_DrawDial", at(0, 0));
        Bytes image = b.build();
        c.edit(image);
        expect_invalid(read_dialog(image), c.message);
    }
}

TEST(Dialog, ImportCountBounds) {
    std::vector<std::string> names;
    for (int i = 0; i < 260; ++i)
        names.push_back("_Import" + std::to_string(i));
    struct Case {
        std::size_t in_draw;  // extra imports in the drawing library
        std::size_t in_other; // imports in a second library
        const char* message;
    };
    // A descriptor holds at most 255 imports before its zero entry; the table 256 names.
    const std::vector<Case> cases = {
        {248, 0, nullptr},
        {249, 0, "unterminated dialog imports"},
        {242, 7, nullptr},
        {243, 7, "unsupported dialog import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_draw + c.in_other);
        std::vector<std::string_view> extra(names.begin(),
                                            names.begin() + static_cast<std::ptrdiff_t>(c.in_draw));
        DialogBuilder b(kerv_test_support::kUiImageBase, extra);
        for (std::size_t i = 0; i < c.in_other; ++i)
            b.pe().add_import("OTHER.DLL", names[259 - i]);
        b.control("_DrawDial", at(0, 0));
        auto dialog = read_dialog(b.build());
        if (c.message) {
            expect_invalid(dialog, c.message);
        } else {
            ASSERT_TRUE(dialog.has_value()) << dialog.error().text();
            EXPECT_EQ(dialog->controls.size(), 1u);
        }
    }
}

TEST(Dialog, ModuleErrorsPassUnchanged) {
    Bytes image = empty_dialog().build();
    image[0] = 'Z';
    expect_invalid(read_dialog(image), "invalid module");
}

// The aircraft-choice dialog: image base 0, origin (20, 10), eight buttons in mixed order.
DialogBuilder chooseac(const std::vector<ChooseacButton>& buttons) {
    DialogBuilder b(0);
    b.header(20, 10, 0, 0);
    for (const ChooseacButton& button : buttons)
        add_chooseac_button(b, button);
    return b;
}

std::vector<ChooseacButton> eight_buttons() {
    std::vector<ChooseacButton> buttons;
    for (std::uint16_t i = 0; i < 8; ++i)
        buttons.push_back(
            {"BUTTON " + std::to_string(i), 100, static_cast<std::uint16_t>((7 - i) * 40), 120});
    return buttons;
}

TEST(Chooseac, ReadsEightButtonsSortedByYWithTheOrigin) {
    auto buttons = eight_buttons();
    buttons[2].y = buttons[5].y; // equal y keeps relocation order
    auto actions = read_chooseac_actions(chooseac(buttons).build());
    ASSERT_TRUE(actions.has_value()) << actions.error().text();
    const std::vector<std::string> order = {"BUTTON 7", "BUTTON 6", "BUTTON 2", "BUTTON 5",
                                            "BUTTON 4", "BUTTON 3", "BUTTON 1", "BUTTON 0"};
    ASSERT_EQ(actions->size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ((*actions)[i].label, order[i]);
    EXPECT_EQ((*actions)[0], (ChooseacAction{"BUTTON 7", 120, 10, 120}));
    EXPECT_EQ((*actions)[2].y, 90);

    auto pl = chooseac(eight_buttons());
    pl.pe().pl_signature();
    EXPECT_TRUE(read_chooseac_actions(pl.build()).has_value());
}

TEST(Chooseac, ButtonsOutsideTheScreenOrWithBadCaptionsAreSkipped) {
    struct Case {
        const char* what;
        ChooseacButton ninth;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"ends at x 640", {"EDGE", 400, 0, 220}, true},
        {"ends at x 641", {"EDGE", 401, 0, 220}, false},
        {"ends at y 480", {"LOW", 0, 440, 60}, true},
        {"ends at y 481", {"LOW", 0, 441, 60}, false},
        {"width 50", {"NARROW", 0, 0, 50}, true},
        {"width 49", {"NARROW", 0, 0, 49}, false},
        {"80 characters", {std::string(80, 'C'), 0, 0, 60}, true},
        {"81 characters", {std::string(81, 'C'), 0, 0, 60}, false},
        {"empty caption", {"", 0, 0, 60}, false},
        {"byte 0x7F", {"A\x7F", 0, 0, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buttons = eight_buttons();
        buttons.pop_back();
        buttons.push_back(c.ninth);
        auto actions = read_chooseac_actions(chooseac(buttons).build());
        if (c.kept) {
            ASSERT_TRUE(actions.has_value()) << actions.error().text();
        } else {
            expect_invalid(actions, "expected eight CHOOSEAC action records");
        }
    }
}

TEST(Chooseac, RelocationsThatLeadNowhereAreSkipped) {
    auto b = chooseac(eight_buttons());
    const std::uint32_t pointer = add_chooseac_button(b, {"EXTRA", 0, 0, 60});
    // The pointer now leads past CODE; a relocation inside the header, one past CODE and one
    // of another type are skipped too.
    b.patch_u32(pointer, 0x7000);
    b.relocate(4).relocate(0x6FFE);
    b.pe().add_relocation(kUiCodeRva + pointer, 2);
    auto actions = read_chooseac_actions(b.build());
    ASSERT_TRUE(actions.has_value()) << actions.error().text();
    EXPECT_EQ(actions->size(), 8u);
}

TEST(Chooseac, LongRunsBehindManyRelocationsAreGivenUpQuickly) {
    // A pointer to a megabyte without a zero byte, relocated 20000 times: each relocation must
    // give up on its caption after 81 bytes instead of scanning the whole run again.
    constexpr std::uint32_t kSite = 32;
    constexpr std::uint32_t kRun = 64;
    Bytes code(kRun + (std::size_t{1} << 20), 'A');
    std::fill_n(code.begin(), kRun, 0);
    put_u32(code, kSite, kUiCodeRva + kRun);
    kerv_test_support::PeBuilder pe;
    pe.add_code_section(code, kUiCodeRva);
    pe.relocation_section(0x200000);
    const std::vector<std::uint16_t> entries(20000, static_cast<std::uint16_t>(0x3000 | kSite));
    pe.add_relocation_block(kUiCodeRva, entries);
    const Bytes image = pe.build();

    const auto start = std::chrono::steady_clock::now();
    expect_invalid(read_chooseac_actions(image), "expected eight CHOOSEAC action records");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Chooseac, CountMustBeEight) {
    for (std::size_t count : {0u, 7u, 9u, 300u}) {
        std::vector<ChooseacButton> buttons;
        for (std::size_t i = 0; i < count; ++i)
            buttons.push_back({"B", 0, 0, 60});
        expect_invalid(read_chooseac_actions(chooseac(buttons).build()),
                       "expected eight CHOOSEAC action records");
    }
}

TEST(Chooseac, ExecutableChecks) {
    const Bytes good = chooseac(eight_buttons()).build();
    const std::size_t h = pe_header(good);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", [](Bytes& image) { image.clear(); }, "resource truncated"},
        {"one byte", [](Bytes& image) { image.resize(1); }, "resource truncated"},
        {"not MZ", [](Bytes& image) { image[1] = 'X'; }, "DLG is not MZ"},
        {"short DOS header", [](Bytes& image) { image.resize(63); }, "resource truncated"},
        {"header past the end", [](Bytes& image) { put_u32(image, 60, 0xFFFFFF00u); },
         "resource truncated"},
        {"signature", [h](Bytes& image) { image[h + 1] = 'X'; },
         "unsupported DLG executable header"},
        {"machine", [h](Bytes& image) { image[h + 4] = 0x64; },
         "unsupported DLG executable header"},
        {"17 sections", [h](Bytes& image) { image[h + 6] = 17; }, "too many DLG sections"},
        {"no sections", [h](Bytes& image) { image[h + 6] = 0; }, "resource truncated"},
        {"CODE of 7 bytes",
         [h](Bytes& image) {
             const std::size_t table = h + 24 + (image[h + 20] | (image[h + 21] << 8));
             put_u32(image, table + 8, 7);
         },
         "resource truncated"},
        {"no CODE section",
         [h](Bytes& image) {
             const std::size_t table = h + 24 + (image[h + 20] | (image[h + 21] << 8));
             image[table] = 'X';
         },
         "resource truncated"},
        {"relocation block of odd size",
         [](Bytes& image) { put_u32(image, *pe_section_raw_offset(image, ".reloc") + 4, 9); },
         "invalid DLG relocation block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = good;
        c.edit(image);
        expect_invalid(read_chooseac_actions(image), c.message);
    }
}

} // namespace
