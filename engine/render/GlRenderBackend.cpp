/*
 * Draws finished draw lists with OpenGL 3.3 into off-screen framebuffers, shows the screen one in
 * an SDL window and turns SDL input into platform events. A frame starts with BeginFrame, which
 * sizes and clears the screen framebuffer, goes through one DrawView per camera and ends with
 * EndFrame, which copies the picture to the window. Shapes are expanded into vertices on the CPU,
 * while quads are instanced on the GPU. Textures and camera targets get their GL objects on first
 * use and share a cache that is purged now and then. The GL context must be current on the calling
 * thread throughout.
 */
#include "engine/render/GlRenderBackend.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlShaders.h"
#include "engine/render/ShapeBatcher.h"
#include "engine/render/ShapeMesh.h"

namespace engine {

namespace {

// An off-screen colour and depth surface made of renderbuffers, so it can be blitted and read back
// but not sampled as a texture. `drawn` stays false until a frame or view has used the current
// storage, which stops Read from returning undefined pixels.
struct Framebuffer {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  bool drawn = false;

  // Costs nothing when the size is unchanged. Otherwise the old contents are lost, and the new
  // framebuffer is left bound.
  void Resize(int w, int h) {
    if (fbo && w == width && h == height) return;
    Release();
    width = w;
    height = h;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    drawn = false;
  }
  // Zeroing the names makes a second call harmless and forces the next Resize to build new storage
  // even at the same size.
  void Release() {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
  }
};

// A vertex array with its own instance buffer, grown as needed and refilled each draw.
struct InstancedArray {
  GLuint vao = 0, vbo = 0, ebo = 0, instances = 0;
  GLsizei indexCount = 0;
  size_t capacity = 0;

  // Replaces the whole instance buffer. Capacity at least doubles when it must grow: with room for
  // 100 quads (5200 bytes), a batch of 101 (5252 bytes) allocates 10400, so slowly growing batches
  // rarely resize it.
  void Upload(const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    if (bytes > capacity) {
      capacity = std::max(bytes, capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan the old storage so the driver need not wait for last frame's draws.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  }
};

// Describes one float attribute that advances once per instance instead of once per vertex. The
// vertex array and the instance buffer must both be bound beforehand, because GL records the
// current buffer with the attribute; the offset is in bytes from that buffer's start.
void InstanceAttrib(GLuint loc, int floats, size_t stride, size_t offset) {
  glEnableVertexAttribArray(loc);
  glVertexAttribPointer(loc, floats, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(loc, 1);
}

// One set of uniform locations serves all three programs. A name that a program lacks yields -1,
// and GL silently ignores writes to location -1, so shared helpers need not know which program is
// in use.
struct Uniforms {
  GLint viewProj = -1, camPos = -1, lightDir = -1, lightColor = -1, ambient = -1, fogColor = -1,
        fogDensity = -1, tex = -1, additive = -1, invViewProj = -1, top = -1, horizon = -1, bottom = -1;
  void Find(GLuint p) {
    viewProj = glGetUniformLocation(p, "uViewProj");
    camPos = glGetUniformLocation(p, "uCamPos");
    lightDir = glGetUniformLocation(p, "uLightDir");
    lightColor = glGetUniformLocation(p, "uLightColor");
    ambient = glGetUniformLocation(p, "uAmbient");
    fogColor = glGetUniformLocation(p, "uFogColor");
    fogDensity = glGetUniformLocation(p, "uFogDensity");
    tex = glGetUniformLocation(p, "uTex");
    additive = glGetUniformLocation(p, "uAdditive");
    invViewProj = glGetUniformLocation(p, "uInvViewProj");
    top = glGetUniformLocation(p, "uTop");
    horizon = glGetUniformLocation(p, "uHorizon");
    bottom = glGetUniformLocation(p, "uBottom");
  }
};

// Uploads the image as a single level and leaves the new texture bound. The caller owns the
// returned name.
GLuint MakeTexture(const Image& img) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed, so GL must not assume padding between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               img.pixels().data());
  // GL's default minification filter expects mipmaps; with just level 0 uploaded, the texture
  // would be incomplete without this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// White in the middle fading smoothly to transparent at the rim.
Image SoftDisc(int size) {
  Image img(size, size, {255, 255, 255, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at pixel centres, mapped to -1..1: for size 64, x = 0 gives -0.984 and x = 63
      // gives 0.984, so the disc is symmetric.
      const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1 - r, 0.0f, 1.0f);
      // The smoothstep curve flattens the fade at both the centre and the rim. At half radius a =
      // 0.5, which gives 0.5 and a stored alpha of 128; corners lie beyond radius 1 and are
      // clamped to 0.
      img.Set(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(255 * a * a * (3 - 2 * a)))});
    }
  return img;
}

}  // namespace

// Owns the window, the context and the GL objects made in it. Create makes one only after SDL
// video has started, so the destructor's SDL_QuitSubSystem matches exactly one successful init.
struct GlRenderBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool hidden = false;
  std::string renderer;
  GLuint meshProgram = 0, quadProgram = 0, skyProgram = 0;
  Uniforms meshU, quadU, skyU;
  // Shapes: the meshes on the CPU, each with an index buffer repeating its pattern for `copies`
  // copies; one vertex buffer refilled every view.
  struct ShapeSlot {
    ShapeMesh mesh;
    GLuint ebo = 0;
    size_t copies = 0;
  };
  ShapeSlot shapes[kShapeCount * kShapeDetailLevels];
  GLuint shapeVao = 0, shapeVbo = 0;
  // Bytes allocated for shapeVbo, which may exceed what the latest view filled.
  size_t shapeVboBytes = 0;
  // Kept between views so that their memory is reused rather than allocated again.
  std::vector<BatchVertex> shapeVertices;
  std::vector<uint32_t> indexScratch;
  InstancedArray quad;
  GLuint skyVao = 0;
  GLuint whiteTexture = 0, discTexture = 0;
  Framebuffer screen;
  struct TargetEntry {
    // Holding the target keeps its address from being reused by another object while that address
    // is a map key.
    std::shared_ptr<RenderTarget> keep;
    Framebuffer fb;
  };
  struct TextureEntry {
    std::shared_ptr<const Image> keep;
    GLuint texture = 0;
  };
  // Looked up by address only, never walked for drawing: order does not matter.
  std::map<const RenderTarget*, TargetEntry> targets;
  std::map<const Image*, TextureEntry> textures;
  uint64_t frames = 0;

  ~Impl() {
    // Deleting GL objects needs a live context, so they go first, then the context, then the
    // window. If setup stopped early, names still 0 are ignored by the delete calls.
    if (context) {
      screen.Release();
      for (auto& [k, t] : targets) t.fb.Release();
      for (auto& [k, t] : textures) glDeleteTextures(1, &t.texture);
      for (auto& s : shapes) glDeleteBuffers(1, &s.ebo);
      glDeleteVertexArrays(1, &shapeVao);
      glDeleteBuffers(1, &shapeVbo);
      glDeleteVertexArrays(1, &quad.vao);
      GLuint qb[2] = {quad.vbo, quad.instances};
      glDeleteBuffers(2, qb);
      glDeleteVertexArrays(1, &skyVao);
      GLuint tex[2] = {whiteTexture, discTexture};
      glDeleteTextures(2, tex);
      glDeleteProgram(meshProgram);
      glDeleteProgram(quadProgram);
      glDeleteProgram(skyProgram);
      SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Init(std::string* error) {
    // Each program is built only if the one before it succeeded, so `error` keeps the first
    // failure and testing the last program covers all three. Programs already built are freed by
    // the destructor.
    meshProgram = gl::BuildProgram(gl::Program::Mesh, error);
    quadProgram = meshProgram ? gl::BuildProgram(gl::Program::Quad, error) : 0;
    skyProgram = quadProgram ? gl::BuildProgram(gl::Program::Sky, error) : 0;
    if (!skyProgram) return false;
    meshU.Find(meshProgram);
    quadU.Find(quadProgram);
    skyU.Find(skyProgram);

    for (int s = 0; s < kShapeCount; ++s)
      for (int d = 0; d < kShapeDetailLevels; ++d) {
        ShapeSlot& slot = shapes[DrawList::MeshSlot(static_cast<Shape>(s), d)];
        slot.mesh = ShapeMesh::Build(static_cast<Shape>(s), d);
        // Just the name is made here; EnsureCopies fills the buffer when the shape is first drawn.
        glGenBuffers(1, &slot.ebo);
      }
    glGenVertexArrays(1, &shapeVao);
    glBindVertexArray(shapeVao);
    glGenBuffers(1, &shapeVbo);
    glBindBuffer(GL_ARRAY_BUFFER, shapeVbo);
    glEnableVertexAttribArray(0);
    // The attribute remembers whichever buffer is bound now. Later refills keep the same buffer
    // name, so this setup is done once.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(BatchVertex, position)));
    glEnableVertexAttribArray(1);
    // Normalised bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(BatchVertex, color)));

    // Corners in triangle strip order, half a unit either way, so that scaling them by a quad's
    // axes gives center +/- axisX/2 +/- axisY/2.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenVertexArrays(1, &quad.vao);
    glBindVertexArray(quad.vao);
    glGenBuffers(1, &quad.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, quad.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &quad.instances);
    glBindBuffer(GL_ARRAY_BUFFER, quad.instances);
    const size_t qs = sizeof(QuadInstance);
    InstanceAttrib(1, 3, qs, offsetof(QuadInstance, center));
    InstanceAttrib(2, 3, qs, offsetof(QuadInstance, axisX));
    InstanceAttrib(3, 3, qs, offsetof(QuadInstance, axisY));
    InstanceAttrib(4, 4, qs, offsetof(QuadInstance, color));

    // Has no attributes, but a core profile refuses to draw without a vertex array bound.
    glGenVertexArrays(1, &skyVao);
    glBindVertexArray(0);

    whiteTexture = MakeTexture(Image(1, 1, {255, 255, 255, 255}));
    discTexture = MakeTexture(SoftDisc(64));
    // Checks the whole setup at once. On an error the comma expression stores the message and
    // yields false; with no `error` pointer the result is false as well.
    return glGetError() == GL_NO_ERROR || (error && (*error = "GL error while setting up", false));
  }

  // Makes the slot's index buffer cover at least `copies` copies (bound to the shape array).
  void EnsureCopies(ShapeSlot& slot, size_t copies) {
    // The element buffer binding belongs to the bound vertex array, so shapeVao must be bound
    // before this call. Binding comes before the early return because the draw that follows needs
    // this slot's buffer either way.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.ebo);
    if (copies <= slot.copies) return;
    const size_t want = std::max(copies, slot.copies * 2);
    const auto& idx = slot.mesh.indices;
    const uint32_t stride = static_cast<uint32_t>(slot.mesh.vertices.size());
    indexScratch.resize(want * idx.size());
    // Each copy's indices are shifted past the vertices of the copies before it: with 24 vertices
    // per mesh, index 5 becomes 53 in copy 2. The pattern does not depend on the instances, so a
    // buffer that is large enough is reused unchanged.
    for (size_t k = 0; k < want; ++k)
      for (size_t i = 0; i < idx.size(); ++i)
        indexScratch[k * idx.size() + i] = idx[i] + static_cast<uint32_t>(k) * stride;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexScratch.size() * sizeof(uint32_t)),
                 indexScratch.data(), GL_STATIC_DRAW);
    slot.copies = want;
  }

  // Expands the instances of every slot into one vertex array, uploads it once, then makes one
  // draw call per non-empty slot. Both later loops must walk the slots in the same order, since
  // `at` and `base` find a slot's vertices by adding up those before it.
  void DrawShapes(const DrawList& list) {
    size_t total = 0;
    for (size_t i = 0; i < list.meshes.size(); ++i)
      total += list.meshes[i].instances.size() * shapes[i].mesh.vertices.size();
    if (total == 0) return;
    BatchLighting lighting;
    lighting.ambient = Vec3(list.settings.ambientLight);
    // A zero direction cannot be normalised, so it is treated like a disabled light and the
    // lighting keeps its defaults.
    if (list.light.enabled && glm::length(list.light.direction) > 0) {
      lighting.lightDirection = glm::normalize(list.light.direction);
      lighting.lightColor = Vec3(list.light.color) * list.light.intensity;
    }
    shapeVertices.resize(total);
    size_t at = 0;
    for (size_t i = 0; i < list.meshes.size(); ++i) {
      const auto& inst = list.meshes[i].instances;
      if (inst.empty()) continue;
      ShapeBatcher::Expand(shapes[i].mesh, inst, lighting, shapeVertices.data() + at);
      at += inst.size() * shapes[i].mesh.vertices.size();
    }
    glBindVertexArray(shapeVao);
    glBindBuffer(GL_ARRAY_BUFFER, shapeVbo);
    const size_t bytes = total * sizeof(BatchVertex);
    if (bytes > shapeVboBytes) shapeVboBytes = std::max(bytes, shapeVboBytes * 2);
    // Fresh storage each view, so the driver need not wait for the last draw from it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shapeVboBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), shapeVertices.data());
    GLint base = 0;
    for (size_t i = 0; i < list.meshes.size(); ++i) {
      const size_t n = list.meshes[i].instances.size();
      if (n == 0) continue;
      ShapeSlot& slot = shapes[i];
      EnsureCopies(slot, n);
      // GL adds `base` to each index, which lets the slot's zero-based indices work wherever its
      // vertices landed. If the first slot holds 3 instances of 24 vertices, the next one starts
      // at 72.
      glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(n * slot.mesh.indices.size()),
                               GL_UNSIGNED_INT, nullptr, base);
      base += static_cast<GLint>(n * slot.mesh.vertices.size());
    }
  }

  // Uploads an image on first use and returns the same texture afterwards. A missing or empty
  // image selects a built-in texture. A new upload changes the current texture binding, so callers
  // bind the result themselves.
  GLuint TextureFor(const std::shared_ptr<const Image>& img, bool particles) {
    if (!img || img->empty()) return particles ? discTexture : whiteTexture;
    auto it = textures.find(img.get());
    if (it != textures.end() && it->second.keep == img) return it->second.texture;
    if (it != textures.end()) glDeleteTextures(1, &it->second.texture);
    TextureEntry& e = textures[img.get()];
    e.keep = img;
    e.texture = MakeTexture(*img);
    return e.texture;
  }

  // Drops GPU copies nobody else holds any more.
  void Purge() {
    for (auto it = textures.begin(); it != textures.end();) {
      // A count of 1 means the cache entry is the last owner. Erasing returns the next iterator,
      // which keeps the walk valid.
      if (it->second.keep.use_count() == 1) {
        glDeleteTextures(1, &it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = targets.begin(); it != targets.end();) {
      if (it->second.keep.use_count() == 1) {
        it->second.fb.Release();
        it = targets.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Clamped to 1 x 1 so that a window with no drawable area still gives the framebuffer a usable
  // size.
  glm::ivec2 Drawable() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
  }

  // Turns fog off through density 0 rather than a separate switch. The program that `u` belongs to
  // must already be in use.
  void SetFog(const Uniforms& u, const DrawList& list) {
    glUniform3fv(u.fogColor, 1, glm::value_ptr(Vec3(list.settings.fogColor)));
    glUniform1f(u.fogDensity, list.settings.fog ? std::max(list.settings.fogDensity, 0.0f) : 0.0f);
  }

  // Draws one view in a fixed order: clear, opaque shapes, sky, then blended quads. Drawing to the
  // screen relies on BeginFrame having created the screen framebuffer; a camera target gets its
  // own here on first use or when its size changes.
  void Draw(const DrawList& list) {
    Framebuffer* fb = &screen;
    if (list.target) {
      TargetEntry& e = targets[list.target.get()];
      e.keep = list.target;
      e.fb.Resize(list.target->width(), list.target->height());
      fb = &e.fb;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
    glViewport(0, 0, fb->width, fb->height);
    fb->drawn = true;

    // glClear obeys the depth mask, so depth writing must be on or the depth buffer would keep its
    // old values.
    glDepthMask(GL_TRUE);
    switch (list.clear) {
      // Sky clears to the background colour too, which is what shows when the settings hold no
      // sky.
      case CameraClear::Sky:
      case CameraClear::SolidColor:
        glClearColor(list.background.r, list.background.g, list.background.b, list.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::Nothing:
        break;
    }
    const glm::mat4 viewProj = list.projection * list.view;

    // Opaque shapes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glUseProgram(meshProgram);
    glUniformMatrix4fv(meshU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(meshU.camPos, 1, glm::value_ptr(list.cameraPosition));
    SetFog(meshU, list);
    DrawShapes(list);

    // Drawn after the shapes so that covered pixels can fail the depth test. GL_LEQUAL lets a
    // fragment at the far depth of 1 pass where the buffer still holds its cleared 1; GL_LESS
    // would reject it.
    if (list.clear == CameraClear::Sky && list.settings.sky) {
      const Sky& sky = *list.settings.sky;
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glUseProgram(skyProgram);
      glUniformMatrix4fv(skyU.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
      glUniform3fv(skyU.camPos, 1, glm::value_ptr(list.cameraPosition));
      glUniform3fv(skyU.top, 1, glm::value_ptr(Vec3(sky.top)));
      glUniform3fv(skyU.horizon, 1, glm::value_ptr(Vec3(sky.horizon)));
      glUniform3fv(skyU.bottom, 1, glm::value_ptr(Vec3(sky.bottom)));
      glBindVertexArray(skyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthMask(GL_TRUE);
      // The quads below do not set a depth function themselves, so the normal one is put back
      // here.
      glDepthFunc(GL_LESS);
    }

    // Sprites and particles: blended, tested against depth but not writing it.
    if (list.quadCount() > 0) {
      // Quads show from both sides, so axes that reverse the winding, as in a mirrored sprite, do
      // not make them vanish.
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glUseProgram(quadProgram);
      glUniformMatrix4fv(quadU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform3fv(quadU.camPos, 1, glm::value_ptr(list.cameraPosition));
      glUniform1i(quadU.tex, 0);
      SetFog(quadU, list);
      glActiveTexture(GL_TEXTURE0);
      glBindVertexArray(quad.vao);
      for (const QuadBatch& b : list.quads) {
        if (b.quads.empty()) continue;
        const bool additive = b.blend == BlendMode::Additive;
        // At alpha 0.5, normal blending gives half the source plus half the background, while
        // additive gives half the source plus the full background.
        glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glUniform1i(quadU.additive, additive ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture, b.particles));
        quad.Upload(b.quads.data(), b.quads.size() * sizeof(QuadInstance));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.quads.size()));
      }
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
  }

  // Copies a framebuffer into `out`, resizing it to match. Returns false and leaves `out`
  // untouched if nothing has been drawn since the storage was made.
  static bool Read(const Framebuffer& fb, Image& out) {
    if (!fb.fbo || !fb.drawn) return false;
    out = Image(fb.width, fb.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fb.width, fb.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL returns the bottom row first, so the flip puts the top row first.
    out.FlipVertically();
    return true;
  }
};

GlRenderBackend::GlRenderBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderBackend::~GlRenderBackend() = default;

// Sets up in dependency order: video, window, context, version check, then programs and buffers.
// Once `impl` exists, a failure at any step returns null and its destructor undoes the steps
// already done.
std::unique_ptr<GlRenderBackend> GlRenderBackend::Create(const GlBackendOptions& options,
                                                         std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<GlRenderBackend> {
    if (error) *error = "OpenGL back end: " + why;
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video (") + SDL_GetError() + ")");
  auto impl = std::make_unique<Impl>();
  impl->hidden = options.hidden;
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, 1), std::max(options.height, 1), flags);
  if (!impl->window) return fail(std::string("no window (") + SDL_GetError() + ")");
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) return fail(std::string("no GL 3.3 core context (") + SDL_GetError() + ")");
  SDL_GL_MakeCurrent(impl->window, impl->context);
  if (epoxy_gl_version() < 33) return fail("GL 3.3 is not available");
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  impl->renderer = r ? r : "unknown";
  std::string why;
  if (!impl->Init(&why)) return fail(why);
  return std::unique_ptr<GlRenderBackend>(new GlRenderBackend(std::move(impl)));
}

glm::ivec2 GlRenderBackend::screenSize() const {
  return impl_->Drawable();
}

// Must run before any view is drawn to the screen, and picks up a changed window size here.
// Marking the screen as drawn lets ReadPixels return the black picture of a frame without cameras.
void GlRenderBackend::BeginFrame() {
  const glm::ivec2 s = impl_->Drawable();
  impl_->screen.Resize(s.x, s.y);
  // A frame without a screen camera shows black, not last frame's picture.
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->screen.fbo);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  impl_->screen.drawn = true;
}

void GlRenderBackend::DrawView(const DrawList& list) {
  impl_->Draw(list);
}

// Shows the finished picture by copying the off-screen colour buffer to the window and swapping.
// The window size is read again because it may have changed since BeginFrame, in which case the
// blit stretches the picture.
void GlRenderBackend::EndFrame() {
  Impl& m = *impl_;
  if (!m.hidden) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.screen.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const glm::ivec2 s = m.Drawable();
    glBlitFramebuffer(0, 0, m.screen.width, m.screen.height, 0, 0, s.x, s.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(m.window);
  } else {
    // A hidden window has no swap to submit the queued commands, so they are flushed explicitly.
    glFlush();
  }
  // Runs on frames 256, 512 and so on, so a released image or target can stay in GPU memory for up
  // to 256 more frames.
  if (++m.frames % 256 == 0) m.Purge();
}

// A null target means the screen. A target that no view has drawn to has no cache entry, so the
// result is false.
bool GlRenderBackend::ReadPixels(const RenderTarget* target, Image& out) {
  if (!target) return Impl::Read(impl_->screen, out);
  auto it = impl_->targets.find(target);
  return it != impl_->targets.end() && Impl::Read(it->second.fb, out);
}

void GlRenderBackend::Finish() {
  glFinish();
}

const std::string& GlRenderBackend::rendererName() const {
  return impl_->renderer;
}
// Empties SDL's queue and appends the translated events to `out`, keeping their order and whatever
// it already held. In the switch, `break` keeps an event and `continue` drops it.
void GlRenderBackend::PollEvents(std::vector<PlatformEvent>& out) {
  using K = PlatformEvent::Kind;
  const int height = screenSize().y;
  // SDL counts y down from the top: with height 720, y = 0 becomes 719 and y = 719 becomes 0.
  auto at = [height](int x, int y) { return Vec2(float(x), float(height - 1 - y)); };  // bottom-left origin
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Starts as Quit, which is why SDL_QUIT needs nothing but a break.
    PlatformEvent p{K::Quit};
    switch (e.type) {
      case SDL_QUIT:
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST && e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED)
          continue;
        p.kind = e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? K::FocusLost : K::FocusGained;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        p.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::PointerDown : K::PointerUp;
        // Right is 1, middle is 2, and anything else, left included, is 0.
        p.button = e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
        p.position = at(e.button.x, e.button.y);
        break;
      case SDL_MOUSEMOTION:
        p.kind = K::PointerMove;
        p.position = at(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEWHEEL:
        p.kind = K::Scroll;
        p.wheel = float(e.wheel.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        p.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
        const SDL_Keycode k = e.key.keysym.sym;
        // SDL's arrow keycodes lie far above 127, so they are mapped by name. Codes below 128 pass
        // through unchanged, as 'a' stays 97, and the rest become 0 and are dropped.
        p.key = k == SDLK_LEFT    ? PlatformEvent::kKeyLeft
                : k == SDLK_RIGHT ? PlatformEvent::kKeyRight
                : k == SDLK_UP    ? PlatformEvent::kKeyUp
                : k == SDLK_DOWN  ? PlatformEvent::kKeyDown
                : k < 128         ? int(k)
                                  : 0;
        if (!p.key) continue;
        break;
      }
      default:
        continue;
    }
    out.push_back(p);
  }
}

SDL_Window* GlRenderBackend::window() const {
  return impl_->window;
}

}  // namespace engine
