#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::net {

// UTF-8 checks for text that arrives from a peer.
class Utf8 {
 public:
  // Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
  static bool IsValid(std::string_view text);
  // Keeps at most `maxCodePoints` code points of valid text and drops control characters.
  static std::string Clean(std::string_view text, size_t maxCodePoints);
};

}  // namespace engine::net
