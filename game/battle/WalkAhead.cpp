/*
 * When the walk number changes, the current record becomes the last one; its growing length then
 * serves as the visiting unit's place, used to prefetch what the unit kAhead places later read.
 */
#include "game/battle/WalkAhead.h"

#include <algorithm>
#include <utility>

namespace game {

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
      // The low bits hold the line count minus one: 0x1002 gives first 0x1000 and end 0x10C0,
      // three lines.
      const uintptr_t end = first + ((a & (Lines::kLine - 1)) + 1) * Lines::kLine;
      for (uintptr_t line = first; line < end; line += Lines::kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
  }
  current_.push_back(lines);
}

}  // namespace game
