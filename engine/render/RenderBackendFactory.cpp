/*
 * Turns a choice of back end, given as text or as options, into a live RenderBackend. The null
 * back end can be built in every configuration, while the OpenGL one is compiled in only under
 * BRANNOCH_HAVE_GL; without it, any other kind returns null with an error text.
 */
#include "engine/render/RenderBackendFactory.h"

#include <cstdlib>

#include "engine/render/NullRenderBackend.h"
#if BRANNOCH_HAVE_GL
#include "engine/render/GlRenderBackend.h"
#endif

namespace engine {

bool HasGlBackend() {
#if BRANNOCH_HAVE_GL
  return true;
#else
  return false;
#endif
}

// Matching is exact and case-sensitive; on false `*out` keeps its old value.
bool ParseRenderBackendKind(std::string_view text, RenderBackendKind* out) {
  if (text == "none") {
    *out = RenderBackendKind::None;
  } else if (text == "window") {
    *out = RenderBackendKind::Window;
  } else if (text == "offscreen") {
    *out = RenderBackendKind::Offscreen;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<RenderBackend> CreateRenderBackend(const RenderBackendOptions& options, std::string* error) {
  if (options.kind == RenderBackendKind::None)
    return std::make_unique<NullRenderBackend>(glm::ivec2(options.width, options.height));
#if BRANNOCH_HAVE_GL
  GlBackendOptions gl;
  gl.width = options.width;
  gl.height = options.height;
  gl.title = options.title;
  gl.vsync = options.vsync;
  gl.hidden = options.kind == RenderBackendKind::Offscreen;
  // Set before Create so that SDL sees it when it starts video; the final 0 keeps a value already
  // in the environment.
  if (options.kind == RenderBackendKind::Offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return GlRenderBackend::Create(gl, error);
#else
  if (error) *error = "this build has no OpenGL back end (SDL2 or libepoxy was missing)";
  return nullptr;
#endif
}

}  // namespace engine
