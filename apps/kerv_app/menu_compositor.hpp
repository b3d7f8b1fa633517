// The stage that puts the 640 by 480 menu (or flight) canvas on the window: one sRGB texture,
// one full-target triangle, and the G-effect veil that darkens it toward red or black from the
// edges in.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "kerv_gpu/gpu.hpp"

namespace kerv_app {

inline constexpr std::uint32_t kMenuCanvasWidth = 640;
inline constexpr std::uint32_t kMenuCanvasHeight = 480;

// Both 0 to 1; zero everywhere except in live flight.
struct VeilLevels {
  float redout = 0;
  float blackout = 0;
};

class MenuCompositor {
public:
  // Builds every resource once; `target_format` is the surface format it draws into.
  static std::expected<MenuCompositor, kerv_gpu::GpuError> create(const kerv_gpu::GpuContext& gpu,
                                                                  WGPUTextureFormat target_format);

  // Replaces the canvas: 640 × 480 pixels, four bytes (RGBA, sRGB-encoded) a pixel.
  void upload_canvas(const kerv_gpu::GpuContext& gpu, std::span<const std::uint8_t> rgba) const;
  void set_veil(const kerv_gpu::GpuContext& gpu, VeilLevels veil) const;
  // Draws the canvas over whatever the pass holds, alpha-blended.
  void draw(WGPURenderPassEncoder pass) const;

private:
  MenuCompositor() = default;
  kerv_gpu::Texture canvas_;
  kerv_gpu::TextureView canvas_view_;
  kerv_gpu::Sampler sampler_;
  kerv_gpu::ShaderModule module_;
  kerv_gpu::RenderPipeline pipeline_;
  kerv_gpu::Buffer veil_;
  kerv_gpu::BindGroup bind_group_;
};

// The compositor's WGSL text.
std::string_view menu_compositor_wgsl();

} // namespace kerv_app
