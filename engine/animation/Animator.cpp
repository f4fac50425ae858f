#include "engine/animation/Animator.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/LoopCount.h"
#include "engine/animation/PoseSampleCache.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// A frame this long compared to a looping clip is a stall; raising hundreds of passes' events would
// only flood the receivers.
constexpr int kMaxLoopsPerFrame = 16;
// Entry chains deeper than this mean malformed data that slipped past the loader.
constexpr int kMaxEntryDepth = 16;
}  // namespace

Animator::Animator(const Animator& o)
    : Component(o), controller_(o.controller_), speed_(o.speed_), culling_(o.culling_), avatar_(o.avatar_) {
  ResetParameters();
}

int Animator::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// ---------------------------------------------------------------- set-up

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  if (bound_) RestoreDefaultPose();
  controller_ = std::move(controller);
  ++epoch_;
  bones_.clear();
  pointersValid_ = false;
  boneUnregistrations_ = kBonesUnchecked;
  defaults_.clear();
  hasDefault_.clear();
  bound_ = false;
  state_ = -1;
  ResetParameters();
  if (controller_ && awake_) {
    BindBones();
    EnterDefault();
  }
}

void Animator::SetAvatar(std::shared_ptr<const Avatar> avatar) {
  if (avatar == avatar_) return;
  avatar_ = std::move(avatar);
  if (!bound_) return;
  RestoreDefaultPose();
  BindBones();
}

void Animator::ResetParameters() {
  heldFor_ = -1;
  spill_.clear();
  values_ = inlineValues_;
  if (!controller_) return;
  const auto& params = controller_->parameters;
  if (params.size() > kInlineValues) {
    spill_.resize(params.size());
    values_ = spill_.data();
  }
  for (size_t i = 0; i < params.size(); ++i) {
    values_[i].f = params[i].defaultValue;
    values_[i].i = static_cast<int>(params[i].defaultValue);
  }
}

void Animator::BindBones() {
  const AnimatorController& c = *controller_;
  Transform& self = transform();
  bones_.assign(c.bones.size(), Ref<Transform>());
  pointersValid_ = false;
  boneUnregistrations_ = kBonesUnchecked;
  rig_ = &self;
  defaults_.resize(c.bones.size());
  hasDefault_.resize(c.bones.size(), 0);
  for (size_t i = 0; i < c.bones.size(); ++i) {
    const std::string& name = c.bones[i];
    Transform* t = nullptr;
    if (const std::string* path = avatar_ ? avatar_->PathOf(name) : nullptr)
      t = path->empty() ? &self : self.Find(*path);
    else if (name.empty())
      t = &self;
    else if (name.find('/') != std::string::npos)
      t = self.Find(name);
    else
      t = self.FindDeep(name);
    if (!t) {
      world().log().Warning("Animator on '" + gameObject().name() + "': no bone '" + name +
                            "' for controller '" + c.name + "'");
      continue;
    }
    bones_[i] = t;
    // The first pose seen is the default pose; later binds keep it so Rebind always returns there.
    if (!hasDefault_[i]) {
      defaults_[i] = {t->localPosition(), t->localRotation(), t->localScale()};
      hasDefault_[i] = 1;
    }
  }
  bound_ = true;
}

void Animator::RestoreBone(size_t i) {
  Transform* t = bones_[i].get();
  if (!t || !hasDefault_[i]) return;
  const Pose& p = defaults_[i];
  t->SetLocalPositionAndRotation(p.position, p.rotation);
  t->SetLocalScale(p.scale);
}

void Animator::RestoreDefaultPose() {
  for (size_t i = 0; i < bones_.size(); ++i) RestoreBone(i);
}

void Animator::Awake() {
  awake_ = true;
  if (controller_ && !bound_) {
    BindBones();
    EnterDefault();
  }
}

void Animator::OnEnable() {
  world().GetSystem<AnimationSystem>().Add(this);
}

void Animator::OnDisable() {
  if (AnimationSystem* s = world().FindSystem<AnimationSystem>()) s->Remove(this);
}

Transform* Animator::BoneTransform(std::string_view bone) const {
  if (!controller_) return nullptr;
  for (size_t i = 0; i < controller_->bones.size() && i < bones_.size(); ++i)
    if (controller_->bones[i] == bone) return bones_[i].get();
  return nullptr;
}

// ---------------------------------------------------------------- parameters

const Animator::Value* Animator::Find(int id, ParameterType type) const {
  if (!controller_) return nullptr;
  const int i = controller_->ParameterIndex(id);
  if (i < 0 || controller_->parameters[i].type != type) return nullptr;
  return &values_[i];
}

// Game code sets the same values frame after frame; only a change makes the transitions be
// looked at afresh.
void Animator::SetInt(int id, ParameterType type, int value) {
  if (auto* v = const_cast<Value*>(Find(id, type)); v && v->i != value) {
    v->i = value;
    heldFor_ = -1;
  }
}
void Animator::SetBool(int id, bool value) {
  SetInt(id, ParameterType::Bool, value ? 1 : 0);
}
void Animator::SetInteger(int id, int value) {
  SetInt(id, ParameterType::Int, value);
}
void Animator::SetFloat(int id, float value) {
  // Compared bit for bit: a NaN set again, or -0 after +0, is still a change to look at.
  if (auto* v = const_cast<Value*>(Find(id, ParameterType::Float));
      v && std::memcmp(&v->f, &value, sizeof value) != 0) {
    v->f = value;
    heldFor_ = -1;
  }
}
void Animator::SetTrigger(int id) {
  SetInt(id, ParameterType::Trigger, 1);
}
void Animator::ResetTrigger(int id) {
  SetInt(id, ParameterType::Trigger, 0);
}
bool Animator::GetBool(int id) const {
  if (const Value* v = Find(id, ParameterType::Bool)) return v->i != 0;
  if (const Value* v = Find(id, ParameterType::Trigger)) return v->i != 0;
  return false;
}
int Animator::GetInteger(int id) const {
  const Value* v = Find(id, ParameterType::Int);
  return v ? v->i : 0;
}
float Animator::GetFloat(int id) const {
  const Value* v = Find(id, ParameterType::Float);
  return v ? v->f : 0.0f;
}
bool Animator::HasParameter(int id) const {
  return controller_ && controller_->ParameterIndex(id) >= 0;
}

// ---------------------------------------------------------------- playback

void Animator::Rebind() {
  ++epoch_;
  if (!controller_) return;
  if (bound_) RestoreDefaultPose();
  ResetParameters();
  state_ = -1;
  if (!awake_) return;  // binds when first shown
  BindBones();
  EnterDefault();
}

void Animator::Play(int stateHash) {
  if (!isInitialized()) return;
  const int s = controller_->StateIndex(stateHash);
  if (s < 0) return;
  ++epoch_;
  EnterState(s);
}

int Animator::currentStateHash() const {
  return isInitialized() && state_ >= 0 ? controller_->states[state_].hash : 0;
}

float Animator::normalizedTime() const {
  if (!isInitialized() || state_ < 0) return 0;
  const AnimatorState& s = controller_->states[state_];
  const float len = s.clip ? s.clip->length : 1.0f;
  return static_cast<float>(time_ / len);
}

void Animator::EnterDefault() {
  state_ = -1;
  Enter(controller_->defaultTarget, 0);
}

void Animator::Enter(const TransitionTarget& target, int depth) {
  const AnimatorController& c = *controller_;
  if (target.kind == TransitionTarget::Kind::State) {
    EnterState(target.index);
    return;
  }
  if (depth > kMaxEntryDepth) return;
  const AnimatorStateMachine& m = c.machines[target.index];
  const uint32_t epoch = epoch_;
  for (const auto& b : m.behaviours) {
    b->OnStateMachineEnter(*this);
    if (epoch != epoch_ || controller_.get() != &c) return;  // the behaviour replaced the state itself
  }
  for (const AnimatorTransition& e : m.entries)
    if (ConditionsHold(e.conditions)) {
      Take(e, depth + 1);
      return;
    }
  Enter(m.defaultTarget, depth + 1);
}

void Animator::EnterState(int s) {
  heldFor_ = -1;
  const bool changed = s != state_;
  state_ = s;
  time_ = 0;
  if (!changed) return;
  // Bones the new clip leaves alone go back to their default pose rather than keep the last one's.
  const AnimatorState& st = controller_->states[s];
  for (size_t i = 0; i < bones_.size(); ++i)
    if (!st.animatesBone[i]) RestoreBone(i);
}

bool Animator::ConditionsHold(const std::vector<TransitionCondition>& conditions) const {
  for (const TransitionCondition& k : conditions) {
    const Value& v = values_[k.parameter];
    const float x = k.type == ParameterType::Float ? v.f : static_cast<float>(v.i);
    bool ok = false;
    switch (k.mode) {
      case ConditionMode::If:
        ok = v.i != 0;
        break;
      case ConditionMode::IfNot:
        ok = v.i == 0;
        break;
      case ConditionMode::Greater:
        ok = x > k.threshold;
        break;
      case ConditionMode::Less:
        ok = x < k.threshold;
        break;
      case ConditionMode::Equals:
        ok = v.i == static_cast<int>(k.threshold);
        break;
      case ConditionMode::NotEqual:
        ok = v.i != static_cast<int>(k.threshold);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Most frames of a clip with events pass none: a clip played once and over, or the stretch before
// the first event or after the last. Only those frames are told apart here; the rest is RaiseEvents'.
inline bool Animator::MayRaise(const AnimationClip& clip, double t0, double t1) {
  if (clip.loop) return true;
  // Written as the cases that raise nothing, so that a NaN still goes the long way.
  return !(t0 >= clip.length || t0 > clip.events.back().time || t1 < clip.events.front().time);
}

inline bool Animator::ExitTimeHolds(const AnimatorTransition& t, double t0, double t1) const {
  if (!t.hasExitTime) return true;
  const AnimatorState& s = controller_->states[state_];
  const double len = s.clip ? s.clip->length : 1.0;
  const double n0 = t0 / len, n1 = t1 / len, e = t.exitTime;
  if (n1 < e) return false;
  if (e >= 1 || !s.clip || !s.clip->loop) return true;
  // A looping state below 1 offers the exit once per loop: from that loop's exit point to its end,
  // or at a wrap that jumped over the exit point.
  return n1 - std::floor(n1) >= e || std::floor(n1 - e) > std::floor(n0 - e);
}

bool Animator::TargetsCurrent(const TransitionTarget& target) const {
  if (target.kind == TransitionTarget::Kind::State) return target.index == state_;
  for (int m = controller_->states[state_].machine; m >= 0; m = controller_->machines[m].parent)
    if (m == target.index) return true;
  return false;
}

void Animator::Take(const AnimatorTransition& t, int depth) {
  // The trigger is spent by the transition it fired, so one SetTrigger drives one transition.
  for (const TransitionCondition& k : t.conditions)
    if (k.type == ParameterType::Trigger) values_[k.parameter].i = 0;
  heldFor_ = -1;
  Enter(t.to, depth);
}

void Animator::Advance(float dt, PoseSampleCache& samples, const HandleTable& handles, uint64_t& clock) {
  if (!isInitialized() || state_ < 0 || !(dt > 0)) return;
  const AnimatorController& c = *controller_;
  const AnimatorState& s = c.states[state_];
  const double t0 = time_;
  const double t1 = t0 + static_cast<double>(dt) * s.speed * speed_;
  time_ = t1;
  if (s.clip && !s.clip->events.empty()) {
    const uint32_t epoch = epoch_;
    // A receiver switched us off, rebound us or changed the state: that wins over this frame. Only
    // asked after an event: a listed animator is live, and the answer lies on a line of the object
    // that is not fetched ahead.
    if (MayRaise(*s.clip, t0, t1) && RaiseEvents(*s.clip, t0, t1, epoch) &&
        (epoch != epoch_ || !isActiveAndEnabled()))
      return;
  }
  if (heldFor_ == state_) {
    // Neither the parameters nor the state changed since every condition was last tested: only the
    // transitions whose conditions held then can fire, and only their exit times need a look.
    const size_t any = c.anyStateTransitions.size();
    for (uint64_t m = held_; m; m &= m - 1) {
      const size_t k = static_cast<size_t>(std::countr_zero(m));
      const AnimatorTransition& t =
          c.transitions[k < any ? c.anyStateTransitions[k] : s.transitions[k - any]];
      if (ExitTimeHolds(t, t0, t1)) {
        Take(t, 0);
        break;
      }
    }
  } else {
    TestTransitions(t0, t1);
  }
  WritePose(samples, handles, clock);
}

void Animator::TestTransitions(double t0, double t1) {
  const AnimatorController& c = *controller_;
  const AnimatorState& s = c.states[state_];
  // The first transition, any-state ones first, whose conditions and exit time hold is taken. Which
  // conditions held is kept, for the frames that follow while nothing changes.
  uint64_t held = 0;
  size_t k = 0;
  // True when `t` is taken; otherwise notes whether its conditions held.
  auto tryTake = [&](const AnimatorTransition& t, bool allowed) {
    if (allowed && ConditionsHold(t.conditions)) {
      if (ExitTimeHolds(t, t0, t1)) {
        Take(t, 0);
        return true;
      }
      if (k < 64) held |= uint64_t{1} << k;
    }
    ++k;
    return false;
  };
  for (int i : c.anyStateTransitions) {
    const AnimatorTransition& t = c.transitions[i];
    if (tryTake(t, t.canTransitionToSelf || !TargetsCurrent(t.to))) return;
  }
  for (int i : s.transitions)
    if (tryTake(c.transitions[i], true)) return;
  if (k <= 64) {
    held_ = held;
    heldFor_ = state_;
  }
}

bool Animator::RaiseEvents(const AnimationClip& clip, double t0, double t1, uint32_t epoch) {
  const double len = clip.length;
  bool raised = false;
  // Each pass over the clip covers [a, b); it includes b when the pass runs to the clip's end, so an
  // event at the very end fires once, and one at 0 fires at the start of every pass.
  auto pass = [&](double a, double b, bool toEnd) {
    for (const ClipEvent& e : clip.events) {
      if (e.time < a) continue;
      if (e.time > b || (e.time == b && !toEnd)) break;
      raised = true;
      if (!Raise(clip, e, epoch)) return false;
    }
    return true;
  };
  if (!clip.loop) {
    if (t0 >= len) return false;
    pass(t0, std::min(t1, len), t1 >= len);
    return raised;
  }
  double k0 = std::floor(t0 / len);
  const double k1 = std::floor(t1 / len);
  if (k1 - k0 > kMaxLoopsPerFrame) k0 = k1 - kMaxLoopsPerFrame;
  for (double k = k0; k <= k1; ++k) {
    const double base = k * len;
    const double a = std::max(t0, base) - base;
    const double b = std::min(t1, base + len) - base;
    const bool toEnd = t1 >= base + len;
    if (!pass(a, b, toEnd)) break;
  }
  return raised;
}

bool Animator::Raise(const AnimationClip& clip, const ClipEvent& e, uint32_t epoch) {
  AnimationEvent ev{e.name, e.nameHash, e.intParameter, e.floatParameter, &clip, this};
  if (!ReceiversCurrent()) FindReceivers();
  for (size_t k = 0; k < receiverCount_; ++k) {
    const Receiver r = receivers_[k];
    r.receiver->OnAnimationEvent(ev);
    if (epoch != epoch_ || !isActiveAndEnabled()) return false;
    if (!ReceiversCurrent()) {
      // The receiver added components: the walk goes on over the list as it now stands, as far as
      // it reaches by the time each call returns.
      GameObject& go = gameObject();
      for (size_t i = r.index + 1; i < go.components().size(); ++i)
        if (auto* more = dynamic_cast<AnimationEventReceiver*>(go.components()[i].get())) {
          more->OnAnimationEvent(ev);
          if (epoch != epoch_ || !isActiveAndEnabled()) return false;
        }
      return true;
    }
  }
  return true;
}

bool Animator::ReceiversCurrent() const {
  const auto& list = gameObject().components();
  return list.size() == receiversOf_ && receiversOf_ != 0 && list.back()->creationOrder() == receiversLast_;
}

void Animator::FindReceivers() {
  const auto& list = gameObject().components();
  spillReceivers_.clear();
  receivers_ = inlineReceivers_;
  receiverCount_ = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (auto* r = dynamic_cast<AnimationEventReceiver*>(list[i].get())) {
      if (receiverCount_ < kInlineReceivers) {
        inlineReceivers_[receiverCount_] = {i, r};
      } else {
        if (spillReceivers_.empty())
          spillReceivers_.assign(inlineReceivers_, inlineReceivers_ + kInlineReceivers);
        spillReceivers_.push_back({i, r});
        receivers_ = spillReceivers_.data();
      }
      ++receiverCount_;
    }
  receiversOf_ = list.size();
  receiversLast_ = list.empty() ? 0 : list.back()->creationOrder();
}

// Twice a frame per animator: the check stays inline, the rarer ones do not.
inline Transform* const* Animator::Bones(const HandleTable& handles) {
  if (handles.unregistrations() == boneUnregistrations_) [[likely]]
    return bonePointers_;
  return CheckBones(handles);
}

Transform* const* Animator::CheckBones(const HandleTable& handles) {
  Transform* const* bones =
      pointersValid_ && rig_->departuresBelow() == rigDepartures_ ? bonePointers_ : ResolveBones();
  boneUnregistrations_ = handles.unregistrations();
  return bones;
}

Transform* const* Animator::ResolveBones() {
  boneCount_ = static_cast<uint32_t>(bones_.size());
  if (boneCount_ > kInlineBones) {
    spillBones_.resize(boneCount_);
    bonePointers_ = spillBones_.data();
  } else {
    bonePointers_ = inlineBones_;
  }
  // A bone moved out of the rig stays bound, but its going away would not be seen from here: while
  // one is outside, every frame resolves the handles afresh.
  bool inside = true, complete = true;
  for (size_t i = 0; i < bones_.size(); ++i) {
    Transform* t = bones_[i].get();
    bonePointers_[i] = t;
    if (!t)
      complete = false;
    else if (!t->IsChildOf(*rig_))
      inside = false;
  }
  rigDepartures_ = rig_->departuresBelow();
  pointersValid_ = inside;
  bonesComplete_ = complete;
  return bonePointers_;
}

void Animator::PrefetchSelf() const {
  constexpr size_t kLine = 64;
  const char* from = reinterpret_cast<const char*>(&controller_);
  const char* to = reinterpret_cast<const char*>(&bound_);
  for (const char* p = from; p < to; p += kLine) __builtin_prefetch(p);
  __builtin_prefetch(to);
}

void Animator::PrefetchBones(const HandleTable& handles) {
  if (!bound_) return;
  Transform* const* bones = Bones(handles);
  // Unrolled: in a battle small enough for the caches the loop is all this costs.
#pragma GCC unroll 4
  for (size_t i = 0; i < boneCount_; ++i)
    if (const Transform* t = bones[i]) t->PrefetchLocalWriteLine();
}

void Animator::PrefetchArrays(const HandleTable& handles) const {
  constexpr size_t kLine = 64;
  if (bonePointers_ != inlineBones_) {  // those in the object came with PrefetchSelf
    const char* b = reinterpret_cast<const char*>(bonePointers_);
    for (size_t off = 0; off < boneCount_ * sizeof(bonePointers_[0]); off += kLine)
      __builtin_prefetch(b + off);
  }
  // Bones() reads the rig's departure count on a frame after something in the world was destroyed,
  // from the tail of the transform that no other step of the frame loads. The tail's last 64 bytes span at
  // most two lines. Only a hint: should the count move elsewhere, a miss costs time, never a wrong pointer.
  if (rig_ && handles.unregistrations() != boneUnregistrations_) {
    const char* end = reinterpret_cast<const char*>(rig_) + sizeof(Transform);
    __builtin_prefetch(end - kLine);
    __builtin_prefetch(end - 1);
  }
}

void Animator::AdvanceAll(const std::vector<Animator*>& list, float dt, PoseSampleCache& samples,
                          const HandleTable& handles, uint64_t& clock) {
  // Here rather than in the system, so that the fetches ahead are inlined into the walk.
  const size_t n = list.size();
  // The bones of a battle of a few hundred rigs are still near from the frame before (the rest of
  // the frame reads the weapons' bones too), and fetching them ahead costs a tenth of the stage's
  // instructions for nothing: in the standard battle (157 troops) the stage took about 4 % longer
  // with it. Results never depend on it.
  const bool fetchBones = n > kFetchBonesAbove;
  // Steps ahead of the animator being advanced: its fields, then its arrays, then its bones. A big
  // army's come from memory, and each step reads what the one before fetched: on 20,000 rigs this
  // far ahead took the stage about a fifth less time than 8, 6 and 4. A small battle's come from
  // the caches, and a long lead would only leave more of the walk's first animators unfetched.
  const size_t selfAhead = fetchBones ? 24 : 8, arraysAhead = fetchBones ? 18 : 6, bonesAhead = 12;
  for (size_t i = 0; i < n; ++i) {
    if (i + selfAhead < n && list[i + selfAhead]) list[i + selfAhead]->PrefetchSelf();
    if (i + arraysAhead < n && list[i + arraysAhead]) list[i + arraysAhead]->PrefetchArrays(handles);
    if (fetchBones && i + bonesAhead < n && list[i + bonesAhead])
      list[i + bonesAhead]->PrefetchBones(handles);
    if (Animator* a = list[i]) a->Advance(dt, samples, handles, clock);
  }
}

// Inlined into Advance, its only caller: a second call per animator saved its registers again and
// loaded the controller, state and clip a second time.
[[gnu::always_inline]] inline void Animator::WritePose(PoseSampleCache& cache, const HandleTable& handles,
                                                       uint64_t& worldClock) {
  const AnimatorState& s = controller_->states[state_];
  if (!s.clip || s.curves.empty()) return;  // a clip of events alone moves no bone
  const AnimationClip& clip = *s.clip;
  float t;
  if (clip.loop) {
    t = static_cast<float>(time_ - LoopCount(time_, clip.length, loops_) * clip.length);
  } else {
    t = static_cast<float>(std::min<double>(time_, clip.length));
  }
  const PoseSampleCache::Sample* samples = cache.Get(controller_, s, t);
  Transform* const* bones = Bones(handles);
  const CurveBinding* curves = s.curves.data();
  const size_t n = s.curves.size();
  const bool complete = bonesComplete_;
  // Every bone is in this world, so the pose is one run of writes against its clock, taken from the
  // world itself: reached through a bone, every write of a big army's pose waited for that bone's
  // line to come in, where writes alone need not wait.
  size_t i = 0;
  if (!complete) {
    while (i < n && !bones[curves[i].bone]) ++i;
    if (i == n) return;
  }
  assert(bones[curves[i].bone]->StartLocalWrites() == worldClock);
  uint64_t clock = worldClock;
  // Curve by curve in order, as the stamps tell; the curves before i have no bone. A run over
  // consecutive bones of a rig with all its bones needs neither each curve's bone index nor a test.
  auto write = [&](const CurveRun& r, size_t from, auto set) {
    if (complete && r.consecutive) {
      Transform* const* b = bones + r.firstBone;
      const PoseSampleCache::Sample* in = samples + from;
      const size_t count = r.end - from;
#pragma GCC unroll 4
      for (size_t k = 0; k < count; ++k) set(*b[k], in[k]);
      return;
    }
#pragma GCC unroll 4
    for (size_t k = from; k < r.end; ++k)
      if (Transform* bone = bones[curves[k].bone]) set(*bone, samples[k]);
  };
  size_t from = 0;
  for (const CurveRun& r : s.runs) {
    switch (r.property) {
      case CurveProperty::Rotation:
        write(r, from, [&](Transform& bone, const PoseSampleCache::Sample& in) {
          bone.SetLocalRotationNormalized(in.rotation(), clock);
        });
        break;
      case CurveProperty::Position:
        write(r, from, [&](Transform& bone, const PoseSampleCache::Sample& in) {
          bone.SetLocalPosition(in.value(), clock);
        });
        break;
      case CurveProperty::Scale:
        write(r, from, [&](Transform& bone, const PoseSampleCache::Sample& in) {
          bone.SetLocalScale(in.value(), clock);
        });
        break;
    }
    from = r.end;
  }
  worldClock = clock;
}

}  // namespace engine
