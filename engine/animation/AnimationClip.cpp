#include "engine/animation/AnimationClip.h"

#include <algorithm>

#include "engine/animation/Animator.h"

namespace engine {

Vec3 BoneCurve::Evaluate(float t) const {
  const size_t n = keys.size();
  if (n == 0) return Vec3(0);
  if (t <= keys[0].time || n == 1) return keys[0].value;
  if (t >= keys[n - 1].time) return keys[n - 1].value;
  // Clips have a handful of keys per curve; a linear walk beats a binary search here.
  size_t i = 1;
  while (keys[i].time < t) ++i;
  const CurveKey& a = keys[i - 1];
  const CurveKey& b = keys[i];
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  const float u = (t - a.time) / span;
  if (!a.smooth) return a.value + (b.value - a.value) * u;
  // Cubic Hermite with tangents scaled to the segment.
  const float u2 = u * u, u3 = u2 * u;
  const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
  const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  return a.value * h00 + a.tangent * (h10 * span) + b.value * h01 + b.tangent * (h11 * span);
}

void AnimationClip::Finish() {
  std::stable_sort(events.begin(), events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  for (ClipEvent& e : events) e.nameHash = Animator::StringToHash(e.name);
  for (BoneCurve& c : curves) {
    auto& k = c.keys;
    for (size_t i = 0; i < k.size(); ++i) {
      // End keys are flat, so a smooth curve settles into its first and last poses.
      if (i == 0 || i + 1 == k.size()) {
        k[i].tangent = Vec3(0);
        continue;
      }
      const float dt = k[i + 1].time - k[i - 1].time;
      k[i].tangent = dt > 0 ? (k[i + 1].value - k[i - 1].value) / dt : Vec3(0);
    }
  }
}

}  // namespace engine
