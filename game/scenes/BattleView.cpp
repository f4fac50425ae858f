/*
 * Adds a render back end, scenery, a sun and an orbiting camera to a battle's world, and writes
 * pictures from it. Open must succeed before WritePng can draw, and camera_ being set is the sign
 * that it has. Orbit keeps the angles and distance and places the camera from them.
 */
#include "game/scenes/BattleView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "game/scenery/EnvironmentLibrary.h"
#include "game/scenes/BattleScene.h"

namespace game {

// The back end goes in first, then the scenery, then the camera. If the scenery fails, the back
// end stays installed but camera_ is still null, so WritePng goes on refusing.
bool BattleView::Open(engine::RenderBackendKind kind, int width, int height, LevelDesign design,
                      const std::string& dataDir, std::string* error) {
  engine::World& w = scene_.world;
  auto backend = engine::CreateRenderBackend(
      {kind, width, height, "Brannoch", kind == engine::RenderBackendKind::Window}, error);
  if (!backend) return false;
  auto& rs = w.GetSystem<engine::RenderSystem>();
  rs.SetBackend(std::move(backend));

  EnvironmentLibrary environments;
  if (auto r = environments.LoadDirectory(dataDir + "/environments"); !r) {
    if (error) *error = r.error;
    return false;
  }
  const char* name = design == LevelDesign::Icy ? "Icy" : design == LevelDesign::Lava ? "Lava" : "Ruins";
  const EnvironmentDef* def = environments.Find(name);
  if (!def) {
    if (error) *error = std::string("no environment scene \"") + name + "\"";
    return false;
  }
  EnvironmentLibrary::Build(w, *def);
  EnvironmentLibrary::ApplyLighting(def->lighting, rs.settings());
  rs.settings().fog = true;

  auto& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, 30, 0});
  sun.AddComponent<engine::Light>();
  auto& cam = w.CreateObject("Overview Camera");
  camera_ = &cam.AddComponent<engine::Camera>();
  camera_->farClipPlane = 2000;
  const GameController& gc = *scene_.gc;
  // Scales the view with the field: a longer side of 200 units puts the camera 120 away.
  distance_ = 0.6f * std::max(gc.maxBounds.x - gc.minBounds.x, gc.maxBounds.y - gc.minBounds.y);
  // Side on: the player's army on the left, the enemy on the right.
  Orbit(0, pitch_, distance_);
  // Off-screen pictures are drawn only when asked for; a window draws every frame.
  camera_->SetEnabled(kind == engine::RenderBackendKind::Window);
  return true;
}

// Before Open this just stores the values; Open then keeps the pitch but sets its own yaw and
// distance.
void BattleView::Orbit(float yaw, float pitch, float distance) {
  yaw_ = std::fmod(yaw, 360.0f);
  // Stays above the ground and short of straight down, where looking along the vertical leaves the
  // camera's roll undefined.
  pitch_ = std::clamp(pitch, 5.0f, 89.0f);
  distance_ = std::max(distance, 5.0f);
  if (!camera_) return;
  const GameController& gc = *scene_.gc;
  const engine::Vec3 centre{(gc.minBounds.x + gc.maxBounds.x) * 0.5f, 0,
                            (gc.minBounds.y + gc.maxBounds.y) * 0.5f};
  const float y = glm::radians(yaw_), p = glm::radians(pitch_);
  // Yaw 0 stands on the -z side, with x running to the right. At pitch 30 and distance 100 the
  // camera is 50 up and about 86.6 back.
  const engine::Vec3 offset{std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
  camera_->transform().SetPosition(centre + offset * distance_);
  camera_->transform().LookAt(centre);
}

bool BattleView::WritePng(const std::string& path, std::string* error) {
  if (!camera_) {
    if (error) *error = path + ": the view is not open";
    return false;
  }
  auto& rs = scene_.world.GetSystem<engine::RenderSystem>();
  const bool wasEnabled = camera_->enabled();
  // An off-screen view keeps its camera disabled, so it is enabled for this one render and put
  // back afterwards, whether or not the write worked.
  camera_->SetEnabled(true);
  rs.Render();
  const bool ok = rs.WriteCameraPng(*camera_, path, error);
  camera_->SetEnabled(wasEnabled);
  return ok;
}

}  // namespace game
