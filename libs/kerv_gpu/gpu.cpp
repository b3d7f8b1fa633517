#include "kerv_gpu/gpu.hpp"

#include <array>
#include <cstring>

#include "kerv_gpu/webgpu_layout_checks.hpp"

namespace kerv_gpu {

namespace {

constexpr std::uint64_t kForever = UINT64_MAX;

struct AdapterReply {
  WGPURequestAdapterStatus status = WGPURequestAdapterStatus_Error;
  WGPUAdapter adapter = nullptr;
  std::string message;
};

struct DeviceReply {
  WGPURequestDeviceStatus status = WGPURequestDeviceStatus_Error;
  WGPUDevice device = nullptr;
  std::string message;
};

struct ScopeReply {
  bool called = false;
  WGPUPopErrorScopeStatus status = WGPUPopErrorScopeStatus_Error;
  WGPUErrorType type = WGPUErrorType_NoError;
  std::string message;
};

struct MapReply {
  WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;
  std::string message;
};

std::string_view error_type_name(WGPUErrorType type) {
  switch (type) {
  case WGPUErrorType_NoError:
    return "no error";
  case WGPUErrorType_Validation:
    return "validation";
  case WGPUErrorType_OutOfMemory:
    return "out of memory";
  case WGPUErrorType_Internal:
    return "internal";
  default:
    return "unknown";
  }
}

std::expected<void, GpuError> wait_on(WGPUInstance instance, WGPUFuture future) {
  WGPUFutureWaitInfo info{future, 0};
  const WGPUWaitStatus status = wgpuInstanceWaitAny(instance, 1, &info, kForever);
  if (status != WGPUWaitStatus_Success || info.completed == 0) {
    return std::unexpected(
        GpuError{"waiting for the GPU failed (status " + std::to_string(status) + ")"});
  }
  return {};
}

} // namespace

WGPUStringView string_view(std::string_view text) { return {text.data(), text.size()}; }

std::string to_string(WGPUStringView text) {
  if (text.data == nullptr) {
    return {};
  }
  if (text.length == WGPU_STRLEN) {
    return std::string(text.data);
  }
  return std::string(text.data, text.length);
}

std::string_view texture_format_name(WGPUTextureFormat format) {
  switch (format) {
  case WGPUTextureFormat_RGBA8Unorm:
    return "RGBA8Unorm";
  case WGPUTextureFormat_RGBA8UnormSrgb:
    return "RGBA8UnormSrgb";
  case WGPUTextureFormat_BGRA8Unorm:
    return "BGRA8Unorm";
  case WGPUTextureFormat_BGRA8UnormSrgb:
    return "BGRA8UnormSrgb";
  case WGPUTextureFormat_Depth32Float:
    return "Depth32Float";
  default:
    return "other format";
  }
}

std::string_view backend_name(WGPUBackendType backend) {
  switch (backend) {
  case WGPUBackendType_Null:
    return "Null";
  case WGPUBackendType_Vulkan:
    return "Vulkan";
  case WGPUBackendType_OpenGL:
    return "OpenGL";
  case WGPUBackendType_OpenGLES:
    return "OpenGLES";
  case WGPUBackendType_D3D12:
    return "D3D12";
  case WGPUBackendType_D3D11:
    return "D3D11";
  case WGPUBackendType_Metal:
    return "Metal";
  default:
    return "other";
  }
}

void DeviceLog::add_error(WGPUErrorType type, std::string message) {
  std::lock_guard lock(mutex_);
  errors_.push_back(std::string(error_type_name(type)) + " error: " + std::move(message));
}

void DeviceLog::set_lost(WGPUDeviceLostReason reason, std::string message) {
  std::lock_guard lock(mutex_);
  lost_ = "device lost (reason " + std::to_string(reason) + "): " + std::move(message);
}

std::vector<std::string> DeviceLog::take_errors() {
  std::lock_guard lock(mutex_);
  return std::exchange(errors_, {});
}

std::string DeviceLog::lost_message() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

std::expected<Instance, GpuError> create_instance() {
  WGPUInstanceDescriptor descriptor{};
  descriptor.capabilities.timedWaitAnyEnable = 1;
  descriptor.capabilities.timedWaitAnyMaxCount = 1;
  Instance instance(wgpuCreateInstance(&descriptor));
  if (!instance) {
    return std::unexpected(GpuError{"the GPU interface could not create an instance"});
  }
  return instance;
}

std::expected<Surface, GpuError> create_surface(WGPUInstance instance, const XlibWindow& window) {
  WGPUSurfaceSourceXlibWindow source{};
  source.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
  source.display = window.display;
  source.window = window.window;
  WGPUSurfaceDescriptor descriptor{};
  descriptor.nextInChain = &source.chain;
  Surface surface(wgpuInstanceCreateSurface(instance, &descriptor));
  if (!surface) {
    return std::unexpected(GpuError{"the GPU interface could not create a surface for the window"});
  }
  return surface;
}

GpuContext::~GpuContext() = default;

std::expected<GpuContext, GpuError> GpuContext::create(const ContextOptions& options) {
  auto instance = create_instance();
  if (!instance) {
    return std::unexpected(instance.error());
  }
  return create(std::move(*instance), options);
}

std::expected<GpuContext, GpuError> GpuContext::create(Instance instance,
                                                       const ContextOptions& options,
                                                       WGPUSurface surface) {
  GpuContext gpu;
  gpu.log_ = std::make_unique<DeviceLog>();
  gpu.instance_ = std::move(instance);

  WGPURequestAdapterOptions adapter_options{};
  adapter_options.featureLevel = options.feature_level == FeatureLevel::Core
                                     ? WGPUFeatureLevel_Core
                                     : WGPUFeatureLevel_Compatibility;
  adapter_options.powerPreference = options.power;
  adapter_options.backendType = options.backend;
  adapter_options.compatibleSurface = surface;
  AdapterReply adapter_reply;
  WGPURequestAdapterCallbackInfo adapter_callback{};
  adapter_callback.mode = WGPUCallbackMode_WaitAnyOnly;
  adapter_callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                 WGPUStringView message, void* reply, void*) {
    auto& out = *static_cast<AdapterReply*>(reply);
    out.status = status;
    out.adapter = adapter;
    out.message = to_string(message);
  };
  adapter_callback.userdata1 = &adapter_reply;
  if (auto waited = gpu.wait(
          wgpuInstanceRequestAdapter(gpu.instance(), &adapter_options, adapter_callback));
      !waited) {
    return std::unexpected(waited.error());
  }
  gpu.adapter_ = Adapter(adapter_reply.adapter);
  if (adapter_reply.status != WGPURequestAdapterStatus_Success || !gpu.adapter_) {
    std::string message = adapter_reply.message.empty() ? std::string("no suitable adapter")
                                                        : adapter_reply.message;
    return std::unexpected(GpuError{std::move(message)});
  }

  WGPUAdapterInfo info{};
  if (wgpuAdapterGetInfo(gpu.adapter(), &info) == WGPUStatus_Success) {
    gpu.description_ = {to_string(info.vendor), to_string(info.architecture),
                        to_string(info.device), to_string(info.description),
                        info.backendType,       info.adapterType};
    wgpuAdapterInfoFreeMembers(info);
  }
  // The Null back end validates but draws nothing; it serves only when asked for by name.
  if (gpu.description_.backend == WGPUBackendType_Null && options.backend != WGPUBackendType_Null) {
    return std::unexpected(
        GpuError{"only the Null back end is available, which does not render (no GPU driver)"});
  }

  WGPUDeviceDescriptor device_descriptor{};
  device_descriptor.requiredFeatureCount = options.features.size();
  device_descriptor.requiredFeatures = options.features.data();
  device_descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  device_descriptor.deviceLostCallbackInfo.callback =
      [](WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void* log,
         void*) { static_cast<DeviceLog*>(log)->set_lost(reason, to_string(message)); };
  device_descriptor.deviceLostCallbackInfo.userdata1 = gpu.log_.get();
  device_descriptor.uncapturedErrorCallbackInfo.callback =
      [](WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void* log, void*) {
        static_cast<DeviceLog*>(log)->add_error(type, to_string(message));
      };
  device_descriptor.uncapturedErrorCallbackInfo.userdata1 = gpu.log_.get();
  DeviceReply device_reply;
  WGPURequestDeviceCallbackInfo device_callback{};
  device_callback.mode = WGPUCallbackMode_WaitAnyOnly;
  device_callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device,
                                WGPUStringView message, void* reply, void*) {
    auto& out = *static_cast<DeviceReply*>(reply);
    out.status = status;
    out.device = device;
    out.message = to_string(message);
  };
  device_callback.userdata1 = &device_reply;
  if (auto waited = gpu.wait(
          wgpuAdapterRequestDevice(gpu.adapter(), &device_descriptor, device_callback));
      !waited) {
    return std::unexpected(waited.error());
  }
  gpu.device_ = Device(device_reply.device);
  if (device_reply.status != WGPURequestDeviceStatus_Success || !gpu.device_) {
    return std::unexpected(GpuError{"device request failed: " + device_reply.message});
  }
  gpu.queue_ = Queue(wgpuDeviceGetQueue(gpu.device()));
  return gpu;
}

std::expected<void, GpuError> GpuContext::wait(WGPUFuture future) const {
  return wait_on(instance_.get(), future);
}

void GpuContext::push_scopes() const {
  wgpuDevicePushErrorScope(device(), WGPUErrorFilter_OutOfMemory);
  wgpuDevicePushErrorScope(device(), WGPUErrorFilter_Validation);
}

std::expected<void, GpuError> GpuContext::pop_scopes() const {
  std::expected<void, GpuError> result;
  for (int scope = 0; scope < 2; ++scope) {
    ScopeReply reply;
    WGPUPopErrorScopeCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type,
                           WGPUStringView message, void* out, void*) {
      auto& r = *static_cast<ScopeReply*>(out);
      r.called = true;
      r.status = status;
      r.type = type;
      r.message = to_string(message);
    };
    callback.userdata1 = &reply;
    auto waited = wait(wgpuDevicePopErrorScope(device(), callback));
    if (!result) {
      continue; // the first error stands; the other scope is still popped
    }
    if (!waited) {
      result = std::unexpected(waited.error());
    } else if (reply.status != WGPUPopErrorScopeStatus_Success) {
      result = std::unexpected(GpuError{"error scope could not be read: " + reply.message});
    } else if (reply.type != WGPUErrorType_NoError) {
      result = std::unexpected(GpuError{reply.message});
    }
  }
  return result;
}

void GpuContext::submit(CommandEncoder encoder) const {
  CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  WGPUCommandBuffer raw = commands.get();
  wgpuQueueSubmit(queue(), 1, &raw);
}

std::expected<ShaderModule, GpuError> create_wgsl_module(const GpuContext& gpu,
                                                         std::string_view label,
                                                         std::string_view wgsl) {
  WGPUShaderSourceWGSL source{};
  source.chain.sType = WGPUSType_ShaderSourceWGSL;
  source.code = string_view(wgsl);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &source.chain;
  descriptor.label = string_view(label);
  return gpu.checked(
      [&] { return ShaderModule(wgpuDeviceCreateShaderModule(gpu.device(), &descriptor)); });
}

std::expected<Texture, GpuError> create_texture_2d(const GpuContext& gpu, std::string_view label,
                                                   std::uint32_t width, std::uint32_t height,
                                                   WGPUTextureFormat format,
                                                   WGPUTextureUsage usage) {
  WGPUTextureDescriptor descriptor{};
  descriptor.label = string_view(label);
  descriptor.usage = usage;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {width, height, 1};
  descriptor.format = format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = 1;
  return gpu.checked([&] { return Texture(wgpuDeviceCreateTexture(gpu.device(), &descriptor)); });
}

TextureView default_view(WGPUTexture texture) {
  return TextureView(wgpuTextureCreateView(texture, nullptr));
}

std::expected<Image, GpuError> read_back_rgba(const GpuContext& gpu, WGPUTexture texture) {
  switch (wgpuTextureGetFormat(texture)) {
  case WGPUTextureFormat_RGBA8Unorm:
  case WGPUTextureFormat_RGBA8UnormSrgb:
  case WGPUTextureFormat_BGRA8Unorm:
  case WGPUTextureFormat_BGRA8UnormSrgb:
    break;
  default:
    return std::unexpected(GpuError{"read-back needs a texture of four bytes a pixel"});
  }
  Image image;
  image.width = wgpuTextureGetWidth(texture);
  image.height = wgpuTextureGetHeight(texture);
  const std::uint32_t row_bytes = image.width * 4;
  const std::uint32_t padded_row = (row_bytes + 255) / 256 * 256;
  const std::uint64_t size = std::uint64_t{padded_row} * image.height;
  if (size == 0) {
    return image;
  }

  WGPUBufferDescriptor buffer_descriptor{};
  buffer_descriptor.label = string_view("Read-back");
  buffer_descriptor.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead;
  buffer_descriptor.size = size;
  auto buffer = gpu.checked(
      [&] { return Buffer(wgpuDeviceCreateBuffer(gpu.device(), &buffer_descriptor)); });
  if (!buffer) {
    return std::unexpected(buffer.error());
  }

  auto copied = gpu.checked_void([&] {
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr));
    WGPUTexelCopyTextureInfo source{};
    source.texture = texture;
    source.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferInfo destination{};
    destination.layout.bytesPerRow = padded_row;
    destination.layout.rowsPerImage = image.height;
    destination.buffer = buffer->get();
    const WGPUExtent3D extent{image.width, image.height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
    gpu.submit(std::move(encoder));
  });
  if (!copied) {
    return std::unexpected(copied.error());
  }

  MapReply reply;
  WGPUBufferMapCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView message, void* out, void*) {
    auto& r = *static_cast<MapReply*>(out);
    r.status = status;
    r.message = to_string(message);
  };
  callback.userdata1 = &reply;
  if (auto waited =
          gpu.wait(wgpuBufferMapAsync(buffer->get(), WGPUMapMode_Read, 0, size, callback));
      !waited) {
    return std::unexpected(waited.error());
  }
  if (reply.status != WGPUMapAsyncStatus_Success) {
    return std::unexpected(GpuError{"read-back buffer could not be mapped: " + reply.message});
  }
  const auto* mapped =
      static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(buffer->get(), 0, size));
  if (mapped == nullptr) {
    wgpuBufferUnmap(buffer->get());
    return std::unexpected(GpuError{"read-back buffer has no mapped range"});
  }
  image.rgba.resize(std::size_t{row_bytes} * image.height);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    std::memcpy(image.rgba.data() + std::size_t{row} * row_bytes,
                mapped + std::size_t{row} * padded_row, row_bytes);
  }
  wgpuBufferUnmap(buffer->get());
  const WGPUTextureFormat format = wgpuTextureGetFormat(texture);
  if (format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb) {
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      std::swap(image.rgba[i], image.rgba[i + 2]);
    }
  }
  return image;
}

} // namespace kerv_gpu
