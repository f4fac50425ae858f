/*
 * Maps unit names to records, with a vector beside the hash map to keep the order of adding. Add
 * stamps the registry's id and the name into the record, so FindObject can accept a matching stamp
 * and skip the hash lookup.
 */
#include "game/battle/BotRegistry.h"

#include <atomic>

#include "engine/core/GameObject.h"
#include "game/battle/BotInfo.h"
#include "game/battle/PlayerMovement.h"

namespace game {

namespace {
// Starts at 1, since 0 marks a record no registry has taken. Relaxed ordering is enough because
// only uniqueness matters.
uint64_t NextRegistryId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

BotRegistry::BotRegistry() : id_(NextRegistryId()) {}

// The records keep their old stamps, so FindObject on the copy falls back to the name lookup.
BotRegistry::BotRegistry(const BotRegistry& o)
    : byName_(o.byName_), order_(o.order_), id_(NextRegistryId()) {}

BotRegistry& BotRegistry::operator=(const BotRegistry& o) {
  if (this == &o) return *this;
  byName_ = o.byName_;
  order_ = o.order_;
  id_ = NextRegistryId();
  return *this;
}

bool BotRegistry::Add(std::string name, BotInfo* info) {
  if (!info) return false;
  auto [it, added] = byName_.try_emplace(std::move(name), info);
  if (added) {
    order_.push_back(info);
    info->registration.in = id_;
    // Taken from the map's key, as name has been moved from.
    info->registration.as = it->first;
  }
  return added;
}

BotInfo* BotRegistry::FindObject(const engine::GameObject& go) const {
  // Names are never removed short of Clear, which renews the id: a record marked with this
  // registry's id is still what its name finds here.
  if (const PlayerMovement* pm = go.GetComponent<PlayerMovement>())
    if (BotInfo* info = pm->playerBotInfo;
        info && info->registration.in == id_ && info->registration.as == go.name())
      return info;
  return Find(go.name());
}

BotInfo* BotRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

void BotRegistry::Clear() {
  byName_.clear();
  order_.clear();
  id_ = NextRegistryId();
}

}  // namespace game
