// The GPU layer over the WebGPU C API: owning handles, the instance / adapter / device start
// with its waits, error scopes that turn validation errors into results, and text helpers.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kerv_gpu/webgpu.h"

namespace kerv_gpu {

// A failure of the GPU interface, in its own words.
struct GpuError {
  std::string message;
};

// Move-only owner of one WebGPU object; releases it when dropped.
template <class T, void (*Release)(T)> class Handle {
public:
  Handle() = default;
  explicit Handle(T raw) : raw_(raw) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
  }
  ~Handle() { reset(); }

  T get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  void reset() {
    if (raw_ != nullptr) {
      Release(std::exchange(raw_, nullptr));
    }
  }

private:
  T raw_ = nullptr;
};

using Instance = Handle<WGPUInstance, wgpuInstanceRelease>;
using Adapter = Handle<WGPUAdapter, wgpuAdapterRelease>;
using Device = Handle<WGPUDevice, wgpuDeviceRelease>;
using Queue = Handle<WGPUQueue, wgpuQueueRelease>;
using Surface = Handle<WGPUSurface, wgpuSurfaceRelease>;
using Buffer = Handle<WGPUBuffer, wgpuBufferRelease>;
using Texture = Handle<WGPUTexture, wgpuTextureRelease>;
using TextureView = Handle<WGPUTextureView, wgpuTextureViewRelease>;
using Sampler = Handle<WGPUSampler, wgpuSamplerRelease>;
using ShaderModule = Handle<WGPUShaderModule, wgpuShaderModuleRelease>;
using BindGroupLayout = Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using BindGroup = Handle<WGPUBindGroup, wgpuBindGroupRelease>;
using PipelineLayout = Handle<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using RenderPipeline = Handle<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using CommandEncoder = Handle<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using CommandBuffer = Handle<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using RenderPassEncoder = Handle<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;

// Text across the C interface: a view of our text, and our copy of the library's.
WGPUStringView string_view(std::string_view text);
std::string to_string(WGPUStringView text);

// Names of the enum values kerv uses, for messages.
std::string_view texture_format_name(WGPUTextureFormat format);
std::string_view backend_name(WGPUBackendType backend);

enum class FeatureLevel { Core, Compatibility };

// What is asked of the adapter and device.
struct ContextOptions {
  FeatureLevel feature_level = FeatureLevel::Core;
  WGPUBackendType backend = WGPUBackendType_Undefined; // any back end
  WGPUPowerPreference power = WGPUPowerPreference_HighPerformance;
  std::vector<WGPUFeatureName> features;
};

struct AdapterDescription {
  std::string vendor;
  std::string architecture;
  std::string device;
  std::string description;
  WGPUBackendType backend = WGPUBackendType_Undefined;
  WGPUAdapterType adapter_type = WGPUAdapterType_Unknown;
};

// Errors that reached the device without an error scope, and the device-lost report. The
// callbacks write here from whatever thread the library calls them on.
class DeviceLog {
public:
  void add_error(WGPUErrorType type, std::string message);
  void set_lost(WGPUDeviceLostReason reason, std::string message);
  std::vector<std::string> take_errors();
  std::string lost_message() const;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> errors_;
  std::string lost_;
};

// Creates an instance that allows timed waits (every wait here is a timed wait).
std::expected<Instance, GpuError> create_instance();

// An X11 window, as the window layer hands it over.
struct XlibWindow {
  void* display = nullptr;
  std::uint64_t window = 0;
};
std::expected<Surface, GpuError> create_surface(WGPUInstance instance, const XlibWindow& window);

// Instance, adapter, device and queue, released in the order queue, device, adapter,
// instance. Resources made from it and any surface must be dropped before it.
class GpuContext {
public:
  // Requests the adapter (compatible with `surface` when one is given) and the device with
  // the default limits, waiting for both. An adapter of the Null back end is refused unless
  // the options name that back end.
  static std::expected<GpuContext, GpuError> create(Instance instance,
                                                    const ContextOptions& options,
                                                    WGPUSurface surface = nullptr);
  static std::expected<GpuContext, GpuError> create(const ContextOptions& options);

  GpuContext(GpuContext&&) noexcept = default;
  GpuContext& operator=(GpuContext&&) noexcept = default;
  ~GpuContext();

  WGPUInstance instance() const { return instance_.get(); }
  WGPUAdapter adapter() const { return adapter_.get(); }
  WGPUDevice device() const { return device_.get(); }
  WGPUQueue queue() const { return queue_.get(); }
  const AdapterDescription& adapter_description() const { return description_; }
  DeviceLog& log() const { return *log_; }

  // Waits for a future of a WaitAnyOnly callback.
  std::expected<void, GpuError> wait(WGPUFuture future) const;

  // Runs `make` inside validation and out-of-memory error scopes: the first error caught
  // becomes the result.
  template <class F> auto checked(F&& make) const -> std::expected<decltype(make()), GpuError> {
    push_scopes();
    auto made = make();
    if (auto popped = pop_scopes(); !popped) {
      return std::unexpected(popped.error());
    }
    return made;
  }
  std::expected<void, GpuError> checked_void(const auto& work) const {
    push_scopes();
    work();
    return pop_scopes();
  }

  // Submits one encoder's commands.
  void submit(CommandEncoder encoder) const;

private:
  GpuContext() = default;
  void push_scopes() const;
  std::expected<void, GpuError> pop_scopes() const;

  // Declared first so it outlives every callback the handles below can still raise.
  std::unique_ptr<DeviceLog> log_;
  Instance instance_;
  Adapter adapter_;
  Device device_;
  Queue queue_;
  AdapterDescription description_;
};

// Makes a shader module from WGSL text; compiler errors are the result.
std::expected<ShaderModule, GpuError> create_wgsl_module(const GpuContext& gpu,
                                                         std::string_view label,
                                                         std::string_view wgsl);

// A 2-D texture with one layer, one mip level and one sample.
std::expected<Texture, GpuError> create_texture_2d(const GpuContext& gpu, std::string_view label,
                                                   std::uint32_t width, std::uint32_t height,
                                                   WGPUTextureFormat format,
                                                   WGPUTextureUsage usage);
TextureView default_view(WGPUTexture texture);

// Pixels read back from a texture, four bytes a pixel, rows without padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Copies a four-byte-a-pixel 2-D texture (usage CopySrc) into a mapped buffer, rows padded to
// 256 bytes, waits for the map and strips the padding.
std::expected<Image, GpuError> read_back_rgba(const GpuContext& gpu, WGPUTexture texture);

} // namespace kerv_gpu
