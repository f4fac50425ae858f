#pragma once
#include <vector>

namespace engine {

class RenderSystem;

// A component's place in its render system's list. Copies start unregistered (a copied template is
// registered when it is enabled).
struct RegistrySlot {
  RegistrySlot() = default;
  RegistrySlot(const RegistrySlot&) {}
  RegistrySlot& operator=(const RegistrySlot&) { return *this; }
  RenderSystem* system = nullptr;
  int index = -1;
};

// The enabled components of one kind. Removal swaps the last one in: enabling and disabling stay
// O(1) with thousands of pooled units, and the order is still fixed by the sequence of calls.
template <class T>
class RenderRegistry {
 public:
  void Add(T& item, RenderSystem& system) {
    RegistrySlot& s = item.registrySlot_;
    if (s.index >= 0) return;
    s.system = &system;
    s.index = static_cast<int>(items_.size());
    items_.push_back(&item);
  }
  void Remove(T& item) {
    RegistrySlot& s = item.registrySlot_;
    if (s.index < 0) return;
    T* last = items_.back();
    items_[s.index] = last;
    last->registrySlot_.index = s.index;
    items_.pop_back();
    s.index = -1;
    s.system = nullptr;
  }
  const std::vector<T*>& items() const { return items_; }
  // Forgets every item (the system is going away first).
  void DetachAll() {
    for (T* item : items_) item->registrySlot_.index = -1, item->registrySlot_.system = nullptr;
    items_.clear();
  }

 private:
  std::vector<T*> items_;
};

}  // namespace engine
