#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/NoticeList.h"
#include "engine/core/Object.h"
#include "engine/core/PlatformEvent.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SlotStore.h"
#include "engine/core/StageTimes.h"
#include "engine/core/WorldSystem.h"

namespace engine {

// One independent runtime: objects, scenes, clock, random source, routines and systems.
// Several worlds may run side by side, one per thread.
//
// One frame (Frame(dt)):
//   1 platform events   2 fixed steps (fixed notices, then systems' physics step)
//   3 start notices, then frame notices   4 routines   5 systems' animate (animators, tweens)
//   6 after-update notices   7 render   8 end-of-frame routines, scene loads, deferred destruction
class World {
 public:
  explicit World(uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects ---
  // A new active object: under `parent`, else a root of the target scene.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Copies `original` and its whole subtree with every component's values. Refs that pointed inside
  // the original tree point into the copy; others are kept. Under `parent` the copy keeps the
  // original's local placement; without one it takes the original's world placement.
  GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
  // Destroys at the end of the frame (never during a notice).
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Refused (logged): a transform goes only with its object.
  void Destroy(Transform& transform);
  // Runs pending destruction now. Only outside a frame (tools and tests).
  void FlushDestroyed();
  // Takes a live component out of the per-step walks (fixed, frame and after-update notices) while it
  // has nothing to do in them, or puts it back; a component out of a walk costs it nothing. Allowed
  // during a walk: one taken out before its turn is not visited, one put back is visited once.
  // Disabling and enabling it again puts it back as well. The walks keep creation order throughout.
  void SetResting(Component& component, bool resting);

  // First active object with this tag, in creation order.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
  // First active object with this name (or root/child path), in scene order.
  GameObject* Find(std::string_view nameOrPath) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  size_t objectCount() const { return objects_.size(); }

  // --- services ---
  GameClock& time() { return clock_; }
  const GameClock& time() const { return clock_; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  // The handle table of this world's objects, for holders of raw pointers that watch its count of
  // unregistrations.
  const HandleTable& handles() const { return handles_; }
  // The clock every transform of this world stamps its writes with, for a walk that writes many of
  // them through Transform's setters that carry it (see Transform::StartLocalWrites).
  uint64_t& transformClock() { return transformClock_; }
  SceneManager& scenes() { return scenes_; }
  RoutineScheduler& routines() { return routines_; }

  // The world's system of type S, created on first use.
  template <class S>
  S& GetSystem();
  template <class S>
  S* FindSystem() const;

  // --- frames ---
  void Frame(float dt);
  // Times every stage of the following frames into `times` (null stops). For measurements only.
  void SetStageTimes(StageTimes* times) { stageTimes_ = times; }
  bool inFrame() const { return inFrame_; }
  // True when structure may change at once: outside a frame and outside any notice.
  bool canChangeNow() const { return !inFrame_ && noticeDepth_ == 0; }
  // Queued for step 1 of the next frame.
  void PostEvent(const PlatformEvent& e) { events_.push_back(e); }
  void Quit() { PostEvent({PlatformEvent::Kind::Quit}); }
  bool quitRequested() const { return quitRequested_; }
  bool paused() const { return paused_; }

  // Components that implement the physics notices, for systems that deliver them.
  void SendTriggerEnter(GameObject& to, Collider& other);
  void SendCollisionEnter(GameObject& to, const Collision& c);

  // Bumped whenever an object's layer changes, or an object changes parent: systems that keep
  // copies of layers or of who is above whom can tell.
  uint32_t layerChanges() const { return layerChanges_; }
  uint32_t hierarchyChanges() const { return hierarchyChanges_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class SceneManager;

  enum ListSlot { kFixedList, kUpdateList, kLateList, kPauseList, kQuitList, kStartList };

  GameObject& NewObject(std::string name);
  void AttachRoot(GameObject& go, Scene& scene);
  void AddChild(Transform& parent, Transform& child);
  void DetachFromParentOrScene(GameObject& go);
  void AttachComponent(GameObject& go, std::unique_ptr<Component> c, uint32_t notices,
                       Component* (*clone)(const Component&));
  void RefreshActive(GameObject& go);
  void RefreshComponent(Component& c);
  uint16_t TagId(std::string_view tag);
  void SetTag(GameObject& go, uint16_t tag);
  void Reparent(Transform& t, Transform* parent, bool keepWorld);
  GameObject& CloneTree(const GameObject& src, Transform* parent, CloneContext& ctx, bool root);
  void DestroyNow(GameObject& go);
  void DestroyComponentNow(Component& c);
  void RunPendingStarts();
  void Walk(NoticeList& list, int stamp, void (Component::*notice)());
  void WalkTimed(NoticeList& list, int stamp, void (Component::*notice)(), double& apart);
  template <bool kTimed>
  void WalkList(NoticeList& list, int stamp, void (Component::*notice)(), double& apart);
  void AddSystem(std::type_index type, std::unique_ptr<WorldSystem> s);
  void HandleEvent(const PlatformEvent& e);
  void DestroyAll();
  void FreeObject(GameObject& go);

  GameClock clock_;
  Random random_;
  Log log_;
  HandleTable handles_;
  uint64_t nextSeq_ = 1;
  // Line-aligned slots for the objects (declared before the list so it outlives every object).
  SlotStore objectSlots_{sizeof(GameObject), alignof(GameObject) > 128 ? alignof(GameObject) : 128, 128};
  std::vector<GameObject*> objects_;
  // Each tag's objects in creation order. A removed object leaves a hole (found by its creation order)
  // that is packed away once holes are half the list, so tearing down a big battle stays linear.
  struct TagMember {
    uint64_t seq;
    GameObject* object;  // null: a hole
  };
  struct TagList {
    std::string name;
    std::vector<TagMember> members;
    size_t holes = 0;
  };
  std::vector<TagList> tags_;  // by tag number; 0 is "Untagged", never listed
  std::map<std::string, uint16_t, std::less<>> tagIds_;
  NoticeList fixedList_{kFixedList}, updateList_{kUpdateList}, lateList_{kLateList};
  NoticeList pauseList_{kPauseList}, quitList_{kQuitList}, startList_{kStartList};
  RoutineScheduler routines_;
  SceneManager scenes_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::unordered_map<std::type_index, WorldSystem*> systemByType_;
  std::vector<PlatformEvent> events_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  uint32_t walkCount_ = 0;
  int noticeDepth_ = 0;  // >0 while a life-cycle notice runs
  bool inFrame_ = false;
  bool quitRequested_ = false;
  bool paused_ = false;
  StageTimes* stageTimes_ = nullptr;
  uint32_t layerChanges_ = 0;
  uint32_t hierarchyChanges_ = 0;
  uint64_t childEdits_ = 0;   // any change to any child list (destruction re-collects a tree only then)
  bool tearingDown_ = false;  // the world itself is going
  // Ticks on every transform write; starts above 0 so a never-checked transform is never current.
  uint64_t transformClock_ = 1;
};

template <class S>
S& World::GetSystem() {
  if (S* s = FindSystem<S>()) return *s;
  auto owned = std::make_unique<S>(*this);
  S& ref = *owned;
  AddSystem(std::type_index(typeid(S)), std::move(owned));
  return ref;
}

template <class S>
S* World::FindSystem() const {
  auto it = systemByType_.find(std::type_index(typeid(S)));
  return it == systemByType_.end() ? nullptr : static_cast<S*>(it->second);
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Scene* s : const_cast<SceneManager&>(scenes_).loadedScenes())
    for (GameObject* r : s->roots()) r->GetComponentsInChildren<T>(out, includeInactive);
  return out;
}

}  // namespace engine
