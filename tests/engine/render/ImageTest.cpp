/*
 * Checks an in-memory RGBA picture: access outside its bounds, flipping, and writing to PNG with
 * its error text. A small sample picture feeds these tests, and the fixture gives the file tests a
 * folder of their own. Where stb_image is available, a written file is decoded again and compared
 * byte for byte with the picture's own pixels.
 */
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if BRANNOCH_HAVE_STB
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop
#endif

namespace {

using engine::Image;
namespace fs = std::filesystem;

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("brannoch-image-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left, since such a run does not reach TearDown.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// A 3x2 picture whose pixels all differ, so any swap of rows, columns or channels shows.
Image Sample() {
  // The alpha value numbers the pixels in row order from 200 to 205; pixel (2, 1) becomes {12, 21,
  // 32, 205}.
  Image img(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      img.Set(x, y,
              {static_cast<uint8_t>(10 + x), static_cast<uint8_t>(20 + y), static_cast<uint8_t>(30 + x * y),
               static_cast<uint8_t>(200 + x + 3 * y)});
  return img;
}

TEST(Image, PixelsOutsideReadTransparentAndIgnoreWrites) {
  Image img = Sample();
  const auto before = img.pixels();
  // One step past the left, top, right and bottom edges. Without a check on x, (3, 0) would land
  // on the first pixel of the second row.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
    EXPECT_EQ(img.At(x, y), (Image::Pixel{0, 0, 0, 0})) << x << "," << y;
    img.Set(x, y, {1, 2, 3, 4});
  }
  EXPECT_EQ(img.pixels(), before);
  EXPECT_TRUE(Image(0, 5).empty());
  EXPECT_EQ(Image(2, 1, {1, 2, 3, 4}).At(1, 0), (Image::Pixel{1, 2, 3, 4}));
}

TEST(Image, FlipSwapsRowsOnly) {
  for (int h : {1, 2, 3}) {
    Image img(2, h);
    for (int y = 0; y < h; ++y) img.Set(1, y, {static_cast<uint8_t>(y), 0, 0, 255});
    img.FlipVertically();
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(img.At(1, y)[0], h - 1 - y) << "height " << h;
      EXPECT_EQ(img.At(0, y), (Image::Pixel{0, 0, 0, 0}));
    }
  }
}

TEST_F(ImageFiles, FailuresNameTheFile) {
  std::string error;
  EXPECT_FALSE(Image().WritePng((dir / "empty.png").string(), &error));
  EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
  const std::string missing = (dir / "no such folder" / "x.png").string();
  EXPECT_FALSE(Sample().WritePng(missing, &error));
  // rfind with position 0 matches at the start alone, so the message has to begin with the path.
  EXPECT_EQ(error.rfind(missing, 0), 0u) << error;
}

#if BRANNOCH_HAVE_STB
TEST_F(ImageFiles, PngKeepsEveryPixelTopRowFirst) {
  const Image img = Sample();
  const std::string path = (dir / "sample.png").string();
  std::string error;
  ASSERT_TRUE(img.WritePng(path, &error)) << error;
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(data, data + w * h * 4), img.pixels());
  stbi_image_free(data);
}
#endif

}  // namespace
