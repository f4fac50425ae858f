#pragma once
#include <string>

namespace game {

// The outcome of loading content. On failure `error` names the file, the entry and the field, e.g.
//   roster.json: units["Knight"].melee.size: expected an array of 3 numbers
struct ContentResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  static ContentResult Fail(std::string message) { return {false, std::move(message)}; }
};

}  // namespace game
