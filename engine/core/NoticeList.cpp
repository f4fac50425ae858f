#include "engine/core/NoticeList.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

void NoticeList::Add(Component* c) {
  if (c->listPos_[slot_] >= 0) return;
  c->listPos_[slot_] = static_cast<int>(items_.size());
  items_.push_back(c);
}

void NoticeList::Remove(Component* c) {
  int& pos = c->listPos_[slot_];
  if (pos < 0) return;
  items_[static_cast<size_t>(pos)] = nullptr;
  pos = -1;
  holes_ = true;
}

bool NoticeList::Contains(const Component* c) const {
  return c->listPos_[slot_] >= 0;
}

void NoticeList::Tidy() {
  if (!holes_ && sortedPrefix_ == items_.size()) return;
  auto byOrder = [](const Component* a, const Component* b) {
    return a->creationOrder() < b->creationOrder();
  };
  // Close holes, keeping relative order, and remember where the sorted prefix now ends. Everything
  // before the first hole stays where it is.
  size_t w = holes_ ? 0 : items_.size();
  while (w < items_.size() && items_[w]) ++w;
  size_t prefix = w < sortedPrefix_ ? w : sortedPrefix_;
  size_t moved = w;  // the first place whose item may have changed
  for (size_t r = w; r < items_.size(); ++r) {
    if (!items_[r]) continue;
    if (r < sortedPrefix_) prefix = w + 1;
    items_[w++] = items_[r];
  }
  items_.resize(w);
  // New arrivals usually come in creation order already; sort and merge only the tail.
  auto mid = items_.begin() + static_cast<std::ptrdiff_t>(prefix);
  if (!std::is_sorted(mid, items_.end(), byOrder)) {
    std::sort(mid, items_.end(), byOrder);
    moved = std::min(moved, prefix);
  }
  if (prefix > 0 && mid != items_.end() && byOrder(*mid, *(mid - 1))) {
    // Merged from the back through a kept buffer: std::inplace_merge would allocate on every call.
    scratch_.assign(mid, items_.end());
    size_t i = prefix, j = scratch_.size(), k = items_.size();
    while (j > 0)
      items_[--k] = (i > 0 && byOrder(scratch_[j - 1], items_[i - 1])) ? items_[--i] : scratch_[--j];
    moved = std::min(moved, k);
  }
  // Only what moved is told its new place: each of these writes is a component's cache line.
  for (size_t i = moved; i < items_.size(); ++i) items_[i]->listPos_[slot_] = static_cast<int>(i);
  sortedPrefix_ = items_.size();
  holes_ = false;
}

}  // namespace engine
