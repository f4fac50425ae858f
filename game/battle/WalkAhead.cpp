#include "game/battle/WalkAhead.h"

#include <algorithm>
#include <utility>

namespace game {

void WalkAhead::Lines::Add(const void* p, size_t bytes) {
  if (!p || bytes == 0) return;
  const uintptr_t from = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = from & ~(kLine - 1);
  const uintptr_t last = (from + bytes - 1) & ~(kLine - 1);
  const uintptr_t lines = std::min<uintptr_t>((last - first) / kLine + 1, kMaxLines);
  for (uintptr_t& a : at)
    if (a == 0) {
      a = first | (lines - 1);
      return;
    }
}

size_t WalkAhead::Lines::blocks() const {
  return static_cast<size_t>(std::count_if(std::begin(at), std::end(at), [](uintptr_t a) { return a != 0; }));
}

void WalkAhead::Turn(uint64_t walk) {
  if (walk == walk_) return;
  walk_ = walk;
  lastCounted_ = counted_;
  counted_ = 0;
  std::swap(last_, current_);
  current_.clear();  // keeps its room: a steady battle allocates nothing here
}

void WalkAhead::Visit(uint64_t walk, const Lines& lines) {
  Turn(walk);
  const size_t next = current_.size() + kAhead;
  if (next < last_.size()) {
    for (const uintptr_t a : last_[next].at) {
      if (a == 0) break;
      const uintptr_t first = a & ~(Lines::kLine - 1);
      const uintptr_t end = first + ((a & (Lines::kLine - 1)) + 1) * Lines::kLine;
      for (uintptr_t line = first; line < end; line += Lines::kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
  }
  current_.push_back(lines);
}

}  // namespace game
