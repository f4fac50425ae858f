#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class World;
class GameObject;

enum class LoadMode { Single, Additive };

// Progress of one scene load; shared between the caller and the manager.
struct SceneLoad {
  std::string name;
  LoadMode mode = LoadMode::Single;
  float progress = 0;  // 0..1; reaches 1 when the scene appears
  bool isDone = false;
  bool failed = false;  // unknown scene name
};

// Named scene builders and the loaded scenes of one world.
//
// A builder fills a new scene with objects. Loads requested during a frame complete at its end;
// asynchronous loads run one build step per frame and the scene appears (its objects wake) only when
// every step is done. A single load destroys every object not moved to the survivors' scene.
class SceneManager {
 public:
  using BuildStep = std::function<void(World&, Scene&)>;

  explicit SceneManager(World& world);
  ~SceneManager();

  void Register(std::string name, BuildStep build);
  // A scene built over several frames when loaded asynchronously.
  void Register(std::string name, std::vector<BuildStep> steps);
  bool IsRegistered(std::string_view name) const;

  // Returns false (and logs) for an unknown name. Outside a frame the load happens at once.
  bool LoadScene(std::string_view name, LoadMode mode = LoadMode::Single);
  std::shared_ptr<const SceneLoad> LoadSceneAsync(std::string_view name, LoadMode mode = LoadMode::Single);
  void ReloadActiveScene();
  // Unloads every loaded scene of that name (its objects are destroyed at the end of the frame).
  void UnloadScene(std::string_view name);

  Scene* activeScene() const { return active_; }
  const std::string& activeSceneName() const;
  bool SetActiveScene(std::string_view name);
  Scene* GetScene(std::string_view name) const;
  Scene& persistentScene() { return *persistent_; }
  // Loaded scenes in load order, the survivors' scene first.
  std::vector<Scene*> loadedScenes() const;
  // The scene that objects created without a parent go to (the one building, else the active one).
  Scene& targetScene();

  // Moves a root object (with its subtree) to the survivors' scene.
  void DontDestroyOnLoad(GameObject& root);

  // World frame step 8.
  void ProcessPendingLoads();
  // Destroys every object of every scene (the world is going away).
  void TearDown();

 private:
  struct Pending {
    std::shared_ptr<SceneLoad> load;
    bool async = false;
    bool unload = false;
    std::unique_ptr<Scene> scene;
    size_t nextStep = 0;
  };
  void BuildStepOf(Pending& p);
  void Finish(Pending& p);
  void Complete(Pending& p);  // builds the remaining steps and finishes
  void UnloadNow(std::string_view name);
  void DestroyScene(Scene& s);
  bool CanRunNow() const;

  World& world_;
  std::map<std::string, std::vector<BuildStep>, std::less<>> builders_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, persistent first
  Scene* persistent_ = nullptr;
  Scene* active_ = nullptr;
  Scene* building_ = nullptr;
  bool processing_ = false;
  std::deque<Pending> pending_;
};

}  // namespace engine
