/*
 * Builds, swaps and destroys the scenes of a world. A request either runs at once or joins
 * pending_, which ProcessPendingLoads() works through in order. A load goes through BuildStepOf()
 * until its steps are used up, then Finish() clears out the old scenes if the mode is Single, adds
 * the new one to scenes_ and wakes its roots. building_ and processing_ mark work under way, so
 * that requests made from inside it are queued instead of nested.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

// The persistent scene goes in first and the removal loops skip it, so it keeps index 0.
SceneManager::SceneManager(World& world) : world_(world) {
  auto keep = std::make_unique<Scene>("DontDestroyOnLoad", true);
  keep->loaded_ = true;
  persistent_ = keep.get();
  scenes_.push_back(std::move(keep));
  // Objects created before any scene load live in an unnamed scene until the first single load.
  auto start = std::make_unique<Scene>("");
  start->loaded_ = true;
  active_ = start.get();
  scenes_.push_back(std::move(start));
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, BuildStep build) {
  Register(std::move(name), std::vector<BuildStep>{std::move(build)});
}

void SceneManager::Register(std::string name, std::vector<BuildStep> steps) {
  builders_[std::move(name)] = std::move(steps);
}

bool SceneManager::IsRegistered(std::string_view name) const { return builders_.find(name) != builders_.end(); }

bool SceneManager::CanRunNow() const { return world_.canChangeNow() && !building_ && !processing_; }

bool SceneManager::LoadScene(std::string_view name, LoadMode mode) {
  if (!IsRegistered(name)) {
    world_.log().Error("Scene '" + std::string(name) + "' cannot be loaded: no such scene is registered");
    return false;
  }
  Pending p;
  p.load = std::make_shared<SceneLoad>();
  p.load->name = std::string(name);
  p.load->mode = mode;
  // A request also waits when others are queued, so that it cannot overtake them. Either way true
  // means accepted, not yet loaded.
  if (CanRunNow() && pending_.empty()) {
    Complete(p);
  } else {
    pending_.push_back(std::move(p));
  }
  return true;
}

std::shared_ptr<const SceneLoad> SceneManager::LoadSceneAsync(std::string_view name, LoadMode mode) {
  auto load = std::make_shared<SceneLoad>();
  load->name = std::string(name);
  load->mode = mode;
  if (!IsRegistered(name)) {
    world_.log().Error("Scene '" + std::string(name) + "' cannot be loaded: no such scene is registered");
    load->failed = true;
    load->isDone = true;
    return load;
  }
  Pending p;
  p.load = load;
  p.async = true;
  // Queued even when a load could run now, so the caller gets the handle before any step has run.
  pending_.push_back(std::move(p));
  return load;
}

void SceneManager::ReloadActiveScene() {
  // The name passed belongs to the scene about to be destroyed; LoadScene() copies it into the
  // request first.
  if (active_) LoadScene(active_->name(), LoadMode::Single);
}

void SceneManager::UnloadScene(std::string_view name) {
  if (CanRunNow() && pending_.empty()) {
    UnloadNow(name);
    return;
  }
  Pending p;
  p.unload = true;
  p.load = std::make_shared<SceneLoad>();
  p.load->name = std::string(name);
  pending_.push_back(std::move(p));
}

const std::string& SceneManager::activeSceneName() const {
  static const std::string none;
  return active_ ? active_->name() : none;
}

bool SceneManager::SetActiveScene(std::string_view name) {
  // Only scenes in scenes_ qualify, so one still building cannot be made active. Among equal names
  // the oldest wins.
  for (auto& s : scenes_)
    if (!s->persistent_ && s->name_ == name) {
      active_ = s.get();
      return true;
    }
  return false;
}

Scene* SceneManager::GetScene(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

std::vector<Scene*> SceneManager::loadedScenes() const {
  std::vector<Scene*> out;
  out.reserve(scenes_.size());
  for (auto& s : scenes_) out.push_back(s.get());
  return out;
}

Scene& SceneManager::targetScene() {
  if (building_) return *building_;
  if (active_) return *active_;
  return *persistent_;
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
  // Given a child, this moves the whole tree it belongs to, from the root down.
  GameObject& root = object.transform().root().gameObject();
  if (root.scene_ == persistent_) return;
  world_.DetachFromParentOrScene(root);
  world_.AttachRoot(root, *persistent_);
  world_.RefreshActive(root);
}

// Runs at most one step. With three steps the progress goes 0.3, 0.6, 0.9, and Finish() sets the
// last tenth.
void SceneManager::BuildStepOf(Pending& p) {
  if (!p.scene) p.scene = std::make_unique<Scene>(p.load->name);
  const auto& steps = builders_.find(p.load->name)->second;
  if (p.nextStep < steps.size()) {
    // While this is set, targetScene() returns the new scene, so objects the step creates without
    // a parent land there.
    building_ = p.scene.get();
    steps[p.nextStep](world_, *p.scene);
    building_ = nullptr;
    ++p.nextStep;
  }
  // Reaches 1 only when the scene appears.
  p.load->progress = steps.empty() ? 0.0f : 0.9f * static_cast<float>(p.nextStep) / static_cast<float>(steps.size());
}

void SceneManager::Complete(Pending& p) {
  const size_t n = builders_.find(p.load->name)->second.size();
  // With an empty step list the loop below never runs, yet Finish() still needs a scene.
  if (!p.scene) p.scene = std::make_unique<Scene>(p.load->name);
  while (p.nextStep < n) BuildStepOf(p);
  Finish(p);
}

void SceneManager::DestroyScene(Scene& s) {
  // Walks a copy, so changes to the root list during destruction do not disturb the loop.
  const std::vector<GameObject*> roots = s.roots_;
  for (GameObject* r : roots) world_.DestroyNow(*r);
}

void SceneManager::Finish(Pending& p) {
  Scene* scene = p.scene.get();
  if (p.load->mode == LoadMode::Single) {
    // Everything not kept goes, with its notices, before the new scene wakes.
    for (size_t i = 0; i < scenes_.size();) {
      Scene* s = scenes_[i].get();
      if (s->persistent_) {
        ++i;
        continue;
      }
      DestroyScene(*s);
      // The next scene slides into index i, so i stays put after an erase.
      scenes_.erase(scenes_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    active_ = scene;
  } else if (!active_) {
    active_ = scene;
  }
  scenes_.push_back(std::move(p.scene));
  // Must come before the roots are refreshed, since objects of a scene still building count as
  // inactive.
  scene->loaded_ = true;
  const std::vector<GameObject*> roots = scene->roots_;
  for (GameObject* r : roots) world_.RefreshActive(*r);
  p.load->progress = 1.0f;
  p.load->isDone = true;
}

void SceneManager::UnloadNow(std::string_view name) {
  for (size_t i = 0; i < scenes_.size();) {
    Scene* s = scenes_[i].get();
    if (s->persistent_ || s->name_ != name) {
      ++i;
      continue;
    }
    DestroyScene(*s);
    if (active_ == s) active_ = nullptr;
    scenes_.erase(scenes_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Falls back to the oldest scene left. If only the persistent one remains, active_ stays null
  // and targetScene() uses that.
  if (!active_)
    for (auto& s : scenes_)
      if (!s->persistent_) {
        active_ = s.get();
        break;
      }
}

void SceneManager::ProcessPendingLoads() {
  if (processing_) return;
  processing_ = true;
  while (!pending_.empty()) {
    // Requests queued while p is handled go to the back of the deque, which leaves this reference
    // valid.
    Pending& p = pending_.front();
    if (p.unload) {
      UnloadNow(p.load->name);
    } else if (!p.async) {
      Complete(p);
    } else {
      BuildStepOf(p);
      // Leaving p at the front makes later requests wait for it. A three-step load finishes in the
      // third call that reaches it.
      if (p.nextStep < builders_.find(p.load->name)->second.size()) break;  // one step a frame
      Finish(p);
    }
    pending_.pop_front();
  }
  processing_ = false;
}

void SceneManager::TearDown() {
  pending_.clear();  // unfinished scenes' objects are destroyed with them below
  // Newest scene first, so the persistent scene's objects go last.
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) DestroyScene(**it);
  scenes_.clear();
  active_ = persistent_ = building_ = nullptr;
}

}  // namespace engine
