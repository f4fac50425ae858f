#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::net {

// A typed key-value object, the parameter object of every extension request and response.
// Entries are UTF strings or 32-bit signed ints; keys are kept sorted, so encoding is stable.
class NetObject {
 public:
  using Value = std::variant<int32_t, std::string>;

  // --- writing (a key written twice keeps the last value) ---
  void PutInt(std::string key, int32_t value) { entries_[std::move(key)] = value; }
  void PutUtfString(std::string key, std::string value) { entries_[std::move(key)] = std::move(value); }
  bool Remove(std::string_view key);

  // --- reading: a missing key or an entry of the other type reads as 0 / "" ---
  int32_t GetInt(std::string_view key) const;
  std::string GetUtfString(std::string_view key) const;
  std::optional<int32_t> TryGetInt(std::string_view key) const;
  std::optional<std::string> TryGetUtfString(std::string_view key) const;
  bool ContainsKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  bool IsInt(std::string_view key) const;
  bool IsUtfString(std::string_view key) const;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<std::string> keys() const;
  const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }

  bool operator==(const NetObject&) const = default;

 private:
  std::map<std::string, Value, std::less<>> entries_;
};

}  // namespace engine::net
