#pragma once
// Internal to engine/physics: the sort behind the broad phase and the pair list.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

struct KeyIndex {
  // Left unset: lists of these are sized first and filled after.
  KeyIndex() {}
  KeyIndex(uint64_t k, uint32_t i) : key(k), index(i) {}
  uint64_t key;
  uint32_t index;
};

// Stable sort by key (least-significant digit first), with only as many passes as keys up to
// maxKey need. `spare` is scratch; both keep their storage from call to call.
void RadixSort(std::vector<KeyIndex>& items, std::vector<KeyIndex>& spare, uint64_t maxKey);

}  // namespace engine::physics_detail
