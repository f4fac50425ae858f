#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

class BotInfo;

// The unit registry: object name -> record, visited in the order the records were added (target
// searches depend on that order). Holds borrowed records; the level manager owns them.
class BotRegistry {
 public:
  BotRegistry();
  // A copy holds the same records but is a registry of its own (records added to one are not in the
  // other).
  BotRegistry(const BotRegistry& o);
  BotRegistry& operator=(const BotRegistry& o);

  // Adds a record under a name; a name already present keeps its first record and Add returns false.
  bool Add(std::string name, BotInfo* info);
  BotInfo* Find(std::string_view name) const;
  // The same as Find(go.name()). A unit's own object leads to its record without hashing the name;
  // anything else carrying a registered name (a shield named after its bearer) is looked up by it.
  BotInfo* FindObject(const engine::GameObject& go) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  void Clear();

  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  // Records in registry order.
  const std::vector<BotInfo*>& entries() const { return order_; }
  std::vector<BotInfo*>::const_iterator begin() const { return order_.begin(); }
  std::vector<BotInfo*>::const_iterator end() const { return order_.end(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, BotInfo*, Hash, std::equal_to<>> byName_;
  std::vector<BotInfo*> order_;
  uint64_t id_;  // unique among registries, renewed by Clear: a record's mark of where it was added
};

}  // namespace game
