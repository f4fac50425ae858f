/*
 * Runs tweens and sequences out of two slot arrays, where a slot number plus a generation
 * identifies a record and free lists recycle ended ones. Animate steps the standalone tweens, then
 * the sequences, which step their own tweens through the same StepTween. A tween first takes its
 * start value through begin, then writes values through apply, and ends in Finish or Release. User
 * callbacks run in the middle of this and may add or end records, so code that goes on after a
 * callback looks its record up again. The Tween and Sequence handle methods at the end work
 * through the same lookups.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <memory>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/tween/CatmullRomPath.h"
#include "engine/tween/TweenRecords.h"

namespace engine {

namespace {
// The back curves pass t outside 0 to 1, and the result then goes past the end: from 1 to 2 at t =
// 1.09 gives 2.09.
template <class T>
T Lerp(const T& a, const T& b, float t) {
  // Exactly b at the end, so a finished tween rests on its end value.
  return t == 1.0f ? b : a + (b - a) * t;
}
// Negative, NaN and infinite times become 0; a tween of duration 0 reaches its end on the first
// step after its delay.
float SafeDuration(float d) {
  return d > 0 && std::isfinite(d) ? d : 0.0f;
}
}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world) {}
TweenSystem::~TweenSystem() = default;

// Only reserves memory and makes no records. The free and order lists get the same room, since
// each slot may appear in them too.
void TweenSystem::SetCapacity(size_t tweens, size_t sequences) {
  tweens_.reserve(tweens);
  freeTweens_.reserve(tweens);
  order_.reserve(tweens);
  sequences_.reserve(sequences);
  freeSequences_.reserve(sequences);
  sequenceOrder_.reserve(sequences);
}

// ---------------------------------------------------------------- making tweens

Tween TweenSystem::Make(const Object* target, float duration, std::function<void()> begin,
                        std::function<void(float)> apply) {
  // A freed slot is reused before the array grows. All fields are set again except the generation,
  // which Release has raised, so handles to the slot's earlier tween no longer match.
  uint32_t slot;
  if (!freeTweens_.empty()) {
    slot = freeTweens_.back();
    freeTweens_.pop_back();
  } else {
    slot = static_cast<uint32_t>(tweens_.size());
    tweens_.emplace_back();
  }
  TweenRecord& r = tweens_[slot];
  r.live = true;
  r.inSequence = false;
  r.started = false;
  r.hasTarget = target != nullptr;
  r.target = const_cast<Object*>(target);
  r.delay = 0;
  r.duration = SafeDuration(duration);
  r.elapsed = 0;
  r.ease = Ease::Linear;
  r.begin = std::move(begin);
  r.apply = std::move(apply);
  r.onComplete = nullptr;
  // The generation is kept with the slot so that Animate can tell this tween from a later one in
  // the same slot.
  order_.push_back({slot, r.generation});
  return Tween(this, slot, r.generation);
}

Tween TweenSystem::ToFloat(std::function<float()> get, std::function<void(float)> set, float end,
                           float duration) {
  // begin and apply are separate closures, so the start value sits in shared storage that the
  // first writes and the second reads.
  auto start = std::make_shared<float>(0.0f);
  return Make(
      nullptr, duration, [get, start] { *start = get ? get() : 0.0f; },
      [set, start, end](float t) {
        if (set) set(Lerp(*start, end, t));
      });
}

Tween TweenSystem::ToVector(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& end,
                            float duration) {
  auto start = std::make_shared<Vec3>(0.0f);
  return Make(
      nullptr, duration, [get, start] { *start = get ? get() : Vec3(0); },
      [set, start, end](float t) {
        if (set) set(Lerp(*start, end, t));
      });
}

Tween TweenSystem::ToColor(std::function<Vec4()> get, std::function<void(const Vec4&)> set, const Vec4& end,
                           float duration) {
  auto start = std::make_shared<Vec4>(0.0f);
  return Make(
      nullptr, duration, [get, start] { *start = get ? get() : Vec4(0); },
      [set, start, end](float t) {
        if (set) set(Lerp(*start, end, t));
      });
}

// Target-bound forms read their target through a pointer that is only used while the record's Ref
// to the same object still resolves (checked before every call).
Tween TweenSystem::FadeOf(Object& target, Fadable& f, float end, float duration) {
  auto start = std::make_shared<float>(0.0f);
  Fadable* p = &f;
  return Make(
      &target, duration, [p, start] { *start = p->alpha(); },
      [p, start, end](float t) { p->SetAlpha(Lerp(*start, end, t)); });
}

Tween TweenSystem::Scale(Transform& tr, const Vec3& end, float duration) {
  auto start = std::make_shared<Vec3>(1.0f);
  Transform* p = &tr;
  return Make(
      &tr, duration, [p, start] { *start = p->localScale(); },
      [p, start, end](float t) { p->SetLocalScale(Lerp(*start, end, t)); });
}

Tween TweenSystem::ScaleAxis(Transform& tr, int axis, float end, float duration) {
  auto start = std::make_shared<float>(1.0f);
  Transform* p = &tr;
  // An axis outside 0 to 2 is moved to the nearest valid one before it is used as an index.
  const int a = std::clamp(axis, 0, 2);
  return Make(
      &tr, duration, [p, start, a] { *start = p->localScale()[a]; },
      [p, start, end, a](float t) {
        // The scale is read afresh and only one component replaced, so tweens on the other axes
        // can run at the same time.
        Vec3 s = p->localScale();
        s[a] = Lerp(*start, end, t);
        p->SetLocalScale(s);
      });
}

Tween TweenSystem::Path(Transform& tr, std::vector<Vec3> wayPoints, float duration,
                        const PathOptions& options) {
  // Shared by both closures: begin builds the curve, apply walks it.
  auto path = std::make_shared<CatmullRomPath>();
  Transform* p = &tr;
  const int per = options.samplesPerSegment;
  const float ahead = std::clamp(options.lookAhead, 0.0f, 1.0f);
  return Make(
      &tr, duration,
      [p, path, per, points = std::move(wayPoints)] {
        // Built when the tween starts, not when it is made, so the curve begins wherever the
        // transform stands after the delay. Without way points the path is that single point.
        std::vector<Vec3> all;
        all.reserve(points.size() + 1);
        all.push_back(p->position());
        all.insert(all.end(), points.begin(), points.end());
        path->Build(all, per);
      },
      [p, path, ahead](float t) {
        // The eased progress is a fraction of the path's length. PointAt clamps it, so a back
        // curve cannot carry the transform beyond either end.
        const Vec3 here = path->PointAt(t);
        p->SetPosition(here);
        if (ahead > 0) {
          const Vec3 dir = path->PointAt(std::min(1.0f, t + ahead)) - here;
          // At the very end there is nothing ahead: keep the last heading.
          if (glm::dot(dir, dir) > 1e-12f) p->SetRotation(LookRotation(dir, kUp));
        }
      });
}

// ---------------------------------------------------------------- records

TweenRecord* TweenSystem::Find(uint32_t slot, uint32_t generation) {
  // The returned pointer is valid only until tweens_ grows, so it must not be held across anything
  // that can make a tween.
  if (slot >= tweens_.size()) return nullptr;
  TweenRecord& r = tweens_[slot];
  return r.live && r.generation == generation ? &r : nullptr;
}
const TweenRecord* TweenSystem::Find(uint32_t slot, uint32_t generation) const {
  return const_cast<TweenSystem*>(this)->Find(slot, generation);
}
SequenceRecord* TweenSystem::FindSequence(uint32_t slot, uint32_t generation) {
  if (slot >= sequences_.size()) return nullptr;
  SequenceRecord& r = sequences_[slot];
  return r.live && r.generation == generation ? &r : nullptr;
}
const SequenceRecord* TweenSystem::FindSequence(uint32_t slot, uint32_t generation) const {
  return const_cast<TweenSystem*>(this)->FindSequence(slot, generation);
}

// Call only for a live slot: a second release would put it on the free list twice and hand it to
// two tweens. Raising the generation makes all handles stale, and clearing the closures frees what
// they captured. The entry in order_ stays until Animate sweeps it out.
void TweenSystem::Release(uint32_t slot) {
  TweenRecord& r = tweens_[slot];
  r.live = false;
  ++r.generation;
  r.begin = nullptr;
  r.apply = nullptr;
  r.onComplete = nullptr;
  r.target.reset();
  freeTweens_.push_back(slot);
}

// Needs a live slot. Without completion, or with the target gone, the tween ends with no last
// value and no callback. Otherwise it jumps to its end, skipping any delay left.
void TweenSystem::Finish(uint32_t slot, bool complete) {
  TweenRecord& r = tweens_[slot];
  if (!complete || (r.hasTarget && !r.target)) {
    Release(slot);
    return;
  }
  // A tween completed before its first step still has to take its start value; for a path, begin
  // also builds the curve that apply reads.
  if (!r.started) {
    r.started = true;
    if (r.begin) r.begin();
  }
  if (r.apply) r.apply(1.0f);
  // Released before the callback, which may make new tweens (and so reuse this slot).
  std::function<void()> done = std::move(tweens_[slot].onComplete);
  Release(slot);
  if (done) done();
}

// Takes the total time, not a step, so a sequence can place a tween by its own clock. A tween that
// has already ended counts as over and returns true.
bool TweenSystem::StepTween(uint32_t slot, uint32_t generation, float elapsed) {
  TweenRecord* r = Find(slot, generation);
  if (!r) return true;
  if (r->hasTarget && !r->target) {
    Release(slot);  // the target is gone: end silently
    return true;
  }
  r->elapsed = elapsed;
  if (elapsed < r->delay) return false;
  if (!r->started) {
    r->started = true;
    if (r->begin) r->begin();
  }
  // With delay 1 and duration 2, an elapsed time of 2 gives p = 0.5.
  const float p = r->duration > 0 ? (elapsed - r->delay) / r->duration : 1.0f;
  if (p >= 1) {
    Finish(slot, true);
    return true;
  }
  if (r->apply) r->apply(EaseValue(r->ease, p));
  return false;
}

// ---------------------------------------------------------------- sequences

Sequence TweenSystem::NewSequence() {
  uint32_t slot;
  if (!freeSequences_.empty()) {
    slot = freeSequences_.back();
    freeSequences_.pop_back();
  } else {
    slot = static_cast<uint32_t>(sequences_.size());
    sequences_.emplace_back();
  }
  // As with tweens, a reused record keeps its raised generation while the rest is reset.
  SequenceRecord& s = sequences_[slot];
  s.live = true;
  s.started = false;
  s.hasTarget = false;
  s.target.reset();
  s.delay = s.elapsed = s.end = s.lastStart = 0;
  s.entries.clear();
  s.onComplete = nullptr;
  sequenceOrder_.push_back({slot, s.generation});
  return Sequence(this, slot, s.generation);
}

// A negative `at` means the current end, and `join` overrides `at` with the last start. Append 1
// s, join 2 s, append 1 s: the items start at 0, 0 and 2, and the timeline ends at 3.
bool TweenSystem::AddToSequence(const Sequence& seq, const Tween& tw, float at, bool join) {
  SequenceRecord* s = FindSequence(seq.slot_, seq.generation_);
  TweenRecord* t = Find(tw.slot_, tw.generation_);
  if (!s || !t) return false;
  // An elapsed time above 0 also rules out a tween that is still waiting in its delay but has been
  // advanced.
  if (s->started || t->inSequence || t->started || t->elapsed > 0) {
    world_.log().Warning("Tween not added to a sequence: the sequence or the tween is already playing");
    return false;
  }
  t->inSequence = true;
  if (join) at = s->lastStart;
  if (at < 0) at = s->end;  // append
  s->lastStart = at;
  // The tween's delay counts as part of its span: placed at 2 with delay 0.5 and duration 1, it
  // needs an end of at least 3.5.
  s->end = std::max(s->end, at + t->delay + t->duration);
  SequenceEntry e;
  e.at = at;
  e.isTween = true;
  e.slot = tw.slot_;
  e.generation = tw.generation_;
  s->entries.push_back(std::move(e));
  return true;
}

// Drops the entries without releasing their tweens, so callers must have ended those first or they
// would stay live with nothing to step them.
void TweenSystem::ReleaseSequence(uint32_t slot) {
  SequenceRecord& s = sequences_[slot];
  s.live = false;
  ++s.generation;
  s.entries.clear();
  s.onComplete = nullptr;
  s.target.reset();
  freeSequences_.push_back(slot);
}

void TweenSystem::FinishSequence(uint32_t slot, bool complete) {
  SequenceRecord& s = sequences_[slot];
  const uint32_t gen = s.generation;
  // Cancelling releases the contained tweens directly, so their own completion callbacks stay
  // silent as well.
  if (!complete || (s.hasTarget && !s.target)) {
    for (const SequenceEntry& e : s.entries)
      if (e.isTween && Find(e.slot, e.generation)) Release(e.slot);
    ReleaseSequence(slot);
    return;
  }
  if (!s.started) {
    s.started = true;
    // The sort is stable, so entries with equal times run in the order they were added.
    std::stable_sort(s.entries.begin(), s.entries.end(),
                     [](const SequenceEntry& a, const SequenceEntry& b) { return a.at < b.at; });
  }
  // Everything left runs to its end in timeline order; callbacks may touch the storage, so entries
  // are read by index and the record found again after each.
  for (size_t i = 0;; ++i) {
    SequenceRecord* r = FindSequence(slot, gen);
    if (!r) return;  // killed from a callback
    if (i >= r->entries.size()) break;
    SequenceEntry& e = r->entries[i];
    if (e.done) continue;
    // Marked before it runs, so a callback that completes this same sequence does not run the
    // entry again.
    e.done = true;
    if (e.isTween) {
      // The tween may have been ended through its own handle, in which case there is nothing left
      // to finish.
      if (Find(e.slot, e.generation)) Finish(e.slot, true);
    } else if (e.callback) {
      // Copied because the callback may kill the sequence, which clears the entries and would
      // destroy the function while it runs.
      std::function<void()> cb = e.callback;
      cb();
    }
  }
  // Indexed again instead of going through `s`, since callbacks may have grown sequences_ and
  // moved the records.
  std::function<void()> done = std::move(sequences_[slot].onComplete);
  ReleaseSequence(slot);
  if (done) done();
}

void TweenSystem::StepSequence(uint32_t slot, uint32_t gen, float dt) {
  SequenceRecord* s = FindSequence(slot, gen);
  if (!s) return;
  if (s->hasTarget && !s->target) {
    FinishSequence(slot, false);
    return;
  }
  // Time gathers here through the delay too, so the part of a step beyond the delay is not lost.
  s->elapsed += dt;
  if (s->elapsed < s->delay) return;
  // Sorting once is enough, because additions are refused after the start.
  if (!s->started) {
    s->started = true;
    std::stable_sort(s->entries.begin(), s->entries.end(),
                     [](const SequenceEntry& a, const SequenceEntry& b) { return a.at < b.at; });
  }
  // With a delay of 1 and 1.25 s elapsed, the timeline stands at 0.25.
  const float local = s->elapsed - s->delay;
  bool allDone = true;
  for (size_t i = 0;; ++i) {
    s = FindSequence(slot, gen);
    if (!s) return;  // killed from a callback
    if (i >= s->entries.size()) break;
    SequenceEntry& e = s->entries[i];
    // Finished entries are skipped, so a long step can pass several entries and still fire each
    // callback once.
    if (e.done) continue;
    if (local < e.at) {
      allDone = false;
      break;  // entries are in timeline order
    }
    if (e.isTween) {
      // Copied out because callbacks inside StepTween may move or clear the entries. The time
      // passed on is relative to the entry: at 3 on the timeline, an entry placed at 2 is 1 s in.
      const uint32_t ts = e.slot, tg = e.generation;
      // The entry is marked before the step: the tween's own completion may kill this sequence.
      const bool over = !Find(ts, tg) || StepTween(ts, tg, local - e.at);
      // The step may have killed this sequence, so it is found again before the entry is marked.
      s = FindSequence(slot, gen);
      if (!s) return;
      if (over)
        s->entries[i].done = true;
      else
        allDone = false;
    } else {
      e.done = true;
      std::function<void()> cb = e.callback;
      if (cb) cb();
    }
  }
  s = FindSequence(slot, gen);
  // Entries being done is not enough: a 1 s tween followed by a 0.5 s interval completes at 1.5,
  // since an interval adds length but no entry.
  if (s && allDone && local >= s->end) {
    std::function<void()> done = std::move(s->onComplete);
    // Released before the callback runs, so new sequences made there may reuse the slot.
    ReleaseSequence(slot);
    if (done) done();
  }
}

// ---------------------------------------------------------------- stepping and control

void TweenSystem::Animate(float dt) {
  if (!(dt > 0)) return;  // time scale 0: everything holds
  // Fixed before the loop, so tweens appended by callbacks wait for the next frame.
  const size_t n = order_.size();
  for (size_t i = 0; i < n; ++i) {
    // Copied, not referenced, because a callback may make a tween and reallocate order_.
    const Slot s = order_[i];
    const TweenRecord* r = Find(s.index, s.generation);
    if (!r || r->inSequence) continue;
    StepTween(s.index, s.generation, r->elapsed + dt);
  }
  const size_t m = sequenceOrder_.size();
  for (size_t i = 0; i < m; ++i) StepSequence(sequenceOrder_[i].index, sequenceOrder_[i].generation, dt);
  // Keep only what is still running (and stays standalone), in creation order.
  order_.erase(std::remove_if(order_.begin(), order_.end(),
                              [&](const Slot& s) {
                                // A tween that joined a sequence leaves this list; from then on
                                // only its sequence steps it.
                                const TweenRecord* r = Find(s.index, s.generation);
                                return !r || r->inSequence;
                              }),
               order_.end());
  sequenceOrder_.erase(std::remove_if(sequenceOrder_.begin(), sequenceOrder_.end(),
                                      [&](const Slot& s) { return !FindSequence(s.index, s.generation); }),
                       sequenceOrder_.end());
}

// A sequence counts as one whatever it contains, and a tween inside one is passed over even when
// its own target matches.
int TweenSystem::Kill(const Object& target, bool complete) {
  int killed = 0;
  // Collected first: completion callbacks may start new tweens on the same target, which live on.
  std::vector<Slot> tw, sq;
  for (const Slot& s : order_)
    if (const TweenRecord* r = Find(s.index, s.generation))
      if (!r->inSequence && r->hasTarget && r->target.get() == &target) tw.push_back(s);
  for (const Slot& s : sequenceOrder_)
    if (const SequenceRecord* r = FindSequence(s.index, s.generation))
      if (r->hasTarget && r->target.get() == &target) sq.push_back(s);
  for (const Slot& s : tw)
    if (Find(s.index, s.generation)) {
      // Looked up again just before, because an earlier callback in this loop may have ended it
      // already.
      Finish(s.index, complete);
      ++killed;
    }
  for (const Slot& s : sq)
    if (FindSequence(s.index, s.generation)) {
      FinishSequence(s.index, complete);
      ++killed;
    }
  return killed;
}

void TweenSystem::KillAll(bool complete) {
  // Working on copies keeps the loops valid while callbacks add records, and leaves what they add
  // running.
  std::vector<Slot> tw = order_, sq = sequenceOrder_;
  for (const Slot& s : sq)
    if (FindSequence(s.index, s.generation)) FinishSequence(s.index, complete);
  for (const Slot& s : tw)
    if (const TweenRecord* r = Find(s.index, s.generation))
      if (!r->inSequence) Finish(s.index, complete);
}

// Scans every slot and counts tweens held by sequences along with standalone ones.
size_t TweenSystem::activeTweens() const {
  size_t n = 0;
  for (const TweenRecord& r : tweens_) n += r.live ? 1 : 0;
  return n;
}

size_t TweenSystem::activeSequences() const {
  size_t n = 0;
  for (const SequenceRecord& r : sequences_) n += r.live ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- handles

Tween& Tween::SetEase(Ease ease) {
  if (TweenRecord* r = system_ ? system_->Find(slot_, generation_) : nullptr) r->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  // Fixed once started: progress is the elapsed time less the delay, so a later change would make
  // the value jump.
  if (TweenRecord* r = system_ ? system_->Find(slot_, generation_) : nullptr)
    if (!r->started) r->delay = SafeDuration(seconds);
  return *this;
}
// Holds a single callback; setting another replaces it.
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenRecord* r = system_ ? system_->Find(slot_, generation_) : nullptr)
    r->onComplete = std::move(callback);
  return *this;
}
Tween& Tween::SetTarget(const Object& target) {
  if (TweenRecord* r = system_ ? system_->Find(slot_, generation_) : nullptr) {
    r->hasTarget = true;
    r->target = const_cast<Object*>(&target);
  }
  return *this;
}
void Tween::Kill(bool complete) {
  // The lookup provides the live slot that Finish needs. If the tween is in a sequence, the
  // sequence then sees its entry as over and carries on.
  if (system_ && system_->Find(slot_, generation_)) system_->Finish(slot_, complete);
}
bool Tween::IsActive() const {
  return system_ && system_->Find(slot_, generation_);
}
float Tween::duration() const {
  const TweenRecord* r = system_ ? system_->Find(slot_, generation_) : nullptr;
  return r ? r->duration : 0.0f;
}
float Tween::delay() const {
  const TweenRecord* r = system_ ? system_->Find(slot_, generation_) : nullptr;
  return r ? r->delay : 0.0f;
}

Sequence& Sequence::Append(Tween tween) {
  // The -1 is the append marker of AddToSequence.
  if (system_) system_->AddToSequence(*this, tween, -1, false);
  return *this;
}
Sequence& Sequence::Join(Tween tween) {
  if (system_) system_->AddToSequence(*this, tween, 0, true);
  return *this;
}
Sequence& Sequence::Insert(float at, Tween tween) {
  // Clamped because a negative time would be taken as an append.
  if (system_) system_->AddToSequence(*this, tween, std::max(0.0f, at), false);
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  if (SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr)
    if (!s->started) {
      // Makes the interval the last item: after 1 s of tweens and a 0.5 s interval, Join places a
      // tween at 1 and Append at 1.5.
      s->lastStart = s->end;
      s->end += SafeDuration(seconds);
    }
  return *this;
}
// Moves neither the end nor the last start, so a following Join still lines up with the tween or
// interval before the callback.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr)
    return InsertCallback(s->end, std::move(callback));
  return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
  if (SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr)
    if (!s->started) {
      SequenceEntry e;
      e.at = std::max(0.0f, at);
      e.callback = std::move(callback);
      // A callback takes no time, but one placed beyond the end lengthens the timeline so that it
      // is reached.
      s->end = std::max(s->end, e.at);
      s->entries.push_back(std::move(e));
    }
  return *this;
}
Sequence& Sequence::SetDelay(float seconds) {
  if (SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr)
    if (!s->started) s->delay = SafeDuration(seconds);
  return *this;
}
Sequence& Sequence::OnComplete(std::function<void()> callback) {
  if (SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr)
    s->onComplete = std::move(callback);
  return *this;
}
Sequence& Sequence::SetTarget(const Object& target) {
  if (SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr) {
    s->hasTarget = true;
    s->target = const_cast<Object*>(&target);
  }
  return *this;
}
void Sequence::Kill(bool complete) {
  // With completion, the remaining tweens and callbacks run to their end in timeline order first.
  if (system_ && system_->FindSequence(slot_, generation_)) system_->FinishSequence(slot_, complete);
}
bool Sequence::IsActive() const {
  return system_ && system_->FindSequence(slot_, generation_);
}
float Sequence::duration() const {
  const SequenceRecord* s = system_ ? system_->FindSequence(slot_, generation_) : nullptr;
  // Includes the delay: 0.5 s of delay and a 2 s timeline give 2.5. An ended sequence gives 0.
  return s ? s->delay + s->end : 0.0f;
}

}  // namespace engine
