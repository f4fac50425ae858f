#pragma once

namespace engine {

// An off-screen picture a camera draws into instead of the screen. Shared by the cameras that use it;
// the back end keeps its GPU side while anyone holds it.
class RenderTarget {
 public:
  RenderTarget(int width, int height) : width_(width > 0 ? width : 1), height_(height > 0 ? height : 1) {}
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
};

}  // namespace engine
