#pragma once
#include <cstddef>
#include <vector>

namespace engine {

// Fixed-size slots carved from blocks, each slot starting on a cache-line boundary, reused through a
// free list. A world keeps its game objects here so that where an object's fields fall in cache lines
// is known (see GameObject), and a troop's objects lie together instead of scattered over the heap.
// Blocks stay small enough for the ordinary heap, so heap figures still count them.
class SlotStore {
 public:
  // Slots are rounded up to whole 64-byte lines; `alignment` applies to every slot.
  SlotStore(size_t slotSize, size_t alignment, size_t slotsPerBlock);
  ~SlotStore();
  SlotStore(const SlotStore&) = delete;
  SlotStore& operator=(const SlotStore&) = delete;

  // Uninitialised storage for one object.
  void* Allocate();
  // Gives back a slot whose object has been destroyed.
  void Free(void* slot);
  // Gives back every block at once; every object must have been destroyed.
  void Clear();

  size_t slotSize() const { return slotSize_; }

 private:
  struct FreeSlot {
    FreeSlot* next;
  };
  size_t slotSize_;
  size_t alignment_;
  size_t slotsPerBlock_;
  std::vector<void*> blocks_;
  char* fresh_ = nullptr;  // the newest block's never-used part
  char* freshEnd_ = nullptr;
  FreeSlot* free_ = nullptr;
};

}  // namespace engine
