/*
 * Hands work that reaches beyond one object to the World: tag lookup, activation and attaching
 * components. The object itself keeps only a tag number, its layer and its flags.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  transform_.gameObject_ = this;
  transform_.clock_ = &world.transformClock_;
}

GameObject::~GameObject() = default;

const std::string& GameObject::tag() const {
  return world_->tags_[tag_].name;
}

void GameObject::SetTag(std::string_view tag) {
  world_->SetTag(*this, world_->TagId(tag));
}

void GameObject::SetLayer(int layer) {
  // Only the low five bits count: 33 becomes layer 1, so setting it on an object already in layer
  // 1 is no change.
  if (layer_ == (layer & 31)) return;
  layer_ = static_cast<uint8_t>(layer & 31);
  ++world_->layerChanges_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_->RefreshActive(*this);
}

Scene* GameObject::scene() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject().scene_;
}

void GameObject::Attach(std::unique_ptr<Component> c, uint32_t notices,
                        Component* (*clone)(const Component&)) {
  world_->AttachComponent(*this, std::move(c), notices, clone);
}

}  // namespace engine
