#pragma once
#include <memory>
#include <vector>

#include "engine/core/PlatformEvent.h"

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"

namespace engine {

// Where frames go. The render system builds one draw list per camera and hands them over; a back end
// never reads or changes the world.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual const char* name() const = 0;
  // False when frames would be thrown away unseen: the render system then skips building them.
  virtual bool wantsFrames() const = 0;
  // Size of the screen in pixels (the window's drawable area).
  virtual glm::ivec2 screenSize() const = 0;

  // One frame: BeginFrame, DrawView for each camera in order, EndFrame.
  virtual void BeginFrame() {}
  virtual void DrawView(const DrawList& list) = 0;
  // Shows the finished frame (swaps the window).
  virtual void EndFrame() {}

  // Copies the last frame drawn to the screen (target none) or to `target` into `out`, top row first.
  // False when there is nothing to read (the null back end, a target never drawn).
  virtual bool ReadPixels(const RenderTarget* target, Image& out) = 0;
  // Waits until all submitted drawing has finished (for timing).
  virtual void Finish() {}
  // The window's input since the last call, as platform events (nothing without a window).
  virtual void PollEvents(std::vector<PlatformEvent>& out) { (void)out; }
};

}  // namespace engine
