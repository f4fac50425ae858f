#pragma once
#include <string>
#include <vector>

namespace engine {

class GameObject;

// A loaded (or loading) scene: a name and its root objects in order.
// Objects of a scene that is still building are inactive in the hierarchy and hear nothing.
class Scene {
 public:
  explicit Scene(std::string name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
  const std::string& name() const { return name_; }
  bool loaded() const { return loaded_; }
  // The survivors' scene: never unloaded.
  bool persistent() const { return persistent_; }
  const std::vector<GameObject*>& roots() const { return roots_; }

 private:
  friend class World;
  friend class Transform;
  friend class SceneManager;
  std::string name_;
  bool persistent_;
  bool loaded_ = false;
  std::vector<GameObject*> roots_;
};

}  // namespace engine
