#pragma once
// Vector maths for the whole runtime: GLM types plus the game's conventions.
// Left-handed feel: +X right, +Y up, +Z forward. Euler angles are degrees, applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kRight{1, 0, 0};
inline const Vec3 kUp{0, 1, 0};
inline const Quat kIdentity{1, 0, 0, 0};

// Rotation from Euler degrees (x pitch, y yaw, z roll).
Quat EulerToQuat(const Vec3& degrees);
// Euler degrees of a rotation, each component in [0, 360).
Vec3 QuatToEuler(const Quat& q);
// t wrapped into [0, length).
float Repeat(float t, float length);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// Shortest signed difference b - a in degrees, in (-180, 180].
float DeltaAngle(float a, float b);
// Angle in degrees between two directions, in [0, 180].
float Angle(const Vec3& a, const Vec3& b);

}  // namespace engine
