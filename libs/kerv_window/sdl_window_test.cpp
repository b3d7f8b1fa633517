// A real SDL2 window under the X server (Xvfb in CI), presented through the GPU layer.
#include "kerv_window/sdl_event_loop.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "kerv_gpu/gpu.hpp"
#include "kerv_gpu/surface.hpp"
#include "kerv_gpu/test_device.hpp"

// SDL's system-bus library keeps one allocation for the life of the process by design; the
// leak checker is told about that library only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kerv_window {
namespace {

TEST(SdlKeys, ScancodesMapToPhysicalKeys) {
  struct Case {
    int scancode;
    KeyCode code;
  };
  const Case cases[] = {{int{SDL_SCANCODE_Z}, KeyCode::KeyZ},
                        {int{SDL_SCANCODE_0}, KeyCode::Digit0},
                        {int{SDL_SCANCODE_KP_5}, KeyCode::Numpad5},
                        {int{SDL_SCANCODE_KP_PLUS}, KeyCode::NumpadAdd},
                        {int{SDL_SCANCODE_KP_MULTIPLY}, KeyCode::NumpadMultiply},
                        {int{SDL_SCANCODE_RGUI}, KeyCode::SuperRight},
                        {int{SDL_SCANCODE_F24}, KeyCode::F24}};
  for (const Case& c : cases) {
    const PhysicalKey key = physical_key_from_sdl_scancode(c.scancode);
    ASSERT_TRUE(std::holds_alternative<KeyCode>(key)) << c.scancode;
    EXPECT_EQ(key_code_name(std::get<KeyCode>(key)), key_code_name(c.code));
  }
  EXPECT_TRUE(std::holds_alternative<UnidentifiedKey>(physical_key_from_sdl_scancode(0)));
}

// Draws frames into the window's surface until it has presented `frames_wanted`, reads the
// last one back before presenting it, then exits and releases everything in the order
// surface, resources, queue, device, adapter, instance.
class PresentingApp : public AppHandler {
public:
  void resumed(EventLoopControl& loop) override {
    auto made = loop.create_window({.title = "kerv present test",
                                    .inner_width = 320,
                                    .inner_height = 240,
                                    .resizable = false});
    if (!made) {
      fail(loop, made.error().message);
      return;
    }
    window_ = *made;
    const NativeWindow native = window_->native();
    if (native.kind != NativeWindow::Kind::Xlib) {
      fail(loop, "the window has no X11 handle");
      return;
    }
    auto instance = kerv_gpu::create_instance();
    if (!instance) {
      fail(loop, instance.error().message);
      return;
    }
    auto surface = kerv_gpu::create_surface(instance->get(), {native.display, native.window});
    if (!surface) {
      fail(loop, surface.error().message);
      return;
    }
    surface_ = std::move(*surface);
    auto gpu = kerv_gpu::GpuContext::create(std::move(*instance), {}, surface_.get());
    if (!gpu) {
      skip_reason = "no WebGPU core adapter for the window: " + gpu.error().message;
      loop.exit();
      return;
    }
    gpu_.emplace(std::move(*gpu));

    // The sRGB variant of the surface's preferred format, read back before presenting.
    auto choice = kerv_gpu::choose_surface_format(*gpu_, surface_.get());
    if (!choice) {
      fail(loop, choice.error().message);
      return;
    }
    format = choice->format;
    const auto [width, height] = window_->inner_size();
    auto configured = kerv_gpu::configure_surface(*gpu_, surface_.get(), *choice, width, height,
                                                  WGPUPresentMode_Fifo, true);
    if (!configured) {
      fail(loop, configured.error().message);
      return;
    }
    loop.request_redraw(window_->id());
  }

  void window_event(EventLoopControl& loop, WindowId id, const WindowEvent& event) override {
    if (!std::holds_alternative<RedrawRequested>(event) || !gpu_) {
      return;
    }
    WGPUSurfaceTexture current{};
    wgpuSurfaceGetCurrentTexture(surface_.get(), &current);
    if (current.status != WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal &&
        current.status != WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal) {
      fail(loop, "no surface texture (status " + std::to_string(current.status) + ")");
      return;
    }
    kerv_gpu::Texture texture(current.texture);
    kerv_gpu::TextureView view = kerv_gpu::default_view(texture.get());
    kerv_gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu_->device(), nullptr));
    WGPURenderPassColorAttachment attachment{};
    attachment.view = view.get();
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.loadOp = WGPULoadOp_Clear;
    attachment.storeOp = WGPUStoreOp_Store;
    // Frames ramp the blue channel; the last one is (0.5, 0.25, 0) linear.
    attachment.clearValue = {0.5, 0.25, frames_ + 1 == frames_wanted ? 0.0 : 1.0, 1.0};
    WGPURenderPassDescriptor pass{};
    pass.colorAttachmentCount = 1;
    pass.colorAttachments = &attachment;
    kerv_gpu::RenderPassEncoder render(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
    wgpuRenderPassEncoderEnd(render.get());
    render.reset();
    gpu_->submit(std::move(encoder));
    if (++frames_ == frames_wanted) {
      auto image = kerv_gpu::read_back_rgba(*gpu_, texture.get());
      if (image) {
        last_frame = std::move(*image);
      } else {
        error = image.error().message;
      }
    }
    wgpuSurfacePresent(surface_.get());
    if (frames_ == frames_wanted) {
      loop.exit();
    } else {
      loop.request_redraw(id);
    }
  }

  void exiting(EventLoopControl&) override {
    exited = true;
    if (gpu_) {
      device_errors = gpu_->log().take_errors();
      wgpuSurfaceUnconfigure(surface_.get());
    }
    surface_.reset();
    gpu_.reset();
    window_.reset();
  }

  int frames() const { return frames_; }

  static constexpr int frames_wanted = 60;
  std::optional<kerv_gpu::Image> last_frame;
  std::vector<std::string> device_errors;
  std::string error;
  std::string skip_reason;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  bool exited = false;

private:
  void fail(EventLoopControl& loop, std::string message) {
    error = std::move(message);
    loop.exit();
  }

  std::shared_ptr<Window> window_;
  std::optional<kerv_gpu::GpuContext> gpu_;
  kerv_gpu::Surface surface_;
  int frames_ = 0;
};

TEST(SdlWindow, PresentsSixtyFramesThroughTheGpuAndReadsTheLastBack) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (kerv_gpu::gpu_required()) {
      FAIL() << "no X display to open a window on";
    }
    GTEST_SKIP() << "no X display to open a window on";
  }
  PresentingApp app;
  auto ran = run_sdl_event_loop(app);
  ASSERT_TRUE(ran) << ran.error().message;
  ASSERT_TRUE(app.exited);
  if (!app.skip_reason.empty()) {
    if (kerv_gpu::gpu_required()) {
      FAIL() << app.skip_reason;
    }
    GTEST_SKIP() << app.skip_reason;
  }
  ASSERT_EQ(app.error, "");
  EXPECT_EQ(app.frames(), PresentingApp::frames_wanted);
  EXPECT_TRUE(app.device_errors.empty()) << app.device_errors.front();
  EXPECT_TRUE(app.format == WGPUTextureFormat_BGRA8UnormSrgb ||
              app.format == WGPUTextureFormat_RGBA8UnormSrgb)
      << app.format;
  ASSERT_TRUE(app.last_frame);
  EXPECT_EQ(app.last_frame->width, 320u);
  EXPECT_EQ(app.last_frame->height, 240u);
  // Linear (0.5, 0.25, 0) encodes to sRGB (188, 137, 0); every pixel.
  const auto& rgba = app.last_frame->rgba;
  int wrong = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    wrong += std::abs(rgba[i] - 188) > 1 || std::abs(rgba[i + 1] - 137) > 1 || rgba[i + 2] > 1 ||
             rgba[i + 3] != 255;
  }
  EXPECT_EQ(wrong, 0) << "first pixel " << int(rgba[0]) << "," << int(rgba[1]) << ","
                      << int(rgba[2]) << "," << int(rgba[3]);
}

} // namespace
} // namespace kerv_window
