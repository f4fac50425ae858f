#include "engine/animation/AnimationClip.h"

#include <algorithm>

#include "engine/animation/Animator.h"

namespace engine {

void AnimationClip::Finish() {
  std::stable_sort(events.begin(), events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  for (ClipEvent& e : events) e.nameHash = Animator::StringToHash(e.name);
  for (BoneCurve& c : curves) {
    auto& k = c.keys;
    for (size_t i = 0; i < k.size(); ++i) {
      const float span = i + 1 < k.size() ? k[i + 1].time - k[i].time : 0;
      k[i].invSpan = span > 0 ? 1.0f / span : 0;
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
