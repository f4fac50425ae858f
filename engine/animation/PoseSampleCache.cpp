#include "engine/animation/PoseSampleCache.h"

#include <cstring>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/FastEuler.h"

namespace engine {

const PoseSampleCache::Sample* PoseSampleCache::Get(const std::shared_ptr<const AnimatorController>& owner,
                                                    const AnimatorState& state, float t) {
  Entry* e = last_;
  if (lastState_ != &state) {
    e = &entries_[&state];
    lastState_ = &state;
    last_ = e;
  }
  // Times compare bit for bit: a time that merely compares equal (-0 and +0) is sampled afresh.
  if (e->owner == owner && std::memcmp(&e->t, &t, sizeof t) == 0) return e->samples.data();
  e->owner = owner;
  e->t = t;
  const size_t n = state.curves.size();
  e->samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const BoneCurve& c = *state.curves[i].curve;
    Sample& out = e->samples[i];
    out.value = c.Evaluate(t);
    if (c.property == CurveProperty::Rotation) out.rotation = FastEulerToQuat(out.value);
  }
  return e->samples.data();
}

void PoseSampleCache::Forget() {
  // Entries used this frame keep their room, as the next frame samples the same states again; an
  // entry unused for a whole frame goes, so states of controllers long gone do not pile up.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.owner) {
      it = entries_.erase(it);
    } else {
      it->second.owner.reset();
      ++it;
    }
  }
  lastState_ = nullptr;
  last_ = nullptr;
}

}  // namespace engine
