#pragma once
#include <memory>
#include <vector>

#include "engine/core/WorldSystem.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;
class World;

// The world's renderer: keeps the enabled cameras, renderers, lights and particle systems, advances
// particles with the game clock, and in the frame's render stage hands one draw list per camera to
// the back end. The back end starts as the null one; nothing here feeds back into the simulation.
class RenderSystem final : public WorldSystem {
 public:
  explicit RenderSystem(World& world);
  ~RenderSystem() override;

  // Late among systems: it draws what the others have placed.
  int order() const override { return 1000; }

  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }

  // --- back end ---
  // Replaces the back end (none restores the null one).
  void SetBackend(std::unique_ptr<RenderBackend> backend);
  RenderBackend& backend() const { return *backend_; }
  glm::ivec2 screenSize() const { return backend_->screenSize(); }
  // Copies the last frame of the screen (target none) or of an off-screen target.
  bool ReadPixels(Image& out, const RenderTarget* target = nullptr) const;

  // --- drawing ---
  // Draws every enabled camera now, lowest depth first (the render stage of each frame does this).
  void Render() override;
  // Shapes with an on-screen radius of at least `finePixels` take the fine mesh, those below
  // `coarsePixels` the coarsest, the rest the medium one.
  void SetDetailPixels(float finePixels, float coarsePixels) {
    finePixels_ = finePixels;
    coarsePixels_ = coarsePixels;
  }
  // The mesh detail for a shape of this on-screen radius.
  int DetailFor(float radiusPixels) const {
    return radiusPixels >= finePixels_ ? 0 : (radiusPixels >= coarsePixels_ ? 1 : 2);
  }
  // Builds what `camera` would draw, without drawing it.
  void BuildDrawList(const Camera& camera, DrawList& out) const;
  // The light the scene is lit by: the earliest-created enabled one.
  const Light* mainLight() const;

  // --- particles ---
  void Animate(float deltaTime) override;

  // --- registration (called by the components when enabled and disabled) ---
  void Add(Camera& c);
  void Remove(Camera& c);
  void Add(MeshRenderer& m);
  void Remove(MeshRenderer& m);
  void Add(SpriteRenderer& s);
  void Remove(SpriteRenderer& s);
  void Add(Light& l);
  void Remove(Light& l);
  void Add(ParticleSystem& p);
  void Remove(ParticleSystem& p);
  const std::vector<Camera*>& cameras() const { return cameras_.items(); }
  size_t meshRendererCount() const { return meshes_.items().size(); }

 private:
  World& world_;
  RenderSettings settings_;
  std::unique_ptr<RenderBackend> backend_;
  float finePixels_ = 24;
  float coarsePixels_ = 8;
  RenderRegistry<Camera> cameras_;
  RenderRegistry<MeshRenderer> meshes_;
  RenderRegistry<SpriteRenderer> sprites_;
  RenderRegistry<Light> lights_;
  RenderRegistry<ParticleSystem> particles_;
  DrawList scratch_;
  std::vector<Camera*> order_;
};

}  // namespace engine
