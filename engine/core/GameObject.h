#pragma once
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class World;

// A node of a scene: name, tag, layer, active flag, one transform and its components.
// Created and destroyed only through its World (CreateObject, Instantiate, Destroy).
class GameObject final : public Object {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const;
  void SetTag(std::string_view tag);
  bool CompareTag(std::string_view tag) const { return tag == this->tag(); }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  // Shows or hides this object (and so its subtree).
  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  // Itself and every ancestor active, in a loaded scene.
  bool activeInHierarchy() const { return activeInHierarchy_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }
  // The scene of its root.
  Scene* scene() const;

  // Adds a component. On an object active in the hierarchy it is awoken (and enabled) at once;
  // otherwise it hears nothing until the object is shown.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    static_assert(!std::is_same_v<T, Transform>, "every object already has a transform");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c), detail::NoticesOf<T>(), &detail::CloneOf<T>);
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
      return const_cast<Transform*>(&transform_);
    } else {
      for (const auto& c : components_)
        if (c->destroying_ == false)
          if (auto* p = dynamic_cast<T*>(c.get())) return p;
      return nullptr;
    }
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
  }
  // This object, then its subtree depth-first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  // The nearest component of that type on this object or up its ancestors.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Start loading what a physics notice to this object reads, one step after another as each
  // lands: the list of its components, the entry of the first taker, then that component.
  void PrefetchTakers() const { __builtin_prefetch(&components_); }
  void PrefetchTakerEntry(bool trigger) const {
    if (const uint32_t t = trigger ? triggerTakers_ : collisionTakers_)
      __builtin_prefetch(&components_[static_cast<size_t>(std::countr_zero(t))]);
  }
  void PrefetchTaker(bool trigger) const {
    if (const uint32_t t = trigger ? triggerTakers_ : collisionTakers_)
      __builtin_prefetch(components_[static_cast<size_t>(std::countr_zero(t))].get());
  }
  bool destroyed() const { return destroyPending_; }

 private:
  friend class World;
  friend class Transform;
  friend class SceneManager;
  GameObject(World& world, std::string name);
  void Attach(std::unique_ptr<Component> c, uint32_t notices, Component* (*clone)(const Component&));
  static constexpr size_t kTakerBits = 32;
  // Marks the component at `index` among the takers of the notices it implements.
  void NoteTaker(size_t index) {
    if (index >= kTakerBits) return;
    const uint32_t n = components_[index]->notices();
    if (n & kNoticeTriggerEnter) triggerTakers_ |= 1u << index;
    if (n & kNoticeCollisionEnter) collisionTakers_ |= 1u << index;
  }
  // The first index from `from` on whose component may take the notice `takers` marks; past the
  // marked ones, every component may.
  static size_t NextTaker(uint32_t takers, size_t from) {
    if (from >= kTakerBits) return from;
    const uint32_t left = takers >> from;
    return left ? from + static_cast<size_t>(std::countr_zero(left)) : kTakerBits;
  }

  World* world_;
  std::string name_;
  // Tags are few and repeat on every troop: the world keeps each name once, objects its number.
  uint16_t tag_ = 0;  // 0 is "Untagged"
  uint8_t layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyPending_ = false;
  uint32_t storeIndex_ = 0;
  Scene* scene_ = nullptr;  // meaningful on roots
  // Where the transform sits decides which cache lines its fields fall in (the world keeps objects
  // in line-aligned slots): as it is, a local write's fields fill the end of the third line.
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  // Which of the first 32 components take a trigger or a collision enter, a bit by index: a pair's
  // notice to an object with no taker reads none of its components. On the line of components_.
  uint32_t triggerTakers_ = 0, collisionTakers_ = 0;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* p = GetComponent<T>()) return p;
  for (Transform* child : transform_.children())
    if (T* p = child->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (Transform* child : transform_.children())
    child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* p = t->gameObject().GetComponent<T>()) return p;
  return nullptr;
}

inline Transform& Component::transform() const {
  return gameObject_->transform();
}
inline World& Component::world() const {
  return gameObject_->world();
}

}  // namespace engine
