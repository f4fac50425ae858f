#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/scenery/EnvironmentDef.h"

namespace engine {
class GameObject;
class SceneManager;
class World;
struct RenderSettings;
}  // namespace engine

namespace game {

// The battlefield designs and the menu and shop backdrops, loaded from JSON files of the form
//   {"scene": "Ruins", "root": "Ruins Environment", "lighting": {...}, "pieces": [...]}
// A piece may carry "repeat": {"count": n, "step": [x, y, z]} to stand n times, step apart.
// A load that fails adds nothing and names the file and field, e.g.
//   ruins.json: pieces[3].shape: expected box, sphere, cylinder, capsule, cone or plane
class EnvironmentLibrary {
 public:
  struct Result {
    bool ok = true;
    std::string error;
    explicit operator bool() const { return ok; }
  };

  Result LoadText(std::string_view text, const std::string& source);
  Result LoadFile(const std::string& path);
  // Every *.json directly in `dir`, in name order; all or nothing.
  Result LoadDirectory(const std::string& dir);

  const std::vector<EnvironmentDef>& environments() const { return defs_; }
  const EnvironmentDef* Find(std::string_view scene) const;

  // Creates the root object with its pieces in the world's current target scene.
  static engine::GameObject& Build(engine::World& world, const EnvironmentDef& def);
  // Registers one scene per environment, each building its root when loaded.
  void RegisterScenes(engine::SceneManager& scenes) const;
  static void ApplyLighting(const EnvironmentLighting& lighting, engine::RenderSettings& settings);

 private:
  std::vector<EnvironmentDef> defs_;
};

}  // namespace game
