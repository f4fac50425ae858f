/*
 * Handles the slower paths of the sample cache: finding or creating a clip's table, evaluating its
 * curves at a new time, and dropping the tables of freed clips. GetElsewhere tries the front slot,
 * then the map, and resets a table whose clip or curve count differs. A miss ends in Add, which
 * overwrites a slot through Fill, so a pointer handed out earlier may then show another time's
 * samples.
 */
#include "engine/animation/PoseSampleCache.h"

#include <algorithm>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/FastEuler.h"

namespace engine {

void PoseSampleCache::Fill(const AnimationClip& clip, float t, Sample* out) {
  // Rotations are turned four at a time; their curves are gathered as they come.
  float x[4], y[4], z[4];
  size_t at[4];
  size_t pending = 0;
  auto turn = [&](size_t count) {
    Quat q[4];
    FastEulerToNormalizedQuat4(x, y, z, q);
    for (size_t k = 0; k < count; ++k) std::memcpy(out[at[k]].v, &q[k], sizeof q[k]);
  };
  const size_t n = clip.curves.size();
  for (size_t i = 0; i < n; ++i) {
    const BoneCurve& c = clip.curves[i];
    const Vec3 v = c.Evaluate(t);
    if (c.property == CurveProperty::Rotation) {
      x[pending] = v.x, y[pending] = v.y, z[pending] = v.z, at[pending] = i;
      if (++pending == 4) {
        turn(4);
        pending = 0;
      }
    } else {
      out[i].v[0] = v.x, out[i].v[1] = v.y, out[i].v[2] = v.z, out[i].v[3] = 0;
    }
  }
  if (pending) {
    // Unused lanes get zeros so that the conversion reads no uninitialised floats; turn copies out
    // only the first count results.
    for (size_t k = pending; k < 4; ++k) x[k] = y[k] = z[k] = 0;
    turn(pending);
  }
}

const PoseSampleCache::Sample* PoseSampleCache::GetElsewhere(
    const std::shared_ptr<const AnimatorController>& owner, const AnimatorState& state, float t,
    uint32_t bits) {
  const AnimationClip* clip = state.clip.get();
  Front& f = FrontOf(front_, clip);
  if (f.clip != clip) {
    auto it = tables_.find(clip);
    if (it == tables_.end()) {
      Prepare(owner);
      it = tables_.find(clip);
      // The new table's keeper is empty, so the owner check below resets it before use.
      if (it == tables_.end()) it = tables_.try_emplace(clip).first;  // a state not of `owner`
    }
    f = {clip, &it->second};
  }
  Table* table = f.table;
  if (!SameOwner(table->keeper, state.clip) || table->curves != clip->curves.size())
    Reset(*table, state.clip);
  lastClip_ = clip;
  last_ = table;
  if (Find(*table, bits)) return lastSamples_;
  return Add(*table, *clip, t, bits);
}

const PoseSampleCache::Sample* PoseSampleCache::Add(Table& table, const AnimationClip& clip, float t,
                                                    uint32_t bits) {
  const uint32_t set = SetOf(bits);
  uint8_t& victim = table.next[set];
  // Ways are replaced in rotation. With 12 curves, set 2 and way 1 give slot 2 * 4 + 1 = 9, whose
  // samples start at 108.
  const uint32_t w = victim;
  victim = static_cast<uint8_t>((w + 1) % kWays);
  table.keys[set * kWays + w] = bits;
  Sample* out = table.samples.get() + (set * kWays + w) * table.curves;
  Fill(clip, t, out);
  lastKey_ = kFilled | bits;
  lastSamples_ = out;
  return out;
}

void PoseSampleCache::Reset(Table& table, const std::shared_ptr<const AnimationClip>& clip) {
  table.keeper = clip;
  table.curves = clip->curves.size();
  table.keys.resize(kSets * kWays);
  for (uint32_t set = 0; set < kSets; ++set)
    std::fill_n(table.keys.begin() + set * kWays, kWays, EmptyKey(set));
  table.next.assign(kSets, 0);
  const size_t room = size_t{kSets} * kWays * table.curves;
  if (table.room < room) {
    // Plain new leaves the floats unwritten, where make_unique would zero the whole block. A clip
    // of 12 curves needs 128 * 4 * 12 = 6144 samples.
    table.samples.reset(new Sample[room]);
    table.room = room;
  }
}

void PoseSampleCache::Prepare(const std::shared_ptr<const AnimatorController>& owner) {
  if (!owner) return;
  for (const AnimatorState& st : owner->states)
    if (st.clip) {
      Table& table = tables_[st.clip.get()];
      if (!SameOwner(table.keeper, st.clip)) Reset(table, st.clip);
    }
}

void PoseSampleCache::Forget() {
  // A freed clip's address may be reused by another: its room goes.
  bool erased = false;
  for (auto it = tables_.begin(); it != tables_.end();) {
    if (it->second.keeper.expired()) {
      it = tables_.erase(it);
      erased = true;
    } else {
      ++it;
    }
  }
  // Front slots hold raw pointers to the map's tables, so after an erase they are all cleared; the
  // next lookups refill them.
  if (erased)
    for (Front& f : front_) f = {};
  lastClip_ = nullptr;
  last_ = nullptr;
}

}  // namespace engine
