#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

// The world visits the units in an order that rarely changes from one step to the next, and each
// unit's step mostly waits on memory: its own behaviour, placement and body, and its target's. Each
// unit hands over the blocks its step read as it finishes; those of the unit a few places further on
// in the previous walk are requested meanwhile, so they arrive while this one works. Nothing is read
// through the recorded addresses: a stale or reordered record costs a wasted request, never a
// different result.
class WalkAhead {
 public:
  static constexpr size_t kAhead = 8;  // units ahead: time enough for the lines to arrive

  // Up to four blocks (a unit hands over its behaviour's head and per-step fields, its placement and
  // its body), each kept as its first line's address with the number of lines in the low bits, so
  // that one unit's record is half a line.
  struct alignas(32) Lines {
    static constexpr size_t kBlocks = 4;
    static constexpr uintptr_t kLine = 64;
    static constexpr size_t kMaxLines = kLine;  // what the low bits can count
    uintptr_t at[kBlocks] = {};
    // The lines holding [p, p + bytes); nothing for a null p or with every block taken. Inline: a
    // unit's record is made of a few in a row, and inlined, finding the free block folds away.
    void Add(const void* p, size_t bytes = 1) {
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
    size_t blocks() const;
  };

  // `walk` tells one walk from the next (a frame or step count); a new value starts a new record.
  void Visit(uint64_t walk, const Lines& lines);
  // Counts a unit into `walk` and says whether it should hand its lines over (then by Visit): not
  // while the walks are shorter than minWalk, whose blocks all stay in the cache from one walk to the
  // next, so that asking for them again would only cost the asking.
  // Inline: every unit asks, in every decision and physics step, and a small battle asks for nothing.
  bool Wants(uint64_t walk) {
    if (walk != walk_) Turn(walk);
    ++counted_;
    return lastCounted_ >= minWalk;
  }
  size_t minWalk = 1024;

  // The record of the walk under way and the one before, unit by unit (for tests).
  const std::vector<Lines>& current() const { return current_; }
  const std::vector<Lines>& last() const { return last_; }

 private:
  void Turn(uint64_t walk);

  uint64_t walk_ = ~0ull;
  size_t counted_ = 0, lastCounted_ = 0;  // units in the walk under way and in the one before
  std::vector<Lines> last_, current_;
};

}  // namespace game
