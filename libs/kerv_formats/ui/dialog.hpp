#pragma once
// Retail dialogs: small i386 executables linked against the game's drawing routines. The CODE
// section holds a header and 24-byte control records, each beginning with the address of an
// import thunk of one drawing routine. Controls are found through the base relocations and the
// import table; nothing in the executable is run.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::ui::dialog {

inline constexpr std::size_t kMaxDialogImports = 256;
inline constexpr std::size_t kMaxDialogControls = 256;
inline constexpr std::size_t kMaxDialogString = 160;
inline constexpr std::size_t kChooseacActionCount = 8;

// The drawing routines a control record can name, by import name.
inline constexpr std::array<std::string_view, 7> kDialogRoutines{
    "_DrawText",    "_DrawAction", "_DrawCheck", "_DrawListBox",
    "_DrawEditBox", "_DrawRocker", "_DrawDial"};

struct DialogControl {
    // The drawing routine's import name, one of kDialogRoutines.
    std::string kind;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::optional<std::string> label;
    std::optional<std::uint16_t> value;
    std::optional<std::uint8_t> action_byte;
    std::optional<std::uint16_t> list_value;
    std::optional<std::uint16_t> text_value;
    // The record's offset in CODE.
    std::uint32_t offset = 0;

    bool operator==(const DialogControl&) const = default;
};

struct Dialog {
    // In ascending offset order.
    std::vector<DialogControl> controls;
    // Present only when both extent values are 0 and the header holds a valid name.
    std::optional<std::string> name;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t first_extent = 0;
    std::uint16_t second_extent = 0;
};

// One action button of the aircraft-choice dialog, on the 640 by 480 screen.
struct ChooseacAction {
    std::string label;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;

    bool operator==(const ChooseacAction&) const = default;
};

// Reads a dialog's header and every control that a relocation leads to.
FormatResult<Dialog> read_dialog(Resource resource);

// Reads the eight action buttons of the aircraft-choice dialog from the relocated pointers to
// their captions, sorted by y.
FormatResult<std::vector<ChooseacAction>> read_chooseac_actions(Resource resource);

} // namespace kerv_formats::ui::dialog
