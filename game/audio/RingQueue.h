#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace game {

// First in, first out over one block that is reused as items come and go: once it has held its
// largest number of items it never allocates again (a deque keeps allocating blocks as it moves).
template <class T>
class RingQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  const T& front() const { return items_[head_]; }

  void push_back(T item) {
    if (count_ == items_.size()) Grow();
    items_[(head_ + count_) % items_.size()] = std::move(item);
    ++count_;
  }
  void pop_front() {
    items_[head_] = T{};  // let go of what it held
    head_ = (head_ + 1) % items_.size();
    --count_;
  }
  void clear() {
    for (T& t : items_) t = T{};
    head_ = count_ = 0;
  }

 private:
  void Grow() {
    std::vector<T> bigger(items_.empty() ? 8 : items_.size() * 2);
    for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(items_[(head_ + i) % items_.size()]);
    items_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<T> items_;
  size_t head_ = 0, count_ = 0;
};

}  // namespace game
