#include "game/battle/BotRegistry.h"

namespace game {

bool BotRegistry::Add(std::string name, BotInfo* info) {
  if (!info) return false;
  auto [it, added] = byName_.try_emplace(std::move(name), info);
  if (added) order_.push_back(info);
  return added;
}

BotInfo* BotRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

void BotRegistry::Clear() {
  byName_.clear();
  order_.clear();
}

}  // namespace game
