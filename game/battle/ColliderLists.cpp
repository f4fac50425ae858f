/*
 * Lends lists as a stack: lent_ is both the number out and the index of the next free list.
 */
#include "game/battle/ColliderLists.h"

namespace game {

ColliderLists::Lease::Lease(ColliderLists* from) : from_(from), list_(&own_) {
  if (!from_) return;
  if (from_->lent_ == from_->lists_.size())
    from_->lists_.push_back(std::make_unique<std::vector<engine::Collider*>>());
  list_ = from_->lists_[from_->lent_++].get();
  list_->clear();
}

ColliderLists::Lease::~Lease() {
  if (from_) --from_->lent_;
}

}  // namespace game
