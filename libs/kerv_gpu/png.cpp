#include "kerv_gpu/png.hpp"

#include <png.h>

namespace kerv_gpu {

std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image) {
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return std::unexpected(std::string("image size does not match its pixels"));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&png, path.string().c_str(), 0, image.rgba.data(),
                              static_cast<png_int_32>(image.width * 4), nullptr) == 0) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected("cannot write " + path.string() + ": " + message);
  }
  return {};
}

} // namespace kerv_gpu
