#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class World;
class HandleTable;

// Identity of everything a weak handle can point at (game objects and components).
// The slot index and generation are assigned by the world; a destroyed object's slot is reused
// with a new generation, so old handles read empty.
class Object {
 public:
  Object() = default;
  virtual ~Object() = default;
  // Copies never share identity: a copy gets its own slot when the world adopts it.
  Object(const Object&) {}
  Object& operator=(const Object&) { return *this; }

  uint32_t instanceId() const { return slot_; }
  // Order of creation inside its world; notices run in this order.
  uint64_t creationOrder() const { return seq_; }

 private:
  friend class HandleTable;
  friend class World;
  friend class RefBase;
  HandleTable* table_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  uint64_t seq_ = 0;
};

// Slot table that turns (index, generation) into a live object or nothing.
class HandleTable {
 public:
  void Register(Object& o, uint64_t seq);
  void Unregister(Object& o);
  Object* Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.object : nullptr;
  }
  size_t liveCount() const { return slots_.size() - free_.size(); }
  // Counts every unregistration. While it stands, every handle resolves as it did when it was last
  // read: only an unregistration empties a slot or renews its generation.
  uint64_t unregistrations() const { return unregistrations_; }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  uint64_t unregistrations_ = 0;
};

}  // namespace engine
