#include "kerv_gpu/surface.hpp"

#include <algorithm>

namespace kerv_gpu {

WGPUTextureFormat srgb_variant(WGPUTextureFormat format) {
  switch (format) {
  case WGPUTextureFormat_RGBA8Unorm:
    return WGPUTextureFormat_RGBA8UnormSrgb;
  case WGPUTextureFormat_BGRA8Unorm:
    return WGPUTextureFormat_BGRA8UnormSrgb;
  default:
    return format;
  }
}

std::expected<SurfaceChoice, GpuError> choose_surface_format(const GpuContext& gpu,
                                                             WGPUSurface surface) {
  WGPUSurfaceCapabilities capabilities{};
  if (wgpuSurfaceGetCapabilities(surface, gpu.adapter(), &capabilities) != WGPUStatus_Success) {
    return std::unexpected(GpuError{"the surface's capabilities could not be read"});
  }
  SurfaceChoice choice;
  if (capabilities.formatCount > 0) {
    const WGPUTextureFormat preferred = capabilities.formats[0];
    const WGPUTextureFormat wanted = srgb_variant(preferred);
    const auto* end = capabilities.formats + capabilities.formatCount;
    choice.format = std::find(capabilities.formats, end, wanted) != end ? wanted : preferred;
  }
  choice.present_modes.assign(capabilities.presentModes,
                              capabilities.presentModes + capabilities.presentModeCount);
  choice.copyable = (capabilities.usages & WGPUTextureUsage_CopySrc) != 0;
  wgpuSurfaceCapabilitiesFreeMembers(capabilities);
  if (choice.format == WGPUTextureFormat_Undefined) {
    return std::unexpected(GpuError{"surface has no configuration"});
  }
  return choice;
}

std::expected<void, GpuError> configure_surface(const GpuContext& gpu, WGPUSurface surface,
                                                const SurfaceChoice& choice, std::uint32_t width,
                                                std::uint32_t height, WGPUPresentMode present_mode,
                                                bool readable) {
  if (readable && !choice.copyable) {
    return std::unexpected(GpuError{"the surface's textures cannot be read back"});
  }
  WGPUSurfaceConfiguration config{};
  config.device = gpu.device();
  config.format = choice.format;
  config.usage = WGPUTextureUsage_RenderAttachment | (readable ? WGPUTextureUsage_CopySrc : 0);
  config.width = std::max<std::uint32_t>(width, 1);
  config.height = std::max<std::uint32_t>(height, 1);
  config.alphaMode = WGPUCompositeAlphaMode_Auto;
  config.presentMode = present_mode;
  return gpu.checked_void([&] { wgpuSurfaceConfigure(surface, &config); });
}

} // namespace kerv_gpu
