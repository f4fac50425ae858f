#include "engine/core/NoticeList.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

void NoticeList::Add(Component* c) {
  if (c->listPos_[slot_] >= 0) return;
  c->listPos_[slot_] = static_cast<int>(items_.size());
  items_.push_back(c);
  orders_.push_back(c->creationOrder());
}

void NoticeList::Remove(Component* c) {
  int& pos = c->listPos_[slot_];
  if (pos < 0) return;
  items_[static_cast<size_t>(pos)] = nullptr;
  pos = -1;
  ++holes_;
}

bool NoticeList::Contains(const Component* c) const {
  return c->listPos_[slot_] >= 0;
}

void NoticeList::Close() {
  // Everything before the first hole stays where it is; only what moves is told its new place (each
  // of these writes is a component's cache line).
  size_t from = 0;
  while (from < items_.size() && items_[from]) ++from;
  size_t w = from;
  for (size_t r = from; r < items_.size(); ++r) {
    Component* c = items_[r];
    if (!c) continue;
    if (w != r) {
      items_[w] = c;
      orders_[w] = orders_[r];
      c->listPos_[slot_] = static_cast<int>(w);
    }
    ++w;
  }
  items_.resize(w);
  orders_.resize(w);
  holes_ = 0;
}

void NoticeList::Tidy() {
  if (holes_ == 0 && sortedPrefix_ == items_.size()) return;
  const size_t prefix = sortedPrefix_;
  const auto sortedBegin = orders_.begin();
  const auto sortedEnd = orders_.begin() + static_cast<std::ptrdiff_t>(prefix);
  // Newcomers back into their own holes; the rest close up behind the prefix.
  size_t w = prefix;
  for (size_t r = prefix; r < items_.size(); ++r) {
    Component* c = items_[r];
    if (!c) {
      --holes_;
      continue;
    }
    const uint64_t order = orders_[r];
    const auto at = std::lower_bound(sortedBegin, sortedEnd, order);
    const size_t h = static_cast<size_t>(at - sortedBegin);
    if (at != sortedEnd && *at == order && !items_[h]) {
      items_[h] = c;
      c->listPos_[slot_] = static_cast<int>(h);
      --holes_;
      continue;
    }
    if (w != r) {
      items_[w] = c;
      orders_[w] = order;
      c->listPos_[slot_] = static_cast<int>(w);
    }
    ++w;
  }
  items_.resize(w);
  orders_.resize(w);

  // New arrivals usually come in creation order already; sort and merge only the tail.
  if (w > prefix && !std::is_sorted(orders_.begin() + static_cast<std::ptrdiff_t>(prefix), orders_.end())) {
    scratch_.clear();
    for (size_t i = prefix; i < w; ++i) scratch_.emplace_back(orders_[i], items_[i]);
    std::sort(scratch_.begin(), scratch_.end());
    for (size_t i = prefix; i < w; ++i) {
      orders_[i] = scratch_[i - prefix].first;
      items_[i] = scratch_[i - prefix].second;
      items_[i]->listPos_[slot_] = static_cast<int>(i);
    }
  }
  if (prefix > 0 && w > prefix && orders_[prefix] < orders_[prefix - 1]) {
    // Some newcomer belongs inside the prefix: close every hole, then merge from the back through a
    // kept buffer (std::inplace_merge would allocate on every call).
    scratch_.clear();
    for (size_t i = prefix; i < w; ++i) scratch_.emplace_back(orders_[i], items_[i]);
    items_.resize(prefix);
    orders_.resize(prefix);
    Close();
    const size_t kept = items_.size();
    items_.resize(kept + scratch_.size());
    orders_.resize(kept + scratch_.size());
    size_t i = kept, j = scratch_.size(), k = items_.size();
    while (j > 0) {
      --k;
      if (i > 0 && scratch_[j - 1].first < orders_[i - 1]) {
        --i;
        items_[k] = items_[i];
        orders_[k] = orders_[i];
      } else {
        --j;
        items_[k] = scratch_[j].second;
        orders_[k] = scratch_[j].first;
      }
    }
    for (size_t m = k; m < items_.size(); ++m) items_[m]->listPos_[slot_] = static_cast<int>(m);
  } else if (holes_ * 2 > items_.size()) {
    Close();
  }
  sortedPrefix_ = items_.size();
}

}  // namespace engine
