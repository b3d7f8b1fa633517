// One offscreen frame at 640 × 480 (render, copy to a buffer, map): a single triangle, and a
// lit, depth-tested 32,768-triangle terrain mesh.
#include <benchmark/benchmark.h>

#include <array>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "kerv_gpu/gpu.hpp"

namespace {

using namespace kerv_gpu;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

constexpr std::string_view kTriangleWgsl = R"(
@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  var p = array<vec2<f32>, 3>(vec2<f32>(0.0, 0.7), vec2<f32>(-0.7, -0.7), vec2<f32>(0.7, -0.7));
  return vec4<f32>(p[i], 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 0.5, 0.2, 1.0); }
)";

// Vertices are pulled from a storage buffer (position and normal, two vec4 each).
constexpr std::string_view kTerrainWgsl = R"(
struct Vertex { position: vec4<f32>, normal: vec4<f32> };
@group(0) @binding(0) var<storage, read> vertices: array<Vertex>;
struct Out { @builtin(position) position: vec4<f32>, @location(0) normal: vec3<f32> };
@vertex fn vs(@builtin(vertex_index) i: u32) -> Out {
  let v = vertices[i];
  // A camera above the south edge looking north and down, 60 degree field of view.
  let eye = vec3<f32>(0.0, 1.2, -2.2);
  let p = v.position.xyz - eye;
  let c = cos(0.5);
  let s = sin(0.5);
  let view = vec3<f32>(p.x, c * p.y + s * p.z, -s * p.y + c * p.z);
  let f = 1.0 / tan(0.5236);
  let near = 0.05;
  var out: Out;
  out.position = vec4<f32>(view.x * f * 0.75, view.y * f, view.z - near, view.z);
  out.normal = v.normal.xyz;
  return out;
}
@fragment fn fs(in: Out) -> @location(0) vec4<f32> {
  let light = normalize(vec3<f32>(0.4, 0.8, 0.3));
  let lit = 0.2 + 0.8 * max(dot(normalize(in.normal), light), 0.0);
  return vec4<f32>(vec3<f32>(0.35, 0.55, 0.25) * lit, 1.0);
}
)";

std::vector<float> terrain_vertices(int cells) {
  auto height = [](float x, float z) {
    return 0.15f * std::sin(x * 5.0f) * std::cos(z * 4.0f) + 0.05f * std::sin(x * 17.0f + z * 11.0f);
  };
  auto point = [&](int i, int j) {
    const float x = -1.0f + 2.0f * float(i) / float(cells);
    const float z = -1.0f + 2.0f * float(j) / float(cells);
    return std::array<float, 3>{x, height(x, z), z};
  };
  std::vector<float> out;
  out.reserve(std::size_t(cells) * cells * 6 * 8);
  auto emit_triangle = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    const std::array<float, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const std::array<float, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
    if (n[1] < 0) {
      n = {-n[0], -n[1], -n[2]};
    }
    for (const auto& p : std::array{a, b, c}) {
      out.insert(out.end(), {p[0], p[1], p[2], 1.0f, n[0], n[1], n[2], 0.0f});
    }
  };
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      emit_triangle(point(i, j), point(i + 1, j), point(i, j + 1));
      emit_triangle(point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
    }
  }
  return out;
}

struct Scene {
  explicit Scene(GpuContext context) : gpu(std::move(context)) {}
  GpuContext gpu;
  Texture colour;
  TextureView colour_view;
  Texture depth;
  TextureView depth_view;
  ShaderModule module;
  RenderPipeline pipeline;
  Buffer vertices;
  BindGroup bind_group;
  std::uint32_t vertex_count = 3;
};

std::optional<Scene> make_scene(bool terrain, std::string& error) {
  auto gpu = GpuContext::create(ContextOptions{});
  if (!gpu) {
    error = gpu.error().message;
    return std::nullopt;
  }
  Scene scene(std::move(*gpu));
  const GpuContext& g = scene.gpu;
  auto colour = create_texture_2d(g, "bench colour", kWidth, kHeight, WGPUTextureFormat_RGBA8UnormSrgb,
                                  WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  auto depth = create_texture_2d(g, "bench depth", kWidth, kHeight, WGPUTextureFormat_Depth32Float,
                                 WGPUTextureUsage_RenderAttachment);
  auto module = create_wgsl_module(g, "bench", terrain ? kTerrainWgsl : kTriangleWgsl);
  if (!colour || !depth || !module) {
    error = !colour ? colour.error().message : !depth ? depth.error().message : module.error().message;
    return std::nullopt;
  }
  scene.colour = std::move(*colour);
  scene.colour_view = default_view(scene.colour.get());
  scene.depth = std::move(*depth);
  scene.depth_view = default_view(scene.depth.get());
  scene.module = std::move(*module);

  WGPUColorTargetState target{};
  target.format = WGPUTextureFormat_RGBA8UnormSrgb;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = scene.module.get();
  fragment.entryPoint = string_view("fs");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPUDepthStencilState depth_state{};
  depth_state.format = WGPUTextureFormat_Depth32Float;
  depth_state.depthWriteEnabled = WGPUOptionalBool_True;
  depth_state.depthCompare = WGPUCompareFunction_Less;
  depth_state.stencilFront.compare = WGPUCompareFunction_Always;
  depth_state.stencilBack.compare = WGPUCompareFunction_Always;
  WGPURenderPipelineDescriptor pipeline{};
  pipeline.vertex.module = scene.module.get();
  pipeline.vertex.entryPoint = string_view("vs");
  pipeline.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  pipeline.primitive.cullMode = WGPUCullMode_None;
  pipeline.depthStencil = &depth_state;
  pipeline.multisample.count = 1;
  pipeline.multisample.mask = 0xFFFFFFFFu;
  pipeline.fragment = &fragment;
  auto made = g.checked([&] { return RenderPipeline(wgpuDeviceCreateRenderPipeline(g.device(), &pipeline)); });
  if (!made) {
    error = made.error().message;
    return std::nullopt;
  }
  scene.pipeline = std::move(*made);

  if (terrain) {
    const std::vector<float> data = terrain_vertices(128); // 128 × 128 cells, 32,768 triangles
    scene.vertex_count = static_cast<std::uint32_t>(data.size() / 8);
    WGPUBufferDescriptor buffer{};
    buffer.usage = WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst;
    buffer.size = data.size() * sizeof(float);
    scene.vertices = Buffer(wgpuDeviceCreateBuffer(g.device(), &buffer));
    wgpuQueueWriteBuffer(g.queue(), scene.vertices.get(), 0, data.data(), buffer.size);
    BindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(scene.pipeline.get(), 0));
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.buffer = scene.vertices.get();
    entry.size = WGPU_WHOLE_SIZE;
    WGPUBindGroupDescriptor group{};
    group.layout = layout.get();
    group.entryCount = 1;
    group.entries = &entry;
    scene.bind_group = BindGroup(wgpuDeviceCreateBindGroup(g.device(), &group));
  }
  return scene;
}

std::expected<Image, GpuError> frame(const Scene& scene) {
  const GpuContext& g = scene.gpu;
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(g.device(), nullptr));
  WGPURenderPassColorAttachment colour{};
  colour.view = scene.colour_view.get();
  colour.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  colour.loadOp = WGPULoadOp_Clear;
  colour.storeOp = WGPUStoreOp_Store;
  colour.clearValue = {0.3, 0.45, 0.7, 1.0};
  WGPURenderPassDepthStencilAttachment depth{};
  depth.view = scene.depth_view.get();
  depth.depthLoadOp = WGPULoadOp_Clear;
  depth.depthStoreOp = WGPUStoreOp_Discard;
  depth.depthClearValue = 1.0f;
  WGPURenderPassDescriptor pass{};
  pass.colorAttachmentCount = 1;
  pass.colorAttachments = &colour;
  pass.depthStencilAttachment = &depth;
  RenderPassEncoder render(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
  wgpuRenderPassEncoderSetPipeline(render.get(), scene.pipeline.get());
  if (scene.bind_group) {
    wgpuRenderPassEncoderSetBindGroup(render.get(), 0, scene.bind_group.get(), 0, nullptr);
  }
  wgpuRenderPassEncoderDraw(render.get(), scene.vertex_count, 1, 0, 0);
  wgpuRenderPassEncoderEnd(render.get());
  render.reset();
  g.submit(std::move(encoder));
  return read_back_rgba(g, scene.colour.get());
}

void run(benchmark::State& state, bool terrain) {
  std::string error;
  auto scene = make_scene(terrain, error);
  if (!scene) {
    state.SkipWithError(("no WebGPU core adapter: " + error).c_str());
    return;
  }
  state.SetLabel(scene->gpu.adapter_description().device + " / " +
                 std::string(backend_name(scene->gpu.adapter_description().backend)));
  for (auto _ : state) {
    auto image = frame(*scene);
    if (!image) {
      state.SkipWithError(image.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(image->rgba.data());
  }
}

void BM_FrameTriangle(benchmark::State& state) { run(state, false); }
void BM_FrameLitTerrain32k(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_FrameTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLitTerrain32k)->Unit(benchmark::kMillisecond);

} // namespace
