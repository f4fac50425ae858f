#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

namespace game {

// std::atan2 for floats, bit for bit, without the calls. A troop facing its aim turns by an arc
// tangent every physics step, and through the library that is two calls and an error check around
// some fifty instructions of arithmetic. The C library's float arc tangent is the classic fdlibm one
// (not correctly rounded, so no other form gives the same bits): this is that form, the same
// operations in the same order, for the case every turn takes (both arguments finite and nonzero,
// their ratio safe to divide). Everything else, and any build where the compiler may fuse a multiply
// and an add, goes to the library itself.
namespace arc_tangent_detail {

constexpr float F(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// atanf(t) for a finite t >= 0.
inline float NonNegative(float t) {
  const uint32_t it = std::bit_cast<uint32_t>(t);
  // Static, or they would be built on the stack on every call.
  static constexpr float kHi[4] = {F(0x3eed6338), F(0x3f490fda), F(0x3f7b985e), F(0x3fc90fda)};
  static constexpr float kLo[4] = {F(0x31ac3769), F(0x33222168), F(0x33140fb4), F(0x33a22168)};
  if (it > 0x4bffffffu) return kLo[3] + kHi[3];  // t >= 2^25
  int id;
  float x = t;
  if (it <= 0x3edfffffu) {            // t < 0.4375
    if (it <= 0x30ffffffu) return t;  // t < 2^-29
    id = -1;
  } else if (it <= 0x3f2fffffu) {  // t < 11/16
    id = 0;
    x = (2.0f * t - 1.0f) / (2.0f + t);
  } else if (it <= 0x3f97ffffu) {  // t < 19/16
    id = 1;
    x = (t - 1.0f) / (t + 1.0f);
  } else if (it <= 0x401bffffu) {  // t < 2.4375
    id = 2;
    x = (t - 1.5f) / (1.0f + 1.5f * t);
  } else {
    id = 3;
    x = -1.0f / t;
  }
  const float z = x * x;
  const float w = z * z;
  // The odd and the even halves of the series, as the library splits them.
  const float s1 =
      z * (F(0x3eaaaaab) +
           w * (F(0x3e124925) +
                w * (F(0x3dba2e6e) + w * (F(0x3d886b35) + w * (F(0x3d4bda59) + w * F(0x3c8569d7))))));
  const float s2 = w * (F(0xbe4ccccd) +
                        w * (F(0xbde38e38) + w * (F(0xbd9d8795) + w * (F(0xbd6ef16b) + w * F(0xbd15a221)))));
  if (id < 0) return x - x * (s1 + s2);
  return kHi[id] - ((x * (s1 + s2) - kLo[id]) - x);
}

}  // namespace arc_tangent_detail

inline float ArcTangent2(float y, float x) {
#if defined(__FMA__) || defined(__FP_FAST_FMAF)
  return std::atan2(y, x);
#else
  using arc_tangent_detail::F;
  const uint32_t hx = std::bit_cast<uint32_t>(x), hy = std::bit_cast<uint32_t>(y);
  const uint32_t ix = hx & 0x7fffffffu, iy = hy & 0x7fffffffu;
  // Zeros, infinities, NaNs and x == 1 take the library's own branches; so does a ratio of more
  // than 2^60 either way, which it does not divide out.
  const int32_t k = (static_cast<int32_t>(iy) - static_cast<int32_t>(ix)) >> 23;
  if (ix - 1u >= 0x7f7fffffu || iy - 1u >= 0x7f7fffffu || hx == 0x3f800000u || k > 60 || k < -60)
    return std::atan2(y, x);
  const float z = arc_tangent_detail::NonNegative(std::fabs(y / x));
  constexpr float kPi = F(0x40490fdb), kPiLo = F(0xb3bbbd2e);
  const bool yNegative = hy >> 31, xNegative = hx >> 31;
  if (!xNegative) return yNegative ? -z : z;
  return yNegative ? (z - kPiLo) - kPi : kPi - (z - kPiLo);
#endif
}

}  // namespace game
