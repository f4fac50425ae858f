// brannoch-arctan-check: compares the game's float arc tangent with the C library's, bit for bit,
// over every non-negative float for the one-argument form and a spread of argument pairs (every
// exponent pairing, signs, and ratios near where the library stops dividing). A new C library or
// compiler that changed either side shows here; the unit test only samples. Takes half a minute.
//   build-rel/tools/brannoch-arctan-check
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "game/battle/ArcTangent.h"

namespace {

bool Same(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

}  // namespace

int main() {
  uint64_t bad = 0;
  for (uint32_t b = 0; b < 0x7f800000u; ++b) {
    const float t = std::bit_cast<float>(b);
    if (!Same(game::arc_tangent_detail::NonNegative(t), std::atan(t))) {
      if (bad++ < 10) std::printf("atan differs at %08x\n", b);
    }
  }
  std::mt19937_64 rng(7);
  uint64_t pairs = 0;
  for (int ey = 1; ey < 255; ++ey)
    for (int ex = 1; ex < 255; ++ex)
      for (int i = 0; i < 256; ++i, ++pairs) {
        const uint64_t r = rng();
        const uint32_t by = (static_cast<uint32_t>(r) & 0x807fffffu) | (static_cast<uint32_t>(ey) << 23);
        const uint32_t bx =
            (static_cast<uint32_t>(r >> 32) & 0x807fffffu) | (static_cast<uint32_t>(ex) << 23);
        const float y = std::bit_cast<float>(by), x = std::bit_cast<float>(bx);
        if (!Same(game::ArcTangent2(y, x), std::atan2(y, x))) {
          if (bad++ < 10) std::printf("atan2 differs at %08x %08x\n", by, bx);
        }
      }
  std::printf("arc tangent: %llu differ (every non-negative float, %llu pairs)\n",
              static_cast<unsigned long long>(bad), static_cast<unsigned long long>(pairs));
  return bad == 0 ? 0 : 1;
}
