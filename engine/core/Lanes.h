#pragma once
// Internal to the engine: four floats worked on at once, for placing transforms and colliders.
//
// Every operation is the one IEEE operation per lane that the scalar code does, in the same order
// and with the operands on the same sides, so a placement worked out here has the same bits as the
// one GLM's scalar operators give, signs of zeros and infinities included, and is a NaN where that
// one is. (Which NaN comes out of two is not kept: the compiler itself takes + and * to commute.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/Math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::lanes {

struct Lanes {
#if defined(__SSE2__)
  __m128 v;
#else
  float v[4];
#endif

  static Lanes Zero();
  static Lanes All(float f);
  // (x, y, z, 0) and (x, y, z, w): constants the compiler can shuffle at compile time.
  static Lanes Set3(float x, float y, float z);
  static Lanes Set4(float x, float y, float z, float w);
  // x, y, z into lanes 0..2, lane 3 zero.
  static Lanes Load3(const Vec3& p);
  // A rotation as (x, y, z, w), as it lies in memory: no lanes to move on the way in or out.
  static Lanes LoadQuat(const Quat& q);
  // Four floats, or two (lanes 2, 3 zero), from `at` as they lie in memory.
  static Lanes Load4(const float* at);
  static Lanes Load2(const float* at);
  void Store3(Vec3& p) const;
  void StoreQuat(Quat& q) const;
  // Lanes 0..3 or 0..1 to `at`.
  void Store4(float* at) const;
  void Store2(float* at) const;
  template <int I>
  float Get() const;

  // Lane d of the result is lane Id of `a`.
  template <int I0, int I1, int I2, int I3>
  static Lanes Shuffle(Lanes a);
  // Lanes 0, 1 of the result from lanes I0, I1 of `a`; lanes 2, 3 from lanes I2, I3 of `b`.
  template <int I0, int I1, int I2, int I3>
  static Lanes Shuffle2(Lanes a, Lanes b);
  // (a0, b0, a1, b1) and (a2, b2, a3, b3).
  static Lanes Low(Lanes a, Lanes b);
  static Lanes High(Lanes a, Lanes b);
  // Lane 0 from `b`, the rest from `a`.
  static Lanes First(Lanes a, Lanes b);
};

inline Lanes operator+(Lanes a, Lanes b);
inline Lanes operator-(Lanes a, Lanes b);
inline Lanes operator*(Lanes a, Lanes b);

#if defined(__SSE2__)

inline Lanes Lanes::Zero() {
  return {_mm_setzero_ps()};
}
inline Lanes Lanes::All(float f) {
  return {_mm_set1_ps(f)};
}
inline Lanes Lanes::Set3(float x, float y, float z) {
  return {_mm_setr_ps(x, y, z, 0.0f)};
}
inline Lanes Lanes::Set4(float x, float y, float z, float w) {
  return {_mm_setr_ps(x, y, z, w)};
}
inline Lanes Lanes::Load3(const Vec3& p) {
  const __m128 xy = _mm_castsi128_ps(_mm_loadu_si64(&p.x));
  return {_mm_movelh_ps(xy, _mm_load_ss(&p.z))};
}
inline Lanes Lanes::LoadQuat(const Quat& q) {
  static_assert(sizeof(Quat) == 16);
  static_assert(offsetof(Quat, x) == 0 && offsetof(Quat, w) == 12);
  float f[4];
  std::memcpy(f, &q, 16);
  return {_mm_loadu_ps(f)};
}
inline Lanes Lanes::Load4(const float* at) {
  return {_mm_loadu_ps(at)};
}
inline Lanes Lanes::Load2(const float* at) {
  return {_mm_castsi128_ps(_mm_loadu_si64(at))};
}
inline void Lanes::Store3(Vec3& p) const {
  _mm_storeu_si64(&p.x, _mm_castps_si128(v));
  _mm_store_ss(&p.z, _mm_movehl_ps(v, v));
}
inline void Lanes::StoreQuat(Quat& q) const {
  float f[4];
  _mm_storeu_ps(f, v);
  std::memcpy(&q, f, 16);
}
inline void Lanes::Store4(float* at) const {
  _mm_storeu_ps(at, v);
}
inline void Lanes::Store2(float* at) const {
  _mm_storeu_si64(at, _mm_castps_si128(v));
}
template <int I>
inline float Lanes::Get() const {
  return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I)));
}
// As the integer shuffle: it writes a register of its own, where the float one overwrites its
// source and so needs a copy made first whenever the source is still wanted (nearly always here).
template <int I0, int I1, int I2, int I3>
inline Lanes Lanes::Shuffle(Lanes a) {
  return {_mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(a.v), _MM_SHUFFLE(I3, I2, I1, I0)))};
}
template <int I0, int I1, int I2, int I3>
inline Lanes Lanes::Shuffle2(Lanes a, Lanes b) {
  return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(I3, I2, I1, I0))};
}
inline Lanes Lanes::Low(Lanes a, Lanes b) {
  return {_mm_unpacklo_ps(a.v, b.v)};
}
inline Lanes Lanes::High(Lanes a, Lanes b) {
  return {_mm_unpackhi_ps(a.v, b.v)};
}
inline Lanes Lanes::First(Lanes a, Lanes b) {
  return {_mm_move_ss(a.v, b.v)};
}
inline Lanes operator+(Lanes a, Lanes b) {
  return {_mm_add_ps(a.v, b.v)};
}
inline Lanes operator-(Lanes a, Lanes b) {
  return {_mm_sub_ps(a.v, b.v)};
}
inline Lanes operator*(Lanes a, Lanes b) {
  return {_mm_mul_ps(a.v, b.v)};
}
// Bitwise, for telling whether placements kept their bits.
inline Lanes BitXor(Lanes a, Lanes b) {
  return {_mm_xor_ps(a.v, b.v)};
}
inline Lanes BitOr(Lanes a, Lanes b) {
  return {_mm_or_ps(a.v, b.v)};
}
inline bool AllBitsZero(Lanes a) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a.v), zero)) == 0xFFFF;
}
// -a, as the scalar negation: the sign bit flipped.
inline Lanes Negate(Lanes a) {
  return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))};
}
// std::fabs: the sign bit cleared.
inline Lanes Fabs(Lanes a) {
  return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)};
}
// glm::abs: a >= 0 ? a : -a, which keeps -0 and flips a NaN's sign: the sign bit flipped where
// a >= 0 does not hold.
inline Lanes GlmAbs(Lanes a) {
  const __m128 flip = _mm_cmpnge_ps(a.v, _mm_setzero_ps());
  return {_mm_xor_ps(a.v, _mm_and_ps(flip, _mm_set1_ps(-0.0f)))};
}
// glm::min(a, b): b < a ? b : a.
inline Lanes GlmMin(Lanes a, Lanes b) {
  return {_mm_min_ps(b.v, a.v)};
}
// glm::max(a, b): a < b ? b : a.
inline Lanes GlmMax(Lanes a, Lanes b) {
  return {_mm_max_ps(b.v, a.v)};
}

#else

inline Lanes Lanes::Zero() {
  return {{0, 0, 0, 0}};
}
inline Lanes Lanes::All(float f) {
  return {{f, f, f, f}};
}
inline Lanes Lanes::Set3(float x, float y, float z) {
  return {{x, y, z, 0}};
}
inline Lanes Lanes::Set4(float x, float y, float z, float w) {
  return {{x, y, z, w}};
}
inline Lanes Lanes::Load3(const Vec3& p) {
  return {{p.x, p.y, p.z, 0}};
}
inline Lanes Lanes::LoadQuat(const Quat& q) {
  return {{q.x, q.y, q.z, q.w}};
}
inline Lanes Lanes::Load4(const float* at) {
  Lanes r;
  std::memcpy(r.v, at, 16);
  return r;
}
inline Lanes Lanes::Load2(const float* at) {
  Lanes r = Zero();
  std::memcpy(r.v, at, 8);
  return r;
}
inline void Lanes::Store3(Vec3& p) const {
  p = {v[0], v[1], v[2]};
}
inline void Lanes::StoreQuat(Quat& q) const {
  q.x = v[0], q.y = v[1], q.z = v[2], q.w = v[3];
}
inline void Lanes::Store4(float* at) const {
  std::memcpy(at, v, 16);
}
inline void Lanes::Store2(float* at) const {
  std::memcpy(at, v, 8);
}
template <int I>
inline float Lanes::Get() const {
  return v[I];
}
template <int I0, int I1, int I2, int I3>
inline Lanes Lanes::Shuffle(Lanes a) {
  return {{a.v[I0], a.v[I1], a.v[I2], a.v[I3]}};
}
template <int I0, int I1, int I2, int I3>
inline Lanes Lanes::Shuffle2(Lanes a, Lanes b) {
  return {{a.v[I0], a.v[I1], b.v[I2], b.v[I3]}};
}
inline Lanes Lanes::Low(Lanes a, Lanes b) {
  return {{a.v[0], b.v[0], a.v[1], b.v[1]}};
}
inline Lanes Lanes::High(Lanes a, Lanes b) {
  return {{a.v[2], b.v[2], a.v[3], b.v[3]}};
}
inline Lanes Lanes::First(Lanes a, Lanes b) {
  return {{b.v[0], a.v[1], a.v[2], a.v[3]}};
}
template <class F>
inline Lanes EachLane(Lanes a, Lanes b, F f) {
  return {{f(a.v[0], b.v[0]), f(a.v[1], b.v[1]), f(a.v[2], b.v[2]), f(a.v[3], b.v[3])}};
}
inline Lanes operator+(Lanes a, Lanes b) {
  return EachLane(a, b, [](float x, float y) { return x + y; });
}
inline Lanes operator-(Lanes a, Lanes b) {
  return EachLane(a, b, [](float x, float y) { return x - y; });
}
inline Lanes operator*(Lanes a, Lanes b) {
  return EachLane(a, b, [](float x, float y) { return x * y; });
}
// Lane by lane on the floats' bits.
template <class F>
inline Lanes EachLaneBits(Lanes a, Lanes b, F f) {
  Lanes r;
  for (int i = 0; i < 4; ++i) {
    uint32_t x, y;
    std::memcpy(&x, &a.v[i], 4);
    std::memcpy(&y, &b.v[i], 4);
    x = f(x, y);
    std::memcpy(&r.v[i], &x, 4);
  }
  return r;
}
inline Lanes BitXor(Lanes a, Lanes b) {
  return EachLaneBits(a, b, [](uint32_t x, uint32_t y) { return x ^ y; });
}
inline Lanes BitOr(Lanes a, Lanes b) {
  return EachLaneBits(a, b, [](uint32_t x, uint32_t y) { return x | y; });
}
inline bool AllBitsZero(Lanes a) {
  const Lanes zero = Lanes::Zero();
  return std::memcmp(a.v, zero.v, 16) == 0;
}
inline Lanes Negate(Lanes a) {
  return EachLane(a, a, [](float x, float) { return -x; });
}
inline Lanes Fabs(Lanes a) {
  return EachLane(a, a, [](float x, float) { return std::fabs(x); });
}
inline Lanes GlmAbs(Lanes a) {
  return EachLane(a, a, [](float x, float) { return x >= 0 ? x : -x; });
}
inline Lanes GlmMin(Lanes a, Lanes b) {
  return EachLane(a, b, [](float x, float y) { return y < x ? y : x; });
}
inline Lanes GlmMax(Lanes a, Lanes b) {
  return EachLane(a, b, [](float x, float y) { return x < y ? y : x; });
}

#endif

// rot * v as GLM works it out: v + (cross(u, v) * w + cross(u, cross(u, v))) * 2, u the rotation's
// vector part. `rot` as LoadQuat gives it, `v` in lanes 0..2.
// Lane 3 of the result is left as it comes, and lane 3 of rot's turned copies is what Compose's
// are, so that a level placed with both shuffles the rotation once.
inline Lanes Rotate(Lanes rot, Lanes v) {
  const Lanes uYzx = Lanes::Shuffle<1, 2, 0, 1>(rot), uZxy = Lanes::Shuffle<2, 0, 1, 2>(rot);
  // cross(u, v) with its lanes in the order (z, x, y): the products of GLM's cross, one shuffle of
  // v instead of two (the second product of each lane has its factors the other way round, which
  // changes no bits).
  const Lanes uvZxy = rot * Lanes::Shuffle<1, 2, 0, 3>(v) - uYzx * v;
  const Lanes uuv = uYzx * uvZxy - Lanes::Shuffle<2, 0, 1, 3>(uvZxy) * uZxy;
  const Lanes uv = Lanes::Shuffle<1, 2, 0, 3>(uvZxy);
  const Lanes w = Lanes::Shuffle<3, 3, 3, 3>(rot);
  return v + (uv * w + uuv) * Lanes::All(2.0f);
}

// p * q as GLM works it out, both as LoadQuat gives them. Each lane sums its four products left
// to right; the w lane (3) takes away where the others add: it adds the negated product, which is
// the same operation bit for bit.
inline Lanes Compose(Lanes p, Lanes q) {
  const Lanes t1 = Lanes::Shuffle<3, 3, 3, 3>(p) * q;
  const Lanes t2 = Lanes::Shuffle<0, 1, 2, 0>(p) * Lanes::Shuffle<3, 3, 3, 0>(q);
  const Lanes t3 = Lanes::Shuffle<1, 2, 0, 1>(p) * Lanes::Shuffle<2, 0, 1, 1>(q);
  const Lanes t4 = Lanes::Shuffle<2, 0, 1, 2>(p) * Lanes::Shuffle<1, 2, 0, 2>(q);
  const Lanes wSign = Lanes::Set4(0.0f, 0.0f, 0.0f, -0.0f);
  return ((t1 + BitXor(t2, wSign)) + BitXor(t3, wSign)) - t4;
}

}  // namespace engine::lanes
