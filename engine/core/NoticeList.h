#pragma once
#include <cstddef>
#include <vector>

namespace engine {

class Component;

// The components that hear one notice, in creation order. Removal leaves a hole; additions go to the
// back; Tidy() (never during a walk) closes holes and restores creation order.
class NoticeList {
 public:
  explicit NoticeList(int slot) : slot_(slot) {}
  void Add(Component* c);
  void Remove(Component* c);
  bool Contains(const Component* c) const;
  void Tidy();
  size_t size() const { return items_.size(); }
  Component* operator[](size_t i) const { return items_[i]; }

 private:
  int slot_;
  std::vector<Component*> items_;
  std::vector<Component*> scratch_;  // the tail being merged; kept so a tidy allocates nothing
  size_t sortedPrefix_ = 0;
  bool holes_ = false;
};

}  // namespace engine
