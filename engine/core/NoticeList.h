#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Component;

// The components that hear one notice, in creation order. Removal leaves a hole; additions go to the
// back; Tidy() (never during a walk) puts the newcomers in creation order. A hole remembers whose it
// was, so a component shown again goes back into its own hole and nothing else moves: pooled objects
// come and go every frame of a fight, and closing or opening a gap in a long list moved (and told its
// new place) everything behind it. Holes are closed only once they are half the list.
class NoticeList {
 public:
  explicit NoticeList(int slot) : slot_(slot) {}
  void Add(Component* c);
  void Remove(Component* c);
  bool Contains(const Component* c) const;
  void Tidy();
  // Places, holes included (a hole reads as null).
  size_t size() const { return items_.size(); }
  Component* operator[](size_t i) const { return items_[i]; }

 private:
  void Close();  // closes every hole, keeping the order

  int slot_;
  std::vector<Component*> items_;
  // The creation order of each place's component, a hole's included: ascending over the sorted prefix.
  std::vector<uint64_t> orders_;
  // The tail being sorted or merged; kept so a tidy allocates nothing.
  std::vector<std::pair<uint64_t, Component*>> scratch_;
  size_t sortedPrefix_ = 0;
  size_t holes_ = 0;
};

}  // namespace engine
