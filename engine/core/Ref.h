#pragma once
// Weak handles. A Ref reads as empty once its target is destroyed.
//
// Refs are also how Instantiate knows what to remap: every Ref copy-constructed while a tree is being
// copied is recorded, and one that pointed inside the original tree is pointed at the copy afterwards.
// So components keep links to other objects as Ref members (plain members, vectors, arrays all work).
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Transform;
class GameObject;

class RefBase {
 public:
  RefBase() = default;
  RefBase(const RefBase& o);
  RefBase& operator=(const RefBase& o) {
    table_ = o.table_;
    slot_ = o.slot_;
    generation_ = o.generation_;
    return *this;
  }
  ~RefBase();

  // What the handle names, for holders that keep what it resolved to: while its table's
  // unregistrations stand, the same table, slot and generation resolve the same.
  const HandleTable* table() const { return table_; }
  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }

  bool operator==(const RefBase& o) const {
    return ResolveObject() == o.ResolveObject();
  }

 protected:
  explicit RefBase(const Object* o) { Bind(o); }
  void Bind(const Object* o);
  Object* ResolveObject() const { return table_ ? table_->Resolve(slot_, generation_) : nullptr; }

 private:
  friend class CloneContext;
  const HandleTable* table_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// Records the Refs copied while a tree is copied, then points those inside the tree at the copy.
class CloneContext {
 public:
  CloneContext();
  ~CloneContext();
  CloneContext(const CloneContext&) = delete;
  CloneContext& operator=(const CloneContext&) = delete;

  void Map(const Object& original, const Object& copy) { pairs_.push_back({&original, &copy}); }
  // Stops recording and rewrites the recorded Refs.
  void Remap();

  static CloneContext* current();
  void Record(RefBase* r) { refs_.push_back(r); }
  void Forget(RefBase* r);

 private:
  struct Pair {
    const Object* original;
    const Object* copy;
  };
  // Room left by earlier copies on this thread, lent to the next: pooled objects are copied in the
  // middle of a fight, and these lists would go to the heap anew for each.
  static std::vector<std::vector<Pair>>& SparePairs();
  static std::vector<std::vector<RefBase*>>& SpareRefs();
  std::vector<Pair> pairs_;
  std::vector<RefBase*> refs_;
  CloneContext* previous_ = nullptr;
  bool active_ = true;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(ToObject(p)) {}
  Ref(T& p) : RefBase(ToObject(&p)) {}
  Ref(const Ref&) = default;
  Ref& operator=(const Ref&) = default;
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return FromObject(ResolveObject()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { Bind(nullptr); }

 private:
  static const Object* ToObject(T* p) { return p; }
  static T* FromObject(Object* o) { return static_cast<T*>(o); }
};

}  // namespace engine
