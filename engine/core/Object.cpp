/*
 * Hands out slots, reusing the most recently freed first, and ties each object to its slot's
 * current generation.
 */
#include "engine/core/Object.h"

#include <cassert>

namespace engine {

void HandleTable::Register(Object& o, uint64_t seq) {
  assert(o.table_ == nullptr && "object registered twice");
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[slot].object = &o;
  o.table_ = this;
  o.slot_ = slot;
  o.generation_ = slots_[slot].generation;
  o.seq_ = seq;
}

void HandleTable::Unregister(Object& o) {
  // An object that is unregistered or belongs to another table is ignored, so no slot enters the
  // free list twice.
  if (o.table_ != this) return;
  Slot& s = slots_[o.slot_];
  s.object = nullptr;
  ++s.generation;
  free_.push_back(o.slot_);
  ++unregistrations_;
  o.table_ = nullptr;
}

}  // namespace engine
