#pragma once
// Euler degrees to a rotation without library trigonometry: the animator turns a dozen bones per
// unit every frame, and three sincos calls per bone were most of its arithmetic.
#include "engine/core/Math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace fast_euler_detail {

// sin and cos of x radians. Reduced to [-pi/4, pi/4] by quarter turns (the quarter turn split in two
// so the reduction stays exact for angles of many turns), then minimax polynomials good to float
// precision.
inline void SinCos(float x, float& s, float& c) {
  constexpr float kTwoOverPi = 0.636619772367581f;
  constexpr float kHalfPiHi = 1.5707963705062866f;
  constexpr float kHalfPiLo = -4.371139000186241e-08f;
  // Round to nearest by truncation (an inline conversion, unlike the library rounding calls).
  const int quarter = static_cast<int>(x * kTwoOverPi + (x >= 0 ? 0.5f : -0.5f));
  const float k = static_cast<float>(quarter);
  const float r = (x - k * kHalfPiHi) - k * kHalfPiLo;
  const float r2 = r * r;
  const float sr = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
  const float cr =
      1.0f - 0.5f * r2 +
      r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
  switch (quarter & 3) {
    case 0:
      s = sr, c = cr;
      break;
    case 1:
      s = cr, c = -sr;
      break;
    case 2:
      s = -sr, c = -cr;
      break;
    default:
      s = -cr, c = sr;
      break;
  }
}

}  // namespace fast_euler_detail

// The same rotation as EulerToQuat (y, then x, then z: q = qy * qx * qz), to float precision.
inline Quat FastEulerToQuat(const Vec3& degrees) {
  constexpr float kHalfDeg2Rad = kDeg2Rad * 0.5f;
  float sx, cx, sy, cy, sz, cz;
  fast_euler_detail::SinCos(degrees.x * kHalfDeg2Rad, sx, cx);
  fast_euler_detail::SinCos(degrees.y * kHalfDeg2Rad, sy, cy);
  fast_euler_detail::SinCos(degrees.z * kHalfDeg2Rad, sz, cz);
  // qy * qx = (cy cx, cy sx, cx sy, -sx sy), then times qz.
  return Quat(cy * cx * cz + sx * sy * sz,   // w
              cy * sx * cz + cx * sy * sz,   // x
              cx * sy * cz - cy * sx * sz,   // y
              cy * cx * sz - sx * sy * cz);  // z
}

// Four rotations at once, each exactly glm::normalize(FastEulerToQuat(degrees)) bit for bit: the same
// float operations in the same order, one rotation per lane. A fresh pose is a dozen of these, and
// done one at a time most of the work was waiting on each sqrt and divide in turn.
inline void FastEulerToNormalizedQuat4(const float x[4], const float y[4], const float z[4], Quat out[4]) {
#if defined(__SSE2__)
  const __m128 half = _mm_set1_ps(kDeg2Rad * 0.5f);
  auto sinCos = [](__m128 a, __m128& s, __m128& c) {
    // SinCos above, lane by lane.
    const __m128 round = _mm_or_ps(_mm_and_ps(_mm_cmpge_ps(a, _mm_setzero_ps()), _mm_set1_ps(0.5f)),
                                   _mm_andnot_ps(_mm_cmpge_ps(a, _mm_setzero_ps()), _mm_set1_ps(-0.5f)));
    const __m128i quarter =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(0.636619772367581f)), round));
    const __m128 k = _mm_cvtepi32_ps(quarter);
    const __m128 r = _mm_sub_ps(_mm_sub_ps(a, _mm_mul_ps(k, _mm_set1_ps(1.5707963705062866f))),
                                _mm_mul_ps(k, _mm_set1_ps(-4.371139000186241e-08f)));
    const __m128 r2 = _mm_mul_ps(r, r);
    const __m128 sp = _mm_add_ps(_mm_set1_ps(-1.6666654611e-1f),
                                 _mm_mul_ps(r2, _mm_add_ps(_mm_set1_ps(8.3321608736e-3f),
                                                           _mm_mul_ps(r2, _mm_set1_ps(-1.9515295891e-4f)))));
    const __m128 sr = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, r2), sp));
    const __m128 cp =
        _mm_add_ps(_mm_set1_ps(4.166664568298827e-2f),
                   _mm_mul_ps(r2, _mm_add_ps(_mm_set1_ps(-1.388731625493765e-3f),
                                             _mm_mul_ps(r2, _mm_set1_ps(2.443315711809948e-5f)))));
    const __m128 cr = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(0.5f), r2)),
                                 _mm_mul_ps(_mm_mul_ps(r2, r2), cp));
    // Odd quarters swap sine and cosine; the sine is negated in quarters 2 and 3, the cosine in 1 and 2.
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quarter, one), one));
    const __m128 s0 = _mm_or_ps(_mm_and_ps(swap, cr), _mm_andnot_ps(swap, sr));
    const __m128 c0 = _mm_or_ps(_mm_and_ps(swap, sr), _mm_andnot_ps(swap, cr));
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 sNeg = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quarter, two), two));
    const __m128 cNeg =
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_add_epi32(quarter, one), two), two));
    s = _mm_xor_ps(s0, _mm_and_ps(sNeg, sign));
    c = _mm_xor_ps(c0, _mm_and_ps(cNeg, sign));
  };
  __m128 sx, cx, sy, cy, sz, cz;
  sinCos(_mm_mul_ps(_mm_loadu_ps(x), half), sx, cx);
  sinCos(_mm_mul_ps(_mm_loadu_ps(y), half), sy, cy);
  sinCos(_mm_mul_ps(_mm_loadu_ps(z), half), sz, cz);
  const __m128 cycx = _mm_mul_ps(cy, cx), sxsy = _mm_mul_ps(sx, sy);
  const __m128 cysx = _mm_mul_ps(cy, sx), cxsy = _mm_mul_ps(cx, sy);
  const __m128 w = _mm_add_ps(_mm_mul_ps(cycx, cz), _mm_mul_ps(sxsy, sz));
  const __m128 qx = _mm_add_ps(_mm_mul_ps(cysx, cz), _mm_mul_ps(cxsy, sz));
  const __m128 qy = _mm_sub_ps(_mm_mul_ps(cxsy, cz), _mm_mul_ps(cysx, sz));
  const __m128 qz = _mm_sub_ps(_mm_mul_ps(cycx, sz), _mm_mul_ps(sxsy, cz));
  // glm::normalize: (w w + x x) + (y y + z z), its root, one over that; a length not above 0 gives
  // the identity.
  const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w, w), _mm_mul_ps(qx, qx)),
                                _mm_add_ps(_mm_mul_ps(qy, qy), _mm_mul_ps(qz, qz)));
  const __m128 len = _mm_sqrt_ps(dot);
  const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), len);
  const __m128 bad = _mm_cmple_ps(len, _mm_setzero_ps());
  const __m128 nw = _mm_or_ps(_mm_andnot_ps(bad, _mm_mul_ps(w, inv)), _mm_and_ps(bad, _mm_set1_ps(1.0f)));
  const __m128 nx = _mm_andnot_ps(bad, _mm_mul_ps(qx, inv));
  const __m128 ny = _mm_andnot_ps(bad, _mm_mul_ps(qy, inv));
  const __m128 nz = _mm_andnot_ps(bad, _mm_mul_ps(qz, inv));
  alignas(16) float ow[4], ox[4], oy[4], oz[4];
  _mm_store_ps(ow, nw);
  _mm_store_ps(ox, nx);
  _mm_store_ps(oy, ny);
  _mm_store_ps(oz, nz);
  for (int i = 0; i < 4; ++i) out[i] = Quat(ow[i], ox[i], oy[i], oz[i]);
#else
  for (int i = 0; i < 4; ++i) out[i] = glm::normalize(FastEulerToQuat(Vec3(x[i], y[i], z[i])));
#endif
}

}  // namespace engine
