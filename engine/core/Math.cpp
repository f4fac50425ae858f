/*
 * Converts between Euler degrees and quaternions, builds look rotations and measures angles.
 * QuatToEuler reads its angles from matrix entries that hold only for the multiplication order in
 * EulerToQuat, so the two must change together.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace engine {

Quat EulerToQuat(const Vec3& d) {
  const Quat qx = glm::angleAxis(d.x * kDeg2Rad, kRight);
  const Quat qy = glm::angleAxis(d.y * kDeg2Rad, kUp);
  const Quat qz = glm::angleAxis(d.z * kDeg2Rad, kForward);
  return qy * qx * qz;
}

Vec3 QuatToEuler(const Quat& q) {
  // M = Ry * Rx * Rz; glm matrices are column-major, m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float m12 = m[2][1];
  // This entry is minus the sine of pitch; rounding can push it just past 1, where asin gives NaN.
  const float sx = glm::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near 90 degrees of pitch its cosine vanishes, leaving both atan2 calls below only noise.
  if (std::abs(sx) < 0.9999995f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  auto wrap = [](float rad) {
    float deg = Repeat(rad * kRad2Deg, 360.0f);
    if (deg >= 359.9999f) deg = 0.0f;  // keep 360 - epsilon from showing as 360
    return deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

float Repeat(float t, float length) {
  // floor rounds downwards, so negatives wrap too: -30 over 360 gives -30 + 360 = 330.
  float r = t - std::floor(t / length) * length;
  // A tiny negative t can round up to length itself, which is outside the range.
  if (r >= length) r = 0.0f;
  return r + 0.0f;  // turns -0 into 0
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-8f) return kIdentity;
  const Vec3 z = forward / len;
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Forward parallel to up: pick any perpendicular right.
    x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kRight, z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float DeltaAngle(float a, float b) {
  float d = Repeat(b - a, 360.0f);
  // From 10 to 350 the wrapped difference is 340, which becomes -20.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Angle(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.0f;
  return std::acos(glm::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

}  // namespace engine
