#include "kerv_app/snapshot_images.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "kerv_app/menu_compositor.hpp"

namespace kerv_app {

namespace {

std::string whole(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string file_error(const std::filesystem::path& path, std::string_view what, int error) {
  return "cannot " + std::string(what) + " " + path.string() + ": " +
         std::generic_category().message(error);
}

// A file written through one buffer; every failure keeps the system's reason.
class PpmFile {
public:
  explicit PpmFile(const std::filesystem::path& path) : path_(path) {
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"wb");
#else
    file_ = std::fopen(path.c_str(), "wb");
#endif
    if (file_ == nullptr) {
      error_ = file_error(path, "create", errno);
    }
  }
  ~PpmFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  PpmFile(const PpmFile&) = delete;
  PpmFile& operator=(const PpmFile&) = delete;

  void write(const void* data, std::size_t size) {
    if (error_.empty() && size != 0 && std::fwrite(data, 1, size, file_) != size) {
      error_ = file_error(path_, "write", errno);
    }
  }
  void write(std::string_view text) { write(text.data(), text.size()); }

  std::expected<void, std::string> close() {
    if (file_ != nullptr) {
      const int closed = std::fclose(file_);
      file_ = nullptr;
      if (closed != 0 && error_.empty()) {
        error_ = file_error(path_, "write", errno);
      }
    }
    if (!error_.empty()) {
      return std::unexpected(error_);
    }
    return {};
  }

private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::string error_;
};

} // namespace

std::string layout_sheet_line(const LayoutSheetSummary& summary) {
  const std::size_t layout_value = summary.large_layout ? 0 : 1;
  const bool popup = summary.pages.size() > 2 * layout_value + 4;
  std::string line = "window layout ";
  line += summary.large_layout ? "Large" : "Small";
  line += " " + summary.scenario + ": pages [";
  for (std::size_t i = 0; i < summary.pages.size(); ++i) {
    line += (i == 0 ? "" : ", ") + std::to_string(summary.pages[i]);
  }
  line += "], popup ";
  line += popup ? "true" : "false";
  line += ", opened by launch ";
  line += summary.opened_by_launch ? "true" : "false";
  line += ", target camera ";
  if (const auto& r = summary.target_camera) {
    line += "x=" + whole(r->x) + " y=" + whole(r->y) + " w=" + whole(r->w) + " h=" + whole(r->h);
  } else {
    line += "closed";
  }
  return line;
}

std::expected<void, std::string> write_layout_sheet(const std::filesystem::path& path,
                                                    const LayoutSheetSummary& summary,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> canvas_rgba,
                                                    std::ostream& out) {
  if (canvas_rgba.size() != std::size_t{width} * height * 4) {
    throw std::logic_error("the flight canvas has four bytes for every pixel of the window");
  }
  out << layout_sheet_line(summary) << "\n";
  PpmFile file(path);
  file.write("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  static constexpr std::uint8_t kSky[3] = {92, 128, 176};
  static constexpr std::uint8_t kGround[3] = {78, 96, 66};
  for (std::uint32_t y = 0; y < height; ++y) {
    // Sky in the rows above 58 % of the height.
    const std::uint8_t* background =
        std::uint64_t{y} * 100 < std::uint64_t{height} * 58 ? kSky : kGround;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* source = canvas_rgba.data() + (std::size_t{y} * width + x) * 4;
      const double a = source[3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const double mixed = std::round(source[c] * a + background[c] * (1.0 - a));
        row[std::size_t{x} * 3 + c] = static_cast<std::uint8_t>(std::clamp(mixed, 0.0, 255.0));
      }
    }
    file.write(row.data(), row.size());
  }
  return file.close();
}

std::expected<void, std::string>
write_menu_snapshot(const std::filesystem::path& path, std::span<const std::uint8_t> canvas_rgba,
                    const std::function<void(std::span<std::uint8_t>)>& overlay) {
  constexpr std::size_t kPixels = std::size_t{kMenuCanvasWidth} * kMenuCanvasHeight;
  if (canvas_rgba.size() != kPixels * 4) {
    throw std::logic_error("the menu canvas is 640 by 480 RGBA pixels");
  }
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
      return std::unexpected("cannot create " + path.parent_path().string() + ": " +
                             error.message());
    }
  }
  std::vector<std::uint8_t> canvas(canvas_rgba.begin(), canvas_rgba.end());
  if (overlay) {
    overlay(canvas);
  }
  PpmFile file(path);
  file.write("P6\n640 480\n255\n");
  std::vector<std::uint8_t> rgb(kPixels * 3);
  for (std::size_t i = 0; i < kPixels; ++i) {
    std::memcpy(&rgb[i * 3], &canvas[i * 4], 3);
  }
  file.write(rgb.data(), rgb.size());
  return file.close();
}

} // namespace kerv_app
