#pragma once
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

// The headless back end, and the default. Draws nothing. With recording on it keeps a copy of every
// draw list of the last frame, so tests can see what would have been drawn.
class NullRenderBackend final : public RenderBackend {
 public:
  explicit NullRenderBackend(glm::ivec2 screen = {1280, 720}) : screen_(screen) {}

  const char* name() const override { return "none"; }
  bool wantsFrames() const override { return recording_; }
  glm::ivec2 screenSize() const override { return screen_; }
  void SetScreenSize(glm::ivec2 size) { screen_ = size; }

  void BeginFrame() override { views_.clear(); }
  void DrawView(const DrawList& list) override { views_.push_back(list); }
  bool ReadPixels(const RenderTarget*, Image&) override { return false; }

  void SetRecording(bool on) { recording_ = on; }
  // The draw lists of the last frame, in drawing order (recording only).
  const std::vector<DrawList>& views() const { return views_; }

 private:
  glm::ivec2 screen_;
  bool recording_ = false;
  std::vector<DrawList> views_;
};

}  // namespace engine
