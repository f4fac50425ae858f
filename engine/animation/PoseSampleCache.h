#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/animation/AnimatorController.h"
#include "engine/core/Math.h"

namespace engine {

// Curve samples shared by the animators of a world, kept from frame to frame. An army's units start
// together, so nearly every animator in a state samples its clip at the same time as the others in
// that state; and with a fixed frame time, units that entered a state on different frames still pass
// through the same clip times, one frame apart. So each clip keeps the samples of many clip times
// and most frames evaluate no curve at all. Kept per clip, not per state: the unit types' controllers
// share their idle, run and walk clips, and a state's samples are its clip's curves in the clip's
// order. The samples are the same function of the same inputs either way, so the poses are bit for
// bit those of sampling each unit alone.
class PoseSampleCache {
 public:
  // One curve's value at one time: a rotation (the Euler value turned into a quaternion, normalised
  // as a transform stores it) for rotation curves, otherwise the vector itself. Sixteen bytes, so an entry of
  // a dozen curves is a few lines.
  struct Sample {
    float v[4];
    Quat rotation() const {
      Quat q;
      std::memcpy(&q, v, sizeof q);
      return q;
    }
    Vec3 value() const { return Vec3(v[0], v[1], v[2]); }
  };
  static_assert(sizeof(Quat) == sizeof(Sample::v), "a sample holds a quaternion");

  // Clip times kept per clip: sets of a few ways each, picked by the time's bits. A state played for
  // a couple of seconds at 60 frames a second fits with room to spare.
  static constexpr uint32_t kSetBits = 7;
  static constexpr uint32_t kSets = 1u << kSetBits;
  static constexpr uint32_t kWays = 4;

  // One sample per curve of `state` (a state of `owner`, with a clip) at clip time t. The pointer is
  // good until the next Get or Forget. Inline as far as a kept time in a table at hand, which is
  // nearly every call.
  const Sample* Get(const std::shared_ptr<const AnimatorController>& owner, const AnimatorState& state,
                    float t);
  // Ends the frame: the room of clips that have gone away is released (another may come to live where
  // one was). Living clips keep theirs, so units moving from state to state allocate nothing.
  void Forget();

 private:
  struct Table {
    // Whose samples these are. Weak, so the clip may go away; while held, its control block cannot be
    // reused, so a clip built later where the old one lived is told apart.
    std::weak_ptr<const AnimationClip> keeper;
    size_t curves = 0;
    std::vector<uint32_t> keys;  // per slot: the time's bits, or EmptyKey(set) when empty
    std::vector<uint8_t> next;   // per set: the way to replace next
    // Per slot, `curves` samples. Left unwritten until used, so the pages of times never played
    // are never touched.
    std::unique_ptr<Sample[]> samples;
    size_t room = 0;
  };
  // The table of a clip, looked up by address before the map: a small battle's animators switch
  // clip at nearly every call.
  struct Front {
    const AnimationClip* clip = nullptr;
    Table* table = nullptr;
  };
  static constexpr uint32_t kFrontBits = 6;

  static bool SameOwner(const std::weak_ptr<const AnimationClip>& a,
                        const std::shared_ptr<const AnimationClip>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
  }
  // Room for the clips of every state of a controller when one of them is seen for the first time.
  void Prepare(const std::shared_ptr<const AnimatorController>& owner);
  static void Reset(Table& table, const std::shared_ptr<const AnimationClip>& clip);
  static void Fill(const AnimationClip& clip, float t, Sample* out);

  // The last answer's key: the time's bits with bit 32 set, so that 0 is no time.
  static constexpr uint64_t kFilled = uint64_t{1} << 32;
  // Fibonacci hashing spreads the low mantissa bits, where nearby clip times differ.
  static uint32_t SetOf(uint32_t bits) { return (bits * 2654435769u) >> (32 - kSetBits); }
  // An empty slot holds the bits of a time that belongs to another set, so that no time looked up
  // in this one can match it: every bit pattern is some float, and none is free to mark a hole.
  static uint32_t EmptyKey(uint32_t set) { return set == SetOf(0) ? 1u : 0u; }
  static_assert((1u * 2654435769u) >> (32 - kSetBits) != 0, "the empty key of set 0 lies elsewhere");
  static Front& FrontOf(Front* front, const AnimationClip* clip) {
    const uint64_t address = reinterpret_cast<uintptr_t>(clip);
    return front[(address * 0x9E3779B97F4A7C15ull) >> (64 - kFrontBits)];
  }
  // Whether `table` keeps its clip's samples at the time of `bits`; if so they are the last answer.
  bool Find(const Table& table, uint32_t bits);
  // The rest of Get: the clip's table is not at hand, or the time is not kept.
  const Sample* GetElsewhere(const std::shared_ptr<const AnimatorController>& owner,
                             const AnimatorState& state, float t, uint32_t bits);
  const Sample* Add(Table& table, const AnimationClip& clip, float t, uint32_t bits);

  std::unordered_map<const AnimationClip*, Table> tables_;  // nodes stay put, so Table* do too
  Front front_[1u << kFrontBits];
  const AnimationClip* lastClip_ = nullptr;
  Table* last_ = nullptr;
  uint64_t lastKey_ = 0;
  const Sample* lastSamples_ = nullptr;
};

inline bool PoseSampleCache::Find(const Table& table, uint32_t bits) {
  const uint32_t set = SetOf(bits);
  const uint32_t* keys = table.keys.data() + set * kWays;
  // All ways at once, with no branch on which one holds the time: that way is as good as random,
  // and a branch per way missed its guess on most lookups. A time is kept in at most one way.
  uint32_t hits = 0;
#if defined(__SSE2__)
  static_assert(kWays == 4, "a set's keys are one vector");
  const __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys)),
                                       _mm_set1_epi32(static_cast<int>(bits)));
  hits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same)));
#else
  for (uint32_t w = 0; w < kWays; ++w) hits |= static_cast<uint32_t>(keys[w] == bits) << w;
#endif
  if (!hits) return false;
  const uint32_t w = static_cast<uint32_t>(std::countr_zero(hits));
  lastKey_ = kFilled | bits;
  lastSamples_ = table.samples.get() + (set * kWays + w) * table.curves;
  return true;
}

inline const PoseSampleCache::Sample* PoseSampleCache::Get(
    const std::shared_ptr<const AnimatorController>& owner, const AnimatorState& state, float t) {
  // Times compare bit for bit: a time that merely compares equal (-0 and +0) is sampled afresh.
  uint32_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  const AnimationClip* clip = state.clip.get();
  if (clip == lastClip_ && SameOwner(last_->keeper, state.clip)) {
    if (lastKey_ == (kFilled | bits)) return lastSamples_;
  } else {
    const Front& f = FrontOf(front_, clip);
    if (f.clip != clip || !SameOwner(f.table->keeper, state.clip) || f.table->curves != clip->curves.size())
      return GetElsewhere(owner, state, t, bits);
    lastClip_ = clip;
    last_ = f.table;
  }
  if (Find(*last_, bits)) return lastSamples_;
  return Add(*last_, *clip, t, bits);
}

}  // namespace engine
