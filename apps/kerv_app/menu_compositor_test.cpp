#include "kerv_app/menu_compositor.hpp"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kerv_gpu/test_device.hpp"

namespace kerv_app {
namespace {

using Rgba = std::array<double, 4>; // bytes, 0 to 255

double linear(double byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Draws the compositor onto a 640 × 480 RGBA8UnormSrgb target cleared to `clear` (bytes,
// encoded) and reads the target back.
class MenuCompositorTest : public kerv_gpu::GpuTest {
protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    auto compositor = MenuCompositor::create(gpu(), WGPUTextureFormat_RGBA8UnormSrgb);
    ASSERT_TRUE(compositor) << compositor.error().message;
    compositor_.emplace(std::move(*compositor));
    auto target = kerv_gpu::create_texture_2d(
        gpu(), "compositor target", kMenuCanvasWidth, kMenuCanvasHeight,
        WGPUTextureFormat_RGBA8UnormSrgb,
        WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
    ASSERT_TRUE(target) << target.error().message;
    target_ = std::move(*target);
  }
  void TearDown() override {
    compositor_.reset();
    target_.reset();
    GpuTest::TearDown();
  }

  kerv_gpu::Image draw(const std::vector<std::uint8_t>& canvas, VeilLevels veil,
                       Rgba clear = {0, 0, 0, 0}) {
    return draw_into(target_.get(), canvas, veil, clear);
  }

  kerv_gpu::Image draw_into(WGPUTexture target, const std::vector<std::uint8_t>& canvas,
                            VeilLevels veil, Rgba clear = {0, 0, 0, 0}) {
    compositor_->upload_canvas(gpu(), canvas);
    compositor_->set_veil(gpu(), veil);
    kerv_gpu::TextureView view = kerv_gpu::default_view(target);
    auto drawn = gpu().checked_void([&] {
      kerv_gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu().device(), nullptr));
      WGPURenderPassColorAttachment attachment{};
      attachment.view = view.get();
      attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
      attachment.loadOp = WGPULoadOp_Clear;
      attachment.storeOp = WGPUStoreOp_Store;
      attachment.clearValue = {linear(clear[0]), linear(clear[1]), linear(clear[2]),
                               clear[3] / 255.0};
      WGPURenderPassDescriptor pass{};
      pass.colorAttachmentCount = 1;
      pass.colorAttachments = &attachment;
      kerv_gpu::RenderPassEncoder render(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
      compositor_->draw(render.get());
      wgpuRenderPassEncoderEnd(render.get());
      render.reset();
      gpu().submit(std::move(encoder));
    });
    EXPECT_TRUE(drawn) << drawn.error().message;
    auto image = device().read_back_rgba(target);
    EXPECT_TRUE(image) << image.error().message;
    return image ? std::move(*image) : kerv_gpu::Image{};
  }

  static std::vector<std::uint8_t> uniform_canvas(std::array<std::uint8_t, 4> colour) {
    std::vector<std::uint8_t> canvas(std::size_t{kMenuCanvasWidth} * kMenuCanvasHeight * 4);
    for (std::size_t i = 0; i < canvas.size(); ++i) {
      canvas[i] = colour[i % 4];
    }
    return canvas;
  }

  static void expect_pixel(const kerv_gpu::Image& image, std::uint32_t x, std::uint32_t y,
                           Rgba expected, double tolerance, const char* where) {
    ASSERT_EQ(image.rgba.size(), std::size_t{kMenuCanvasWidth} * kMenuCanvasHeight * 4);
    const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(p[c], expected[c], tolerance)
          << where << " channel " << c << " (" << int(p[0]) << "," << int(p[1]) << ","
          << int(p[2]) << "," << int(p[3]) << ")";
    }
  }

  // Straight-alpha "over" of an opaque pixel, in bytes.
  static Rgba covered(Rgba pixel, Rgba colour, double a) {
    return {colour[0] * a + pixel[0] * (1 - a), colour[1] * a + pixel[1] * (1 - a),
            colour[2] * a + pixel[2] * (1 - a), 255};
  }

  std::optional<MenuCompositor> compositor_;
  kerv_gpu::Texture target_;
};

constexpr Rgba kVeilRed{150, 0, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kCanvas{40, 200, 100, 255};

TEST_F(MenuCompositorTest, NoVeilShowsTheCanvas) {
  std::vector<std::uint8_t> canvas(std::size_t{kMenuCanvasWidth} * kMenuCanvasHeight * 4);
  for (std::uint32_t y = 0; y < kMenuCanvasHeight; ++y) {
    for (std::uint32_t x = 0; x < kMenuCanvasWidth; ++x) {
      std::uint8_t* p = &canvas[(std::size_t{y} * kMenuCanvasWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 255;
    }
  }
  const kerv_gpu::Image image = draw(canvas, {0, 0});
  ASSERT_EQ(image.rgba.size(), canvas.size());
  int off = 0;
  for (std::size_t i = 0; i < canvas.size(); ++i) {
    off += std::abs(int(image.rgba[i]) - int(canvas[i])) > 1;
  }
  EXPECT_EQ(off, 0) << "bytes differing by more than 1/255";
}

TEST_F(MenuCompositorTest, VeilCoversEdgesFirst) {
  struct Case {
    const char* name;
    VeilLevels veil;
    Rgba corner;
    Rgba centre;
  };
  const Case cases[] = {
      {"redout 0.5", {0.5f, 0}, covered(kCanvas, kVeilRed, 0.75), covered(kCanvas, kVeilRed, 0.25)},
      {"blackout 1", {0.7f, 1.0f}, kBlack, kBlack},
      {"blackout 1/3", {0, 1.0f / 3}, covered(kCanvas, kBlack, 0.5), kCanvas},
  };
  const std::array<std::uint8_t, 4> canvas_colour{40, 200, 100, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kerv_gpu::Image image = draw(uniform_canvas(canvas_colour), c.veil);
    // Pixel centres at the corners lie 0.2 % inside the half-diagonal.
    expect_pixel(image, 0, 0, c.corner, 1.5, "top-left");
    expect_pixel(image, 639, 479, c.corner, 1.5, "bottom-right");
    expect_pixel(image, 320, 240, c.centre, 1.5, "centre");
  }
}

TEST_F(MenuCompositorTest, BlackoutCoversTransparentCanvasToo) {
  const kerv_gpu::Image image = draw(uniform_canvas({0, 0, 0, 0}), {0.2f, 1.0f});
  expect_pixel(image, 320, 240, kBlack, 0.5, "centre");
  expect_pixel(image, 0, 479, kBlack, 0.5, "corner");
}

// A clear canvas pixel under cover a becomes the veil colour at alpha a. The target is
// cleared to the veil colour at alpha 0, so the blend keeps the colour only when the shader
// gives exactly the veil colour, and the alpha is the shader's.
TEST_F(MenuCompositorTest, TransparentCanvasTakesTheVeilColourAtItsCover) {
  const kerv_gpu::Image image =
      draw(uniform_canvas({0, 0, 0, 0}), {0.5f, 0}, {150, 0, 0, 0});
  expect_pixel(image, 0, 0, {150, 0, 0, 0.75 * 255}, 1.5, "corner");
  expect_pixel(image, 320, 240, {150, 0, 0, 0.25 * 255}, 1.5, "centre");
}

// Magnified, each canvas pixel covers whole window pixels unblended; shrunk to half, the
// canvas is filtered, so a one-pixel checkerboard turns grey.
TEST_F(MenuCompositorTest, MagnifiesSharpAndShrinksFiltered) {
  std::vector<std::uint8_t> canvas(std::size_t{kMenuCanvasWidth} * kMenuCanvasHeight * 4);
  for (std::uint32_t y = 0; y < kMenuCanvasHeight; ++y) {
    for (std::uint32_t x = 0; x < kMenuCanvasWidth; ++x) {
      std::uint8_t* p = &canvas[(std::size_t{y} * kMenuCanvasWidth + x) * 4];
      const std::uint8_t v = ((x + y) % 2) != 0 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  struct Case {
    std::uint32_t width, height;
  };
  for (const Case c : {Case{1280, 960}, Case{320, 240}}) {
    SCOPED_TRACE(c.width);
    auto target = kerv_gpu::create_texture_2d(
        gpu(), "scaled target", c.width, c.height, WGPUTextureFormat_RGBA8UnormSrgb,
        WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
    ASSERT_TRUE(target) << target.error().message;
    const kerv_gpu::Image image = draw_into(target->get(), canvas, {});
    ASSERT_EQ(image.rgba.size(), std::size_t{c.width} * c.height * 4);
    int off = 0;
    for (std::uint32_t y = 0; y < c.height; y += 7) {
      for (std::uint32_t x = 0; x < c.width; x += 5) {
        const int got = image.rgba[(std::size_t{y} * c.width + x) * 4];
        if (c.width > kMenuCanvasWidth) {
          off += got != (((x / 2 + y / 2) % 2) != 0 ? 255 : 0);
        } else {
          off += got < 150 || got > 220; // linear mid-grey is about 188 encoded
        }
      }
    }
    EXPECT_EQ(off, 0);
  }
}

} // namespace
} // namespace kerv_app
