/*
 * Looks entries up by key and type. The getters that default are built on the optional ones, which
 * answer a missing key and an entry of the other type alike.
 */
#include "engine/net/NetObject.h"

namespace engine::net {

bool NetObject::Remove(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::optional<int32_t> NetObject::TryGetInt(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // Nothing is converted: an entry holding the string "7" gives nullopt here, not 7.
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
  return std::nullopt;
}

std::optional<std::string> NetObject::TryGetUtfString(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::nullopt;
}

int32_t NetObject::GetInt(std::string_view key) const {
  // A stored 0 and a missing key look the same to the caller; TryGetInt tells them apart.
  return TryGetInt(key).value_or(0);
}

std::string NetObject::GetUtfString(std::string_view key) const {
  return TryGetUtfString(key).value_or(std::string());
}

bool NetObject::IsInt(std::string_view key) const {
  return TryGetInt(key).has_value();
}

bool NetObject::IsUtfString(std::string_view key) const {
  // Tests the type in place, which avoids the string copy TryGetUtfString makes.
  auto it = entries_.find(key);
  return it != entries_.end() && std::holds_alternative<std::string>(it->second);
}

std::vector<std::string> NetObject::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [k, v] : entries_) out.push_back(k);
  return out;
}

}  // namespace engine::net
