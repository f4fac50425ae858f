#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
class Collider;
}

namespace game {

// Lists for area queries (blasts), kept from one query to the next so that a battle's explosions stop
// allocating once the lists are large enough. A blast can set off another while it is still walking
// its list (a bomber killed by it explodes at once), so each lease that is out holds a list of its own.
class ColliderLists {
 public:
  ColliderLists() = default;
  // A copy is a fresh set: lists are lent by address and never shared.
  ColliderLists(const ColliderLists&) {}
  ColliderLists& operator=(const ColliderLists&) { return *this; }

  // A cleared list for as long as the lease lives; leases end in the reverse order they were taken.
  // Without a set (null) the lease holds a list of its own.
  class Lease {
   public:
    explicit Lease(ColliderLists* from);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    std::vector<engine::Collider*>& list() { return *list_; }

   private:
    ColliderLists* from_;
    std::vector<engine::Collider*> own_;
    std::vector<engine::Collider*>* list_;
  };

  size_t lent() const { return lent_; }

 private:
  std::vector<std::unique_ptr<std::vector<engine::Collider*>>> lists_;
  size_t lent_ = 0;
};

}  // namespace game
