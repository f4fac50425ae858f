#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// What a curve drives on its bone. Rotation keys are local Euler degrees (interpolated as angles,
// so a key pair 0 -> 360 spins a whole turn).
enum class CurveProperty : uint8_t { Rotation, Position, Scale };

struct CurveKey {
  float time = 0;
  Vec3 value{0, 0, 0};
  // Smooth: the segment leaving this key is a cubic through the neighbouring keys' slope;
  // otherwise it is a straight line to the next key.
  bool smooth = false;
  Vec3 tangent{0, 0, 0};  // filled by AnimationClip::Finish
  float invSpan = 0;      // 1 / (next key's time - this one's), filled by AnimationClip::Finish
};

struct BoneCurve {
  std::string bone;  // a name found below the animator's object, a '/' path, or "" for the object itself
  CurveProperty property = CurveProperty::Rotation;
  std::vector<CurveKey> keys;  // ascending time, at least one

  // Holds the first key's value before it and the last key's value after it. Inline: every bone
  // of every unit calls it every frame.
  Vec3 Evaluate(float t) const {
    const size_t n = keys.size();
    if (n == 0) return Vec3(0);
    if (t <= keys[0].time || n == 1) return keys[0].value;
    if (t >= keys[n - 1].time) return keys[n - 1].value;
    // Clips have a handful of keys per curve; a linear walk beats a binary search here.
    size_t i = 1;
    while (keys[i].time < t) ++i;
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    if (a.invSpan <= 0) return b.value;
    const float u = (t - a.time) * a.invSpan;
    if (!a.smooth) return a.value + (b.value - a.value) * u;
    // Cubic Hermite with tangents scaled to the segment.
    const float span = b.time - a.time;
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
    const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return a.value * h00 + a.tangent * (h10 * span) + b.value * h01 + b.tangent * (h11 * span);
  }
};

struct ClipEvent {
  float time = 0;
  std::string name;
  int nameHash = 0;
  int intParameter = 0;
  float floatParameter = 0;
};

// Immutable once loaded; shared by every animator that plays it.
class AnimationClip {
 public:
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<BoneCurve> curves;
  std::vector<ClipEvent> events;  // sorted by time by Finish (ties keep authored order)

  // Sorts events, computes smooth-key tangents and event name hashes. Call once after filling in.
  void Finish();
};

}  // namespace engine
