// Dialog reading and the aircraft-choice action buttons on arbitrary bytes.
#include "kerv_formats/ui/dialog.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kerv_formats::Resource bytes(data, size);
    auto dialog = kerv_formats::ui::dialog::read_dialog(bytes);
    if (dialog && dialog->controls.size() > kerv_formats::ui::dialog::kMaxDialogControls)
        __builtin_trap();
    auto actions = kerv_formats::ui::dialog::read_chooseac_actions(bytes);
    if (actions && actions->size() != 8)
        __builtin_trap();
    return 0;
}
