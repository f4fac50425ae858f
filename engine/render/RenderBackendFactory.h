#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/RenderBackend.h"

namespace engine {

enum class RenderBackendKind { None, Window, Offscreen };

struct RenderBackendOptions {
  RenderBackendKind kind = RenderBackendKind::None;
  int width = 1280;
  int height = 720;
  std::string title = "Brannoch";
  bool vsync = false;
};

// Builds the back end chosen at start. Offscreen selects SDL's offscreen video driver (EGL, no X
// server) unless SDL_VIDEODRIVER is already set. On failure returns none and sets `error`; the caller
// may fall back to the null back end.
std::unique_ptr<RenderBackend> CreateRenderBackend(const RenderBackendOptions& options, std::string* error);

// "none", "window" or "offscreen"; false for anything else.
bool ParseRenderBackendKind(std::string_view text, RenderBackendKind* out);

// Whether this build has the OpenGL back end.
bool HasGlBackend();

}  // namespace engine
