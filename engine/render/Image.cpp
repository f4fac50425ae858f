/*
 * Stores a picture as tightly packed RGBA bytes and offers bounds-checked pixel access, flipping
 * and PNG output. Pixel (x, y) starts at byte (y * width + x) * 4, so (3, 2) in a picture 10 wide
 * starts at 92. PNG output goes through stb_image_write when that is built in, and otherwise fails
 * with a message.
 */
#include "engine/render/Image.h"

#include <cstring>

#if BRANNOCH_HAVE_STB_WRITE
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop
#endif

namespace engine {

Image::Image(int width, int height, Pixel fill) {
  // Returning early leaves both sizes at 0, so At and Set treat every position as outside.
  if (width < 1 || height < 1) return;
  width_ = width;
  height_ = height;
  // The cast comes first so that the product is formed in size_t, not int.
  pixels_.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], fill.data(), 4);
}

Image::Pixel Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Pixel p) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::memcpy(&pixels_[(static_cast<size_t>(y) * width_ + x) * 4], p.data(), 4);
}

void Image::FlipVertically() {
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> tmp(row);
  // Stopping at half the height swaps each pair once; with 5 rows, row 2 stays in place.
  for (int y = 0; y < height_ / 2; ++y) {
    uint8_t* a = &pixels_[y * row];
    uint8_t* b = &pixels_[(height_ - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

bool Image::WritePng(const std::string& path, std::string* error, bool withAlpha) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  if (empty()) return fail("cannot write an empty picture");
#if BRANNOCH_HAVE_STB_WRITE
  if (withAlpha) {
    if (!stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4))
      return fail("could not write the PNG file");
    return true;
  }
  // Alpha is dropped, not blended in, so a half-transparent red is written as full red.
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3);
  for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = pixels_[i * 4 + c];
  if (!stbi_write_png(path.c_str(), width_, height_, 3, rgb.data(), width_ * 3))
    return fail("could not write the PNG file");
  return true;
#else
  return fail("PNG writing is not built in (stb_image_write.h was missing)");
#endif
}

}  // namespace engine
