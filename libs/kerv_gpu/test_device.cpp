#include "kerv_gpu/test_device.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "kerv_gpu/png.hpp"

namespace kerv_gpu {

bool gpu_required() {
  const char* value = std::getenv("KERV_REQUIRE_CORE_GPU");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::expected<TestDevice, GpuError> TestDevice::create(FeatureLevel level) {
  ContextOptions options;
  options.feature_level = level;
  auto gpu = GpuContext::create(options);
  if (!gpu) {
    return std::unexpected(gpu.error());
  }
  return TestDevice(std::move(*gpu));
}

TestDevice::~TestDevice() {
  if (!gpu_ || !last_frame_ || !::testing::Test::HasFailure()) {
    return;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr
                         ? std::string(info->test_suite_name()) + "." + info->name()
                         : std::string("gpu-test");
  for (char& c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  std::error_code ignored;
  std::filesystem::path dir;
  if (const char* out = std::getenv("KERV_TEST_OUTPUT_DIR"); out != nullptr && *out != '\0') {
    dir = out;
  } else {
    dir = std::filesystem::temp_directory_path(ignored);
  }
  std::filesystem::create_directories(dir, ignored);
  const auto path = dir / (name + ".png");
  if (auto written = write_png(path, *last_frame_); written) {
    std::cerr << "frame of the failed test written to " << path.string() << "\n";
  } else {
    std::cerr << "frame of the failed test not written: " << written.error() << "\n";
  }
}

std::expected<Image, GpuError> TestDevice::read_back_rgba(WGPUTexture texture) {
  auto image = kerv_gpu::read_back_rgba(*gpu_, texture);
  if (image) {
    last_frame_ = *image;
  }
  return image;
}

void GpuTest::SetUp() {
  auto device = TestDevice::create(FeatureLevel::Core);
  if (!device) {
    if (gpu_required()) {
      FAIL() << "no WebGPU core adapter: " << device.error().message;
    }
    GTEST_SKIP() << "no WebGPU core adapter: " << device.error().message;
  }
  device_.emplace(std::move(*device));
}

} // namespace kerv_gpu
