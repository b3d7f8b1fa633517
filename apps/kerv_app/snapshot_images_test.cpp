#include "kerv_app/snapshot_images.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace kerv_app {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SnapshotImages : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kerv-snapshots-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SnapshotImages, MenuSnapshotIsTheCanvasWithoutAlpha) {
  std::vector<std::uint8_t> canvas(640 * 480 * 4);
  for (std::size_t i = 0; i < canvas.size(); ++i) {
    canvas[i] = static_cast<std::uint8_t>(i * 13 + 5);
  }
  // The folders leading to the file are made; an overlay draws on a copy only.
  const fs::path path = dir_ / "a" / "b" / "menu.ppm";
  auto written = write_menu_snapshot(path, canvas, [](std::span<std::uint8_t> copy) {
    copy[0] = 1;
    copy[1] = 2;
    copy[2] = 3;
  });
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(canvas[0], 5);
  const std::string bytes = read_file(path);
  const std::string header = "P6\n640 480\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + 921600);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(bytes.substr(header.size(), 3), std::string("\x01\x02\x03", 3));
  for (const std::size_t pixel : {std::size_t{1}, std::size_t{640 * 480 - 1}}) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(static_cast<std::uint8_t>(bytes[header.size() + pixel * 3 + c]), canvas[pixel * 4 + c]);
    }
  }

  // Writing again replaces the file.
  ASSERT_TRUE(write_menu_snapshot(path, canvas));
  EXPECT_EQ(read_file(path).size(), header.size() + 921600);
}

TEST_F(SnapshotImages, MenuSnapshotReportsUnwritablePlaces) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  const std::vector<std::uint8_t> canvas(640 * 480 * 4);
  auto under_file = write_menu_snapshot(dir_ / "file" / "menu.ppm", canvas);
  ASSERT_FALSE(under_file);
  EXPECT_NE(under_file.error().find((dir_ / "file").string()), std::string::npos);
  auto onto_folder = write_menu_snapshot(dir_, canvas);
  ASSERT_FALSE(onto_folder);
  EXPECT_NE(onto_folder.error().find("cannot create"), std::string::npos) << onto_folder.error();
}

TEST_F(SnapshotImages, LayoutSheetBlendsOverSkyAndGround) {
  fs::create_directories(dir_);
  struct Case {
    std::uint32_t width, height;
  };
  // Heights where 58 % falls on, just past and just short of a whole row.
  for (const Case c : {Case{3, 50}, Case{2, 7}, Case{1, 100}, Case{0, 0}, Case{4, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<std::uint8_t> canvas(std::size_t{c.width} * c.height * 4, 0);
    const fs::path path = dir_ / "sheet.ppm";
    std::ostringstream out;
    ASSERT_TRUE(write_layout_sheet(path, {}, c.width, c.height, canvas, out));
    const std::string header =
        "P6\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
    const std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), header.size() + std::size_t{c.width} * c.height * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    const std::uint32_t sky_rows = (c.height * 58 + 99) / 100; // ⌈0.58 h⌉
    for (std::uint32_t y = 0; y < c.height; ++y) {
      const std::uint8_t* expected = y < sky_rows ? (const std::uint8_t*)"\x5C\x80\xB0"
                                                  : (const std::uint8_t*)"\x4E\x60\x42";
      for (std::uint32_t x = 0; x < c.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          ASSERT_EQ(static_cast<std::uint8_t>(bytes[header.size() + (y * c.width + x) * 3 + ch]),
                    expected[ch])
              << "row " << y;
        }
      }
    }
  }
}

TEST_F(SnapshotImages, LayoutSheetMixesByAlphaWithRounding) {
  fs::create_directories(dir_);
  // One sky pixel: opaque, half (128/255) and clear.
  const std::vector<std::uint8_t> canvas{10, 20, 30, 255, 200, 0, 255, 128, 1, 2, 3, 0};
  std::ostringstream out;
  ASSERT_TRUE(write_layout_sheet(dir_ / "s.ppm", {}, 3, 1, canvas, out));
  const std::string bytes = read_file(dir_ / "s.ppm").substr(std::string("P6\n3 1\n255\n").size());
  const std::vector<int> expected{10, 20, 30,
                                  // 200·a + 92·(1−a), 0·a + 128·(1−a), 255·a + 176·(1−a)
                                  146, 64, 216, 92, 128, 176};
  ASSERT_EQ(bytes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[i]), expected[i]) << i;
  }
}

TEST(LayoutSheetLine, SummaryLine) {
  LayoutSheetSummary summary;
  summary.scenario = "free-flight";
  summary.pages = {1, 4, 2, 3, 5};
  summary.opened_by_launch = true;
  summary.target_camera = InstrumentRect{12.4, 300.5, 200, 150.6};
  EXPECT_EQ(layout_sheet_line(summary),
            "window layout Large free-flight: pages [1, 4, 2, 3, 5], popup true, opened by launch "
            "true, target camera x=12 y=300 w=200 h=151");

  // The small layout allows two more pages before the popup; no target camera page.
  summary.large_layout = false;
  summary.target_camera.reset();
  summary.opened_by_launch = false;
  EXPECT_EQ(layout_sheet_line(summary),
            "window layout Small free-flight: pages [1, 4, 2, 3, 5], popup false, opened by "
            "launch false, target camera closed");
  summary.pages = {};
  EXPECT_NE(layout_sheet_line(summary).find("pages [], popup false"), std::string::npos);
}

} // namespace
} // namespace kerv_app
