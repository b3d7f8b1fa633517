#include "kerv_app/menu_compositor.hpp"

#include <array>
#include <stdexcept>

namespace kerv_app {

namespace {

constexpr std::string_view kWgsl = R"(@group(0) @binding(0) var picture: texture_2d<f32>;
@group(0) @binding(1) var picture_sampler: sampler;
// G-effect veils on the flight canvas: x redout, y blackout, both 0..1 levels.
// Zero everywhere except live flight.
@group(0) @binding(2) var<uniform> veil: vec4<f32>;

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

// One triangle that covers the whole target; uv (0, 0) at its top-left.
@vertex
fn vertex(@builtin(vertex_index) index: u32) -> VertexOutput {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0),
                                    vec2<f32>(-1.0, 3.0));
  let corner = corners[index];
  var out: VertexOutput;
  out.position = vec4<f32>(corner, 0.0, 1.0);
  out.uv = vec2<f32>((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
  return out;
}

fn to_srgb(c: vec3<f32>) -> vec3<f32> {
  let high = 1.055 * pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.4)) - 0.055;
  return select(high, c * 12.92, c <= vec3<f32>(0.0031308));
}

fn from_srgb(c: vec3<f32>) -> vec3<f32> {
  let high = pow((max(c, vec3<f32>(0.0)) + 0.055) / 1.055, vec3<f32>(2.4));
  return select(high, c / 12.92, c <= vec3<f32>(0.04045));
}

// Edges (radius 1) are fully covered at level 2/3, the centre at level 1.
fn coverage(level: f32, radius: f32) -> f32 {
  return clamp(level * 1.5 - 0.5 * (1.0 - clamp(radius, 0.0, 1.0)), 0.0, 1.0);
}

// Straight-alpha "over", so the result still blends onto the world behind the canvas.
fn over(pixel: vec4<f32>, colour: vec3<f32>, a: f32) -> vec4<f32> {
  let under = pixel.a * (1.0 - a);
  let alpha = a + under;
  return vec4<f32>((colour * a + pixel.rgb * under) / max(alpha, 0.000001), alpha);
}

@fragment
fn fragment(frag: VertexOutput) -> @location(0) vec4<f32> {
  let picture_colour = textureSample(picture, picture_sampler, frag.uv);
  if (veil.x <= 0.0 && veil.y <= 0.0) {
    return picture_colour;
  }
  let size = vec2<f32>(textureDimensions(picture));
  let radius = length((frag.uv - vec2<f32>(0.5, 0.5)) * size) / max(length(size * 0.5), 1.0);
  // The veil works on encoded (byte-like) values.
  var pixel = vec4<f32>(to_srgb(picture_colour.rgb), picture_colour.a);
  let red = coverage(veil.x, radius);
  if (red > 0.0) {
    pixel = over(pixel, vec3<f32>(150.0 / 255.0, 0.0, 0.0), red);
  }
  let black = coverage(veil.y, radius);
  if (black > 0.0) {
    pixel = over(pixel, vec3<f32>(0.0, 0.0, 0.0), black);
  }
  return vec4<f32>(from_srgb(pixel.rgb), pixel.a);
}
)";

using kerv_gpu::string_view;

} // namespace

std::string_view menu_compositor_wgsl() { return kWgsl; }

std::expected<MenuCompositor, kerv_gpu::GpuError>
MenuCompositor::create(const kerv_gpu::GpuContext& gpu, WGPUTextureFormat target_format) {
  MenuCompositor compositor;
  const WGPUDevice device = gpu.device();

  auto canvas = kerv_gpu::create_texture_2d(
      gpu, "Retail menu canvas", kMenuCanvasWidth, kMenuCanvasHeight,
      WGPUTextureFormat_RGBA8UnormSrgb, WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding);
  if (!canvas) {
    return std::unexpected(canvas.error());
  }
  compositor.canvas_ = std::move(*canvas);
  compositor.canvas_view_ = kerv_gpu::default_view(compositor.canvas_.get());

  WGPUSamplerDescriptor sampler{};
  sampler.addressModeU = WGPUAddressMode_ClampToEdge;
  sampler.addressModeV = WGPUAddressMode_ClampToEdge;
  sampler.addressModeW = WGPUAddressMode_ClampToEdge;
  // Magnified retail pixels stay sharp; a shrunk canvas is filtered.
  sampler.magFilter = WGPUFilterMode_Nearest;
  sampler.minFilter = WGPUFilterMode_Linear;
  sampler.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  sampler.lodMinClamp = 0.0f;
  sampler.lodMaxClamp = 32.0f;
  sampler.compare = WGPUCompareFunction_Undefined;
  sampler.maxAnisotropy = 1;
  auto made_sampler =
      gpu.checked([&] { return kerv_gpu::Sampler(wgpuDeviceCreateSampler(device, &sampler)); });
  if (!made_sampler) {
    return std::unexpected(made_sampler.error());
  }
  compositor.sampler_ = std::move(*made_sampler);

  auto module = kerv_gpu::create_wgsl_module(gpu, "Menu compositor", kWgsl);
  if (!module) {
    return std::unexpected(module.error());
  }
  compositor.module_ = std::move(*module);

  WGPUBlendState blend{};
  blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha};
  blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
  WGPUColorTargetState target{};
  target.format = target_format;
  target.blend = &blend;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = compositor.module_.get();
  fragment.entryPoint = string_view("fragment");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPURenderPipelineDescriptor pipeline{};
  pipeline.label = string_view("Menu");
  pipeline.vertex.module = compositor.module_.get();
  pipeline.vertex.entryPoint = string_view("vertex");
  pipeline.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  pipeline.primitive.frontFace = WGPUFrontFace_CCW;
  pipeline.primitive.cullMode = WGPUCullMode_None;
  pipeline.multisample.count = 1;
  pipeline.multisample.mask = 0xFFFFFFFFu;
  pipeline.fragment = &fragment;
  auto made_pipeline = gpu.checked(
      [&] { return kerv_gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &pipeline)); });
  if (!made_pipeline) {
    return std::unexpected(made_pipeline.error());
  }
  compositor.pipeline_ = std::move(*made_pipeline);

  WGPUBufferDescriptor veil{};
  veil.label = string_view("G-effect veil");
  veil.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
  veil.size = 16;
  auto made_veil =
      gpu.checked([&] { return kerv_gpu::Buffer(wgpuDeviceCreateBuffer(device, &veil)); });
  if (!made_veil) {
    return std::unexpected(made_veil.error());
  }
  compositor.veil_ = std::move(*made_veil);

  kerv_gpu::BindGroupLayout layout(
      wgpuRenderPipelineGetBindGroupLayout(compositor.pipeline_.get(), 0));
  std::array<WGPUBindGroupEntry, 3> entries{};
  entries[0].binding = 0;
  entries[0].textureView = compositor.canvas_view_.get();
  entries[1].binding = 1;
  entries[1].sampler = compositor.sampler_.get();
  entries[2].binding = 2;
  entries[2].buffer = compositor.veil_.get();
  entries[2].size = WGPU_WHOLE_SIZE;
  WGPUBindGroupDescriptor group{};
  group.label = string_view("Menu image");
  group.layout = layout.get();
  group.entryCount = entries.size();
  group.entries = entries.data();
  auto made_group =
      gpu.checked([&] { return kerv_gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &group)); });
  if (!made_group) {
    return std::unexpected(made_group.error());
  }
  compositor.bind_group_ = std::move(*made_group);
  compositor.set_veil(gpu, {});
  return compositor;
}

void MenuCompositor::upload_canvas(const kerv_gpu::GpuContext& gpu,
                                   std::span<const std::uint8_t> rgba) const {
  if (rgba.size() != std::size_t{kMenuCanvasWidth} * kMenuCanvasHeight * 4) {
    throw std::logic_error("the menu canvas is 640 by 480 RGBA pixels");
  }
  WGPUTexelCopyTextureInfo destination{};
  destination.texture = canvas_.get();
  destination.aspect = WGPUTextureAspect_All;
  const WGPUTexelCopyBufferLayout layout{0, kMenuCanvasWidth * 4, kMenuCanvasHeight};
  const WGPUExtent3D extent{kMenuCanvasWidth, kMenuCanvasHeight, 1};
  wgpuQueueWriteTexture(gpu.queue(), &destination, rgba.data(), rgba.size(), &layout, &extent);
}

void MenuCompositor::set_veil(const kerv_gpu::GpuContext& gpu, VeilLevels veil) const {
  const std::array<float, 4> levels{veil.redout, veil.blackout, 0.0f, 0.0f};
  wgpuQueueWriteBuffer(gpu.queue(), veil_.get(), 0, levels.data(), sizeof(levels));
}

void MenuCompositor::draw(WGPURenderPassEncoder pass) const {
  wgpuRenderPassEncoderSetPipeline(pass, pipeline_.get());
  wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group_.get(), 0, nullptr);
  wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

} // namespace kerv_app
