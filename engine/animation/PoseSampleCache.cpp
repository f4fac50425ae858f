#include "engine/animation/PoseSampleCache.h"

#include <cstring>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/FastEuler.h"

namespace engine {

const PoseSampleCache::Sample* PoseSampleCache::Get(const std::shared_ptr<const AnimatorController>& owner,
                                                    const AnimatorState& state, float t) {
  Entry* e = last_;
  if (lastState_ != &state) {
    auto it = entries_.find(&state);
    if (it == entries_.end()) {
      Prepare(owner);
      it = entries_.try_emplace(&state).first;  // a state not of `owner`: served all the same
    }
    e = &it->second;
    lastState_ = &state;
    last_ = e;
  }
  // Times compare bit for bit: a time that merely compares equal (-0 and +0) is sampled afresh.
  if (e->owner == owner && std::memcmp(&e->t, &t, sizeof t) == 0) return e->samples.data();
  if (e->keeper.owner_before(owner) || owner.owner_before(e->keeper)) e->keeper = owner;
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

void PoseSampleCache::Prepare(const std::shared_ptr<const AnimatorController>& owner) {
  if (!owner) return;
  for (const AnimatorState& st : owner->states) {
    Entry& e = entries_[&st];
    e.keeper = owner;
    e.samples.reserve(st.curves.size());
  }
}

void PoseSampleCache::Forget() {
  // A freed controller's states may see their addresses reused by another's: its entries go.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.keeper.expired()) {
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
