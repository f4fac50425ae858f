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
};

struct BoneCurve {
  std::string bone;  // a name found below the animator's object, a '/' path, or "" for the object itself
  CurveProperty property = CurveProperty::Rotation;
  std::vector<CurveKey> keys;  // ascending time, at least one

  // Holds the first key's value before it and the last key's value after it.
  Vec3 Evaluate(float t) const;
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
