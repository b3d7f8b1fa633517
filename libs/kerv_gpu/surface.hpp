// Configuring a window's surface: the sRGB variant of the surface's preferred format, so that
// renderers write linear colour and the window shows it encoded.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "kerv_gpu/gpu.hpp"

namespace kerv_gpu {

// RGBA8Unorm and BGRA8Unorm give their sRGB forms; other formats are returned unchanged.
WGPUTextureFormat srgb_variant(WGPUTextureFormat format);

struct SurfaceChoice {
  WGPUTextureFormat format = WGPUTextureFormat_Undefined; // sRGB variant of the preferred one
  std::vector<WGPUPresentMode> present_modes;
  bool copyable = false; // the surface's textures can be copied from (read back)
};

// Reads the surface's capabilities for the context's adapter.
std::expected<SurfaceChoice, GpuError> choose_surface_format(const GpuContext& gpu,
                                                             WGPUSurface surface);

// Configures the surface at the given size (each side raised to at least 1 pixel), with the
// chosen format, render-attachment usage (plus copy source when `readable`) and present mode.
std::expected<void, GpuError> configure_surface(const GpuContext& gpu, WGPUSurface surface,
                                                const SurfaceChoice& choice, std::uint32_t width,
                                                std::uint32_t height, WGPUPresentMode present_mode,
                                                bool readable = false);

} // namespace kerv_gpu
