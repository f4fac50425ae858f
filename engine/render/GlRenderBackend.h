#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

struct SDL_Window;

namespace engine {

struct GlBackendOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Brannoch";
  bool hidden = false;  // off-screen: no window shown, nothing presented
  bool vsync = false;
};

// Draws with OpenGL 3.3 core in an SDL2 window. Every camera that draws to the screen draws into a
// frame buffer of the window's size, copied to the window at the end of the frame, so the last frame
// can be read back at any time. Off-screen targets get frame buffers of their own.
class GlRenderBackend final : public RenderBackend {
 public:
  // Opens the window and context; none with a message in `error` when that is impossible (no display,
  // no GL 3.3).
  static std::unique_ptr<GlRenderBackend> Create(const GlBackendOptions& options, std::string* error);
  ~GlRenderBackend() override;

  const char* name() const override { return "opengl"; }
  bool wantsFrames() const override { return true; }
  glm::ivec2 screenSize() const override;

  void BeginFrame() override;
  void DrawView(const DrawList& list) override;
  void EndFrame() override;
  bool ReadPixels(const RenderTarget* target, Image& out) override;
  void Finish() override;
  void PollEvents(std::vector<PlatformEvent>& out) override;

  // The GL renderer's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& rendererName() const;
  SDL_Window* window() const;

 private:
  struct Impl;
  explicit GlRenderBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
