// Offscreen GPU device for tests: a core-level adapter, read-back that remembers the last
// frame, and a PNG of that frame when the test has failed.
#pragma once

#include <expected>
#include <optional>

#include <gtest/gtest.h>

#include "kerv_gpu/gpu.hpp"

namespace kerv_gpu {

class TestDevice {
public:
  static std::expected<TestDevice, GpuError> create(FeatureLevel level);

  TestDevice(TestDevice&&) noexcept = default;
  TestDevice& operator=(TestDevice&&) noexcept = default;
  // Writes the last frame read back to "<test name>.png" in KERV_TEST_OUTPUT_DIR (else the
  // temporary folder) when the running test has failed.
  ~TestDevice();

  const GpuContext& gpu() const { return *gpu_; }

  std::expected<Image, GpuError> read_back_rgba(WGPUTexture texture);

private:
  explicit TestDevice(GpuContext gpu) : gpu_(std::move(gpu)) {}
  std::optional<GpuContext> gpu_;
  std::optional<Image> last_frame_;
};

// Fixture for tests that render: opens a core-level device, or skips with the reason. With
// KERV_REQUIRE_CORE_GPU set the missing adapter fails the test instead, so a run that must
// render cannot pass without having rendered.
class GpuTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override { device_.reset(); }
  TestDevice& device() { return *device_; }
  const GpuContext& gpu() { return device_->gpu(); }

private:
  std::optional<TestDevice> device_;
};

// Whether a skipped GPU or window test must fail instead.
bool gpu_required();

} // namespace kerv_gpu
