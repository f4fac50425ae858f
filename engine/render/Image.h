#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// An RGBA8 picture, top row first: read-back frames, sprite pictures, snapshots.
class Image {
 public:
  using Pixel = std::array<uint8_t, 4>;

  Image() = default;
  // A width x height picture filled with one colour (sizes below 1 give an empty picture).
  Image(int width, int height, Pixel fill = {0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  // Row-major RGBA bytes, top row first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::vector<uint8_t>& pixels() { return pixels_; }

  // Outside the picture: At reads transparent black, Set does nothing.
  Pixel At(int x, int y) const;
  void Set(int x, int y, Pixel p);
  void FlipVertically();

  // Writes a PNG file. On failure returns false and sets `error` to a message naming the file.
  // Without alpha, the file holds 8-bit RGB only.
  bool WritePng(const std::string& path, std::string* error = nullptr, bool withAlpha = true) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
