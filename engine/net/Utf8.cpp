/*
 * Walks text one code point at a time through a shared sequence check. IsValid stops at the first
 * malformed sequence, while Clean skips it and carries on.
 */
#include "engine/net/Utf8.h"

#include <cstdint>

namespace engine::net {
namespace {

// Length of the sequence starting at text[i], or 0 when it is malformed.
size_t SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // Has to come before the loop, which would otherwise read past the end of a cut-off sequence.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Indexed by length: C0 80 decodes to 0, below the two-byte minimum 0x80, so it is refused.
  if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool Utf8::IsValid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Utf8::Clean(std::string_view text, size_t maxCodePoints) {
  std::string out;
  size_t kept = 0;
  for (size_t i = 0; i < text.size() && kept < maxCodePoints;) {
    const size_t n = SequenceLength(text, i);
    if (n == 0) {
      // Advancing one byte lets a valid character right after a bad byte survive.
      ++i;
      continue;
    }
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (n > 1 || (b0 >= 0x20 && b0 != 0x7F)) {
      out.append(text.substr(i, n));
      ++kept;
    }
    i += n;
  }
  return out;
}

}  // namespace engine::net
