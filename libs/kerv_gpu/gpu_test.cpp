#include "kerv_gpu/gpu.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kerv_gpu/test_device.hpp"

namespace kerv_gpu {
namespace {

using ::testing::HasSubstr;

class GpuLayer : public GpuTest {};

// The header's enum numbers must be the library's: a texture made with a format reports that
// format back, and the library's own message for a deliberately invalid texture of that
// format names it in the library's words.
TEST_F(GpuLayer, TextureFormatsAreTheLibrarysNumbers) {
  const std::array formats{WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8UnormSrgb,
                           WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8UnormSrgb,
                           WGPUTextureFormat_Depth32Float};
  for (const WGPUTextureFormat format : formats) {
    SCOPED_TRACE(std::string(texture_format_name(format)));
    auto texture = create_texture_2d(gpu(), "format check", 4, 4, format,
                                     WGPUTextureUsage_RenderAttachment);
    ASSERT_TRUE(texture) << texture.error().message;
    EXPECT_EQ(wgpuTextureGetFormat(texture->get()), format);

    // A view format of another size class is refused for every format; the message quotes it.
    const WGPUTextureFormat view_format = WGPUTextureFormat_R8Unorm;
    WGPUTextureDescriptor bad{};
    bad.usage = WGPUTextureUsage_RenderAttachment;
    bad.dimension = WGPUTextureDimension_2D;
    bad.size = {4, 4, 1};
    bad.format = format;
    bad.mipLevelCount = 1;
    bad.sampleCount = 1;
    bad.viewFormatCount = 1;
    bad.viewFormats = &view_format;
    auto refused =
        gpu().checked([&] { return Texture(wgpuDeviceCreateTexture(gpu().device(), &bad)); });
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message,
                HasSubstr("TextureFormat::" + std::string(texture_format_name(format))));
    EXPECT_THAT(refused.error().message, HasSubstr("TextureFormat::R8Unorm"));
  }
}

TEST_F(GpuLayer, ClearedTextureReadsBackItsBytes) {
  struct Case {
    WGPUTextureFormat format;
    WGPUColor clear;
    std::array<int, 4> bytes;
  };
  // 0.2, 0.4 and 0.6 are exact in bytes; linear 0.5 encodes to sRGB 188.
  const std::array cases{
      Case{WGPUTextureFormat_RGBA8Unorm, {0.2, 0.4, 0.6, 1.0}, {51, 102, 153, 255}},
      Case{WGPUTextureFormat_RGBA8UnormSrgb, {0.5, 0.0, 1.0, 0.4}, {188, 0, 255, 102}},
      Case{WGPUTextureFormat_BGRA8Unorm, {0.2, 0.4, 0.6, 1.0}, {51, 102, 153, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(texture_format_name(c.format)));
    auto texture = create_texture_2d(gpu(), "clear check", 3, 2, c.format,
                                     WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
    ASSERT_TRUE(texture) << texture.error().message;
    TextureView view = default_view(texture->get());
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu().device(), nullptr));
    WGPURenderPassColorAttachment attachment{};
    attachment.view = view.get();
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.loadOp = WGPULoadOp_Clear;
    attachment.storeOp = WGPUStoreOp_Store;
    attachment.clearValue = c.clear;
    WGPURenderPassDescriptor pass{};
    pass.colorAttachmentCount = 1;
    pass.colorAttachments = &attachment;
    RenderPassEncoder encoder_pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
    wgpuRenderPassEncoderEnd(encoder_pass.get());
    encoder_pass.reset();
    gpu().submit(std::move(encoder));

    auto image = device().read_back_rgba(texture->get());
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->rgba.size(), 3u * 2u * 4u);
    for (std::size_t i = 0; i < image->rgba.size(); ++i) {
      EXPECT_NEAR(image->rgba[i], c.bytes[i % 4], c.format == WGPUTextureFormat_RGBA8UnormSrgb)
          << "byte " << i;
    }
  }
}

// Widths whose rows are shorter than, equal to and longer than the 256-byte copy alignment.
TEST_F(GpuLayer, ReadBackStripsRowPadding) {
  for (const std::uint32_t width : {1u, 63u, 64u, 65u, 640u}) {
    SCOPED_TRACE(width);
    const std::uint32_t height = 3;
    auto texture = create_texture_2d(gpu(), "padding check", width, height,
                                     WGPUTextureFormat_RGBA8Unorm,
                                     WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc);
    ASSERT_TRUE(texture) << texture.error().message;
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / (width * 4)) & 0xFF);
    }
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = texture->get();
    destination.aspect = WGPUTextureAspect_All;
    const WGPUTexelCopyBufferLayout layout{0, width * 4, height};
    const WGPUExtent3D extent{width, height, 1};
    wgpuQueueWriteTexture(gpu().queue(), &destination, pixels.data(), pixels.size(), &layout,
                          &extent);
    auto image = device().read_back_rgba(texture->get());
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(image->rgba, pixels);
  }
}

constexpr std::string_view kBrokenWgsl = R"(
@fragment fn main() -> @location(0) vec4<f32> {
  return vec4<f32>(1.0, 0.0, 0.0, 1.0)
}
)";

TEST_F(GpuLayer, WgslErrorsReachTheErrorCallbackAndScopes) {
  auto scoped = create_wgsl_module(gpu(), "broken", kBrokenWgsl);
  ASSERT_FALSE(scoped);
  EXPECT_THAT(scoped.error().message, HasSubstr("error: expected ';'"));

  // Without a scope the same diagnostic reaches the uncaptured-error callback.
  WGPUShaderSourceWGSL source{};
  source.chain.sType = WGPUSType_ShaderSourceWGSL;
  source.code = string_view(kBrokenWgsl);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &source.chain;
  ShaderModule module(wgpuDeviceCreateShaderModule(gpu().device(), &descriptor));
  wgpuInstanceProcessEvents(gpu().instance());
  const auto errors = gpu().log().take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("validation error:"));
  EXPECT_THAT(errors[0], HasSubstr("error: expected ';'"));

  auto good = create_wgsl_module(gpu(), "good", R"(
@fragment fn main() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 0.0, 0.0, 1.0); }
)");
  EXPECT_TRUE(good) << good.error().message;
  EXPECT_TRUE(gpu().log().take_errors().empty());
}

// The Null back end validates everything and renders nothing: it is had only by name.
TEST(GpuContext, NullBackEndOnlyByName) {
  ContextOptions options;
  options.backend = WGPUBackendType_Null;
  auto null = GpuContext::create(options);
  ASSERT_TRUE(null) << null.error().message;
  EXPECT_EQ(null->adapter_description().backend, WGPUBackendType_Null);
  auto broken = create_wgsl_module(*null, "broken", kBrokenWgsl);
  ASSERT_FALSE(broken);
  EXPECT_THAT(broken.error().message, HasSubstr("error: expected ';'"));
}

TEST_F(GpuLayer, AdapterIsDescribed) {
  const AdapterDescription& adapter = gpu().adapter_description();
  // A rendering back end under one of the header's numbers (the enum check for back ends).
  EXPECT_NE(backend_name(adapter.backend), "other") << adapter.backend;
  EXPECT_NE(adapter.backend, WGPUBackendType_Null);
  EXPECT_FALSE(adapter.device.empty() && adapter.description.empty());
}

} // namespace
} // namespace kerv_gpu
