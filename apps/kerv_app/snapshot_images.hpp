// Images that check the game window's drawing without a screen: the window layout sheet and
// the menu snapshot, both binary PPM ("P6", 8-bit RGB).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace kerv_app {

// A cockpit instrument window on the flight canvas, in window pixels.
struct InstrumentRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// What the layout sheet reports of the instruments' layout for one window size.
struct LayoutSheetSummary {
  bool large_layout = true;
  std::string scenario;
  std::vector<std::uint8_t> pages;           // the page list, in order
  bool opened_by_launch = false;
  std::optional<InstrumentRect> target_camera; // the first target camera page's window
};

// "window layout Large <scenario>: pages [..], popup .., opened by launch .., target camera ..".
std::string layout_sheet_line(const LayoutSheetSummary& summary);

// Prints the summary line to `out`, then writes the flight canvas (`width` × `height` RGBA)
// over the sky-and-ground background as a PPM. The error names the file and the system's
// reason; a partly written file is left as it is.
std::expected<void, std::string> write_layout_sheet(const std::filesystem::path& path,
                                                    const LayoutSheetSummary& summary,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> canvas_rgba,
                                                    std::ostream& out);

// Writes a copy of the 640 × 480 RGBA menu canvas (with `overlay`, when given, drawn onto the
// copy: the text entry dialog) as a PPM, creating the folders leading to `path`.
std::expected<void, std::string>
write_menu_snapshot(const std::filesystem::path& path, std::span<const std::uint8_t> canvas_rgba,
                    const std::function<void(std::span<std::uint8_t>)>& overlay = {});

} // namespace kerv_app
