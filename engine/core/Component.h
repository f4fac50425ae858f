#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct RoutineEntry;

// Which notices a component implements. Only implementers are listed for a notice, so a component
// without per-frame work costs nothing per frame.
enum Notice : uint32_t {
  kNoticeAwake = 1u << 0,
  kNoticeOnEnable = 1u << 1,
  kNoticeStart = 1u << 2,
  kNoticeUpdate = 1u << 3,
  kNoticeFixedUpdate = 1u << 4,
  kNoticeLateUpdate = 1u << 5,
  kNoticeOnDisable = 1u << 6,
  kNoticeOnDestroy = 1u << 7,
  kNoticeTriggerEnter = 1u << 8,
  kNoticeCollisionEnter = 1u << 9,
  kNoticeApplicationPause = 1u << 10,
  kNoticeApplicationQuit = 1u << 11,
};

// Base of everything attached to a game object. Override the notices you need, publicly.
//
// Life cycle: Awake on the first activation of the object in the hierarchy (even if the component is
// disabled); OnEnable / OnDisable whenever "object active in hierarchy and component enabled" changes;
// Start once, before the first frame or fixed update; OnDestroy when destroyed, if it was awoken.
class Component : public Object {
 public:
  Component() = default;
  // Copying takes the authored values only: never the owner, identity, state or routines.
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  // --- notices (override publicly) ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*contact*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // Components whose frame notices are timed apart in stage measurements (projectiles in flight).
  virtual bool timedApart() const { return false; }

  // --- owner ---
  GameObject& gameObject() const { return *gameObject_; }
  // Inline, defined with GameObject (include it to call these): hot paths reach them per unit.
  inline Transform& transform() const;
  inline World& world() const;

  // --- enabled flag ---
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return live_; }
  bool started() const { return started_; }
  uint32_t notices() const { return notices_; }

  // --- routines ---
  // Starts a routine owned by this component; it runs at once until its first wait. Nothing starts
  // (and the routine is dropped) when the object is inactive.
  RoutineId StartRoutine(Routine routine);
  // Same, under a name: a running routine of this component with that name is stopped first.
  RoutineId StartRoutine(std::string_view name, Routine routine);
  void StopRoutine(std::string_view name);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;
  size_t runningRoutines() const;

 private:
  friend class World;
  friend class GameObject;
  friend class RoutineScheduler;
  friend class NoticeList;
  static constexpr int kLists = 6;

  // Hot: read by every frame walk; kept in the object's first cache line with the vtable pointer.
  uint32_t walked_[3] = {0, 0, 0};  // last walk of the fixed, frame and after-update lists
  uint32_t notices_ = 0;
  bool started_ = false;
  bool live_ = false;
  bool enabled_ = true;
  bool awoken_ = false;
  bool destroying_ = false;
  // Cold.
  GameObject* gameObject_ = nullptr;
  Component* (*clone_)(const Component&) = nullptr;
  int listPos_[kLists] = {-1, -1, -1, -1, -1, -1};
  RoutineEntry* routines_ = nullptr;  // its running routines, newest first, linked through the entries
};

namespace detail {
#define BRANNOCH_OVERRIDES(T, fn) (!std::is_same_v<decltype(&T::fn), decltype(&Component::fn)>)
template <class T>
constexpr uint32_t NoticesOf() {
  uint32_t m = 0;
  if (BRANNOCH_OVERRIDES(T, Awake)) m |= kNoticeAwake;
  if (BRANNOCH_OVERRIDES(T, OnEnable)) m |= kNoticeOnEnable;
  if (BRANNOCH_OVERRIDES(T, Start)) m |= kNoticeStart;
  if (BRANNOCH_OVERRIDES(T, Update)) m |= kNoticeUpdate;
  if (BRANNOCH_OVERRIDES(T, FixedUpdate)) m |= kNoticeFixedUpdate;
  if (BRANNOCH_OVERRIDES(T, LateUpdate)) m |= kNoticeLateUpdate;
  if (BRANNOCH_OVERRIDES(T, OnDisable)) m |= kNoticeOnDisable;
  if (BRANNOCH_OVERRIDES(T, OnDestroy)) m |= kNoticeOnDestroy;
  if (BRANNOCH_OVERRIDES(T, OnTriggerEnter)) m |= kNoticeTriggerEnter;
  if (BRANNOCH_OVERRIDES(T, OnCollisionEnter)) m |= kNoticeCollisionEnter;
  if (BRANNOCH_OVERRIDES(T, OnApplicationPause)) m |= kNoticeApplicationPause;
  if (BRANNOCH_OVERRIDES(T, OnApplicationQuit)) m |= kNoticeApplicationQuit;
  return m;
}
#undef BRANNOCH_OVERRIDES

template <class T>
Component* CloneOf(const Component& c) {
  if constexpr (std::is_copy_constructible_v<T>) {
    return new T(static_cast<const T&>(c));
  } else {
    return nullptr;
  }
}
}  // namespace detail

}  // namespace engine
