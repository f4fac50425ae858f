/*
 * Hands out fixed-size slots, taking freed ones first, then the unused end of the newest block,
 * and allocating a new block only when both are used up.
 */
#include "engine/core/SlotStore.h"

#include <new>

namespace engine {

namespace {
constexpr size_t kLine = 64;
}

// A size of 100 becomes 128. A 192-byte slot asked to align to 128 settles at 64, the first
// halving that divides it.
SlotStore::SlotStore(size_t slotSize, size_t alignment, size_t slotsPerBlock)
    : slotSize_((slotSize + kLine - 1) / kLine * kLine),
      alignment_(alignment < kLine ? kLine : alignment),
      slotsPerBlock_(slotsPerBlock ? slotsPerBlock : 1) {
  // Every slot keeps the block's alignment only when the slot size is a multiple of it.
  while (slotSize_ % alignment_ != 0) alignment_ /= 2;
}

SlotStore::~SlotStore() {
  Clear();
}

void* SlotStore::Allocate() {
  if (free_) {
    FreeSlot* s = free_;
    free_ = s->next;
    return s;
  }
  if (fresh_ == freshEnd_) {
    const size_t bytes = slotSize_ * slotsPerBlock_;
    fresh_ = static_cast<char*>(::operator new(bytes, std::align_val_t(alignment_)));
    freshEnd_ = fresh_ + bytes;
    blocks_.push_back(fresh_);
  }
  void* s = fresh_;
  fresh_ += slotSize_;
  return s;
}

void SlotStore::Free(void* slot) {
  // The link lives in the freed slot itself, so the last slot freed is the next handed out.
  free_ = new (slot) FreeSlot{free_};
}

void SlotStore::Clear() {
  for (void* b : blocks_) ::operator delete(b, std::align_val_t(alignment_));
  blocks_.clear();
  fresh_ = freshEnd_ = nullptr;
  free_ = nullptr;
}

}  // namespace engine
