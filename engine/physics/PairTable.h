#pragma once
// Internal to engine/physics: which pairs touched at the last step.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

// The pairs touching at the last step, as one hash table that each step brings up to date in
// place: a pair met again is marked, a new one added, and those not met again taken out at the
// end. Most pairs last from step to step, so this touches one table where a table for each step
// would fill a new one and look in the old: half the memory, and nothing cleared wholesale.
//
// Keys are never 0 (a free entry). Open addressing with linear probing; taking a key out moves
// later ones of its run back, so no entry is ever a tombstone and a lookup stops at the first
// free entry.
class PairTable {
 public:
  // Before a step that will offer at most `most` keys; storage is kept for a table of `room`
  // entries at the least, so that a battle closing in does not go to the heap as pairs are added.
  void BeginStep(size_t most, size_t room = 0);
  // Offers the keys keyAt(0) .. keyAt(n - 1) as touching now; began(k) for each that did not
  // touch at the last step, and was not offered before in this step.
  template <class KeyAt, class Began>
  void Touch(size_t n, KeyAt keyAt, Began began);
  // Takes out what was not offered this step.
  void EndStep();

  // Keys touching at the last step (after EndStep(): this one).
  size_t size() const { return count_; }
  bool Contains(uint64_t key) const;
  size_t capacity() const { return mask_ + 1; }

 private:
  static size_t Home(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }
  size_t Home(uint64_t key) const { return Home(key, mask_); }
  void Rebuild(size_t size);
  void Erase(uint64_t key);

  // Starts with one free entry, so that a lookup before the first step ends. Past the table's
  // end, kPad entries more, never used: what the asking ahead may point at.
  static constexpr size_t kPad = 3;
  std::vector<uint64_t> keys_ = std::vector<uint64_t>(1 + kPad, 0);
  size_t mask_ = 0;
  // A bit an entry: in use, and offered this step. Ended pairs are found in these, a few
  // kilobytes, rather than by a pass over the keys.
  std::vector<uint64_t> used_, seen_;
  std::vector<uint64_t> ended_;
  size_t count_ = 0, lastCount_ = 0, again_ = 0;
};

template <class KeyAt, class Began>
void PairTable::Touch(size_t n, KeyAt keyAt, Began began) {
  // All in locals: the table's stores are of the same type as the counts and could be any of them.
  uint64_t* const keys = keys_.data();
  uint64_t* const used = used_.data();
  uint64_t* const seen = seen_.data();
  const size_t mask = mask_;
  size_t again = 0, added = 0;
  // A key met again at entry `at` is counted once: an entry seen before this step's first offer of
  // it was there at the last. A new one takes the free entry `at`.
  auto metAgain = [&](size_t at) {
    const uint64_t bit = uint64_t{1} << (at & 63);
    again += (seen[at >> 6] & bit) == 0;
    seen[at >> 6] |= bit;
  };
  auto addAt = [&](size_t at, uint64_t key, size_t k) {
    const uint64_t bit = uint64_t{1} << (at & 63);
    keys[at] = key;
    used[at >> 6] |= bit;
    seen[at >> 6] |= bit;
    ++added;
    began(k);
  };
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) {
      // Both lines the four entries from its home may lie in.
      const uint64_t* ahead = &keys[Home(keyAt(k + kAhead), mask)];
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 3);
    }
    const uint64_t key = keyAt(k);
    assert(key != 0);
    size_t i = Home(key, mask);
#ifdef __SSE2__
    // The four entries from its home at once, where they do not wrap: a key is never past the
    // first free entry of its run, so without a match there that free entry is its place. Only
    // a run longer than that goes on one by one.
    if (i + 4 <= mask + 1) {
      const __m128i want = _mm_set1_epi64x(static_cast<long long>(key)), zero = _mm_setzero_si128();
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i + 2));
      // 64-bit lanes equal when both halves are: each half's answer and'ed with the other's.
      auto eq = [](__m128i a, __m128i b) {
        const __m128i e = _mm_cmpeq_epi32(a, b);
        return _mm_movemask_pd(
            _mm_castsi128_pd(_mm_and_si128(e, _mm_shuffle_epi32(e, _MM_SHUFFLE(2, 3, 0, 1)))));
      };
      const unsigned match = static_cast<unsigned>(eq(lo, want) | eq(hi, want) << 2);
      const unsigned free = static_cast<unsigned>(eq(lo, zero) | eq(hi, zero) << 2) | 16u;
      if (match) {
        metAgain(i + static_cast<size_t>(__builtin_ctz(match)));
        continue;
      }
      if (free != 16u) {
        addAt(i + static_cast<size_t>(__builtin_ctz(free)), key, k);
        continue;
      }
      i = (i + 4) & mask;
    }
#endif
    for (;; i = (i + 1) & mask) {
      if (keys[i] == key) {
        metAgain(i);
        break;
      }
      if (keys[i] == 0) {
        addAt(i, key, k);
        break;
      }
    }
  }
  again_ += again;
  count_ += added;
}

}  // namespace engine::physics_detail
