#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/Avatar.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class AnimationEventReceiver;
class AnimationSystem;
class HandleTable;
class PoseSampleCache;

enum class AnimatorCullingMode : uint8_t { AlwaysAnimate, CullUpdateTransforms, CullCompletely };

// Plays an AnimatorController on the bones below its object. Advanced by the AnimationSystem in
// frame step 5: time moves, clip events passed are raised on the object's AnimationEventReceivers,
// one transition may be taken, then the pose is written to the bone transforms.
//
// Unknown parameters and parameters of another type are ignored (models differ in what they answer
// to). Switching the component off freezes the pose and raises nothing. Time scale 0 halts it.
class Animator final : public Component {
 public:
  Animator() = default;
  // A copy takes the controller, avatar and settings; it binds to its own object when awoken.
  Animator(const Animator& o);

  // Name to parameter or state id; the same on every run and platform (FNV-1a, 32 bits).
  static int StringToHash(std::string_view name);

  // --- set-up ---
  // Resets parameters to the controller's defaults and, once awoken, binds and enters the default state.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }
  // Re-resolves the bones when the avatar changes; cheap when it does not (safe to call every frame).
  void SetAvatar(std::shared_ptr<const Avatar> avatar);
  const Avatar* avatar() const { return avatar_.get(); }
  // Has a controller and is bound to its bones.
  bool isInitialized() const { return bound_ && controller_ != nullptr; }

  // --- parameters (by hash, or by name for tools and menus) ---
  void SetBool(int id, bool value);
  void SetInteger(int id, int value);
  void SetFloat(int id, float value);
  void SetTrigger(int id);
  void ResetTrigger(int id);
  bool GetBool(int id) const;  // triggers read as set / not set
  int GetInteger(int id) const;
  float GetFloat(int id) const;
  bool HasParameter(int id) const;
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

  // --- playback ---
  // Puts every bone back to the pose it had when first bound, re-resolves the bones, and returns
  // to the default state with default parameters.
  void Rebind();
  // Jumps to a state at its start (no entry behaviours run). Unknown state: nothing.
  void Play(int stateHash);
  void Play(std::string_view stateName) { Play(StringToHash(stateName)); }
  int currentStateHash() const;
  bool IsInState(std::string_view stateName) const { return currentStateHash() == StringToHash(stateName); }
  // Seconds of clip time since the current state was entered, over the clip length.
  float normalizedTime() const;
  void SetSpeed(float speed) { speed_ = speed > 0 ? speed : 0; }
  float speed() const { return speed_; }

  // --- culling ---
  // Melee weapons ride on bones, so the simulation needs the pose everywhere: the animator always
  // advances, raises events and writes bones. The mode only tells a renderer whether it may skip
  // its own work (skinning) for an animator nobody sees.
  void SetCullingMode(AnimatorCullingMode mode) { culling_ = mode; }
  AnimatorCullingMode cullingMode() const { return culling_; }
  void SetVisible(bool visible) { visible_ = visible; }  // reported by the render back end
  bool culled() const { return culling_ != AnimatorCullingMode::AlwaysAnimate && !visible_; }

  // The transform bound to a bone of the controller, or null.
  Transform* BoneTransform(std::string_view bone) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;
  struct Value {
    int i = 0;
    float f = 0;
  };
  struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };

  // Advances the animators of `list` as it stands now, in order; entries may turn null on the way,
  // and those added on the way wait for the next walk.
  // `handles` is the world's table, whose count of unregistrations tells whether a bone may have gone;
  // `clock` is the world's transform clock, which every bone stamps its writes with.
  static void AdvanceAll(const std::vector<Animator*>& list, float dt, PoseSampleCache& samples,
                         const HandleTable& handles, uint64_t& clock);
  // Walks over more animators than this fetch their bones ahead.
  static constexpr size_t kFetchBonesAbove = 1024;
  void Advance(float dt, PoseSampleCache& samples, const HandleTable& handles, uint64_t& clock);
  // Starts loading the fields Advance reads, for walks over many animators.
  void PrefetchSelf() const;
  // Starts loading the bone transforms' lines that WritePose writes, so the system can overlap one
  // animator's cache misses with another's arithmetic (20,000 rigs do not fit in any cache).
  void PrefetchBones(const HandleTable& handles);
  // The step before: the bone pointers when a big rig keeps them elsewhere, and the rig's departure
  // count, which PrefetchBones reads.
  void PrefetchArrays(const HandleTable& handles) const;
  void ResetParameters();
  void BindBones();
  void RestoreDefaultPose();
  void RestoreBone(size_t bone);
  void EnterDefault();
  void Enter(const TransitionTarget& target, int depth);
  void EnterState(int state);
  bool ConditionsHold(const std::vector<TransitionCondition>& conditions) const;
  bool ExitTimeHolds(const AnimatorTransition& t, double t0, double t1) const;
  bool TargetsCurrent(const TransitionTarget& target) const;
  void Take(const AnimatorTransition& t, int depth);
  // After a change of parameters or state: tests every transition of the state, takes the first
  // that holds, and otherwise keeps which conditions held.
  void TestTransitions(double t0, double t1);
  // False when RaiseEvents could raise nothing for [t0, t1] (true says only that it might).
  static bool MayRaise(const AnimationClip& clip, double t0, double t1);
  // True when some event was raised (a receiver may then have changed anything).
  bool RaiseEvents(const AnimationClip& clip, double t0, double t1, uint32_t epoch);
  bool Raise(const AnimationClip& clip, const ClipEvent& e, uint32_t epoch);
  // Whether receivers_ still describes the object's component list.
  bool ReceiversCurrent() const;
  void FindReceivers();
  void WritePose(PoseSampleCache& samples, const HandleTable& handles, uint64_t& clock);
  const Value* Find(int id, ParameterType type) const;
  void SetInt(int id, ParameterType type, int value);
  // The bones as plain pointers, resolved again from the handles only when something has left the
  // rig's subtree since (every bone lies in it): resolving twelve handles a frame per rig costs as
  // many cache misses in the handle table as writing the bones does. While nothing at all in the
  // world has been destroyed since they were last found good, they are good without a look at the
  // rig: a pointer only goes stale with its object's unregistration.
  Transform* const* Bones(const HandleTable& handles);
  Transform* const* CheckBones(const HandleTable& handles);
  Transform* const* ResolveBones();

  // What every frame reads comes first and together, so fetching it ahead takes two or three lines
  // rather than the whole object. Starting on a line, it takes exactly three: placed wherever the
  // allocator put the object, the same fields spanned four.
  alignas(64) std::shared_ptr<const AnimatorController> controller_;
  double time_ = 0;   // seconds of clip time in the current state
  double loops_ = 0;  // whole passes of a looping clip in time_, last frame (only ever a guess)
  // The bone pointers: in the object for a rig of the usual dozen bones, so writing a pose needs no
  // line from elsewhere to find them.
  static constexpr size_t kInlineBones = 12;
  Transform** bonePointers_ = inlineBones_;
  uint32_t boneCount_ = 0;      // of bonePointers_
  uint32_t rigDepartures_ = 0;  // rig_->departuresBelow() when bonePointers_ was filled
  Transform* inlineBones_[kInlineBones];
  const Transform* rig_ = nullptr;  // the transform whose subtree holds every bone
  // The world's unregistrations when bonePointers_ was last known good; kBonesUnchecked: never.
  static constexpr uint64_t kBonesUnchecked = ~uint64_t{0};
  uint64_t boneUnregistrations_ = kBonesUnchecked;
  int state_ = -1;
  // While heldFor_ is state_, the parameters have not changed since all of that state's transitions
  // were tested, and held_ marks those whose conditions held (any-state ones first, in order).
  int heldFor_ = -1;
  uint64_t held_ = 0;
  uint32_t epoch_ = 0;  // bumped when the state is replaced from outside, so an event walk stops
  float speed_ = 1;
  bool pointersValid_ = false;
  bool bound_ = false;
  bool bonesComplete_ = false;  // every entry of bonePointers_ is a bone (set with them)
  // The parameters' values: in the object itself for the usual handful; a controller with more keeps
  // them in spill_. Past the fields fetched ahead: transitions read them only on a frame after one
  // changed, and 20,000 rigs' worth of fetches already keep every miss buffer busy.
  static constexpr size_t kInlineValues = 8;
  Value* values_ = inlineValues_;
  Value inlineValues_[kInlineValues];
  // Set-up and rarely read.
  bool visible_ = true;
  bool awake_ = false;
  AnimatorCullingMode culling_ = AnimatorCullingMode::CullUpdateTransforms;
  int systemSlot_ = -1;
  std::shared_ptr<const Avatar> avatar_;
  std::vector<Ref<Transform>> bones_;
  std::vector<Pose> defaults_;
  std::vector<uint8_t> hasDefault_;
  std::vector<Value> spill_;
  std::vector<Transform*> spillBones_;
  // The object's event receivers, in component order, found once rather than cast for every event.
  // Components are only ever appended or taken out, and each new one is numbered after all before
  // it; so the list is as it was while its length and its last component's number are.
  struct Receiver {
    size_t index;  // in the object's components
    AnimationEventReceiver* receiver;
  };
  // In the object for the usual one or two, so finding them allocates nothing.
  static constexpr size_t kInlineReceivers = 4;
  Receiver inlineReceivers_[kInlineReceivers];
  std::vector<Receiver> spillReceivers_;
  Receiver* receivers_ = inlineReceivers_;
  size_t receiverCount_ = 0;
  size_t receiversOf_ = 0;      // component count when receivers_ was filled; 0: never
  uint64_t receiversLast_ = 0;  // the last component's creation order then
};

}  // namespace engine
