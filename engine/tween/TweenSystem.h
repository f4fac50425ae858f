#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/WorldSystem.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Fadable.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {

class Transform;
class World;
struct TweenRecord;
struct SequenceRecord;

struct PathOptions {
  int samplesPerSegment = 10;
  // Turn to face the point this fraction of the path ahead; 0 keeps the rotation.
  float lookAhead = 0.01f;
};

// The world's tweens: values driven from their value at the start (after any delay) to an end value
// over a duration of game time, so time scale 0 halts them. Advanced in frame step 5, after the
// animators, in creation order; tweens made during a step first move in the next frame. The default
// ease is Linear.
class TweenSystem final : public WorldSystem {
 public:
  static constexpr int kOrder = 600;

  explicit TweenSystem(World& world);
  ~TweenSystem() override;
  int order() const override { return kOrder; }
  void Animate(float deltaTime) override;

  // Reserves room so that this many tweens and sequences run without allocating slots. More still
  // work; the storage grows.
  void SetCapacity(size_t tweens, size_t sequences);

  // --- values through a getter and a setter ---
  Tween ToFloat(std::function<float()> get, std::function<void(float)> set, float end, float duration);
  Tween ToVector(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& end,
                 float duration);
  // RGBA.
  Tween ToColor(std::function<Vec4()> get, std::function<void(const Vec4&)> set, const Vec4& end,
                float duration);

  // --- the forms the game uses (the target is the group or transform) ---
  template <class G>
  Tween Fade(G& group, float endAlpha, float duration) {
    static_assert(std::is_base_of_v<Object, G> && std::is_base_of_v<Fadable, G>,
                  "fade a component that implements Fadable");
    return FadeOf(group, group, endAlpha, duration);
  }
  // Local scale.
  Tween Scale(Transform& t, const Vec3& end, float duration);
  Tween Scale(Transform& t, float end, float duration) { return Scale(t, Vec3(end), duration); }
  // One axis of the local scale (0 x, 1 y, 2 z: the depth scale).
  Tween ScaleAxis(Transform& t, int axis, float end, float duration);
  // World position through the way points along a Catmull-Rom curve that starts where the transform
  // is when the tween starts, at constant speed (with Linear ease), facing along the path.
  Tween Path(Transform& t, std::vector<Vec3> wayPoints, float duration, const PathOptions& options = {});

  Sequence NewSequence();

  // Ends every tween and sequence whose target is `target`; with `complete` they first jump to their
  // end and call their completion. Tweens inside a sequence belong to the sequence. Returns how many.
  int Kill(const Object& target, bool complete = false);
  void KillAll(bool complete = false);
  size_t activeTweens() const;
  size_t activeSequences() const;

 private:
  friend class Tween;
  friend class Sequence;
  struct Slot {
    uint32_t index;
    uint32_t generation;
  };

  Tween FadeOf(Object& target, Fadable& fadable, float end, float duration);
  Tween Make(const Object* target, float duration, std::function<void()> begin,
             std::function<void(float)> apply);
  TweenRecord* Find(uint32_t slot, uint32_t generation);
  const TweenRecord* Find(uint32_t slot, uint32_t generation) const;
  SequenceRecord* FindSequence(uint32_t slot, uint32_t generation);
  const SequenceRecord* FindSequence(uint32_t slot, uint32_t generation) const;
  // Moves a tween to `elapsed` seconds since it was made; true once it is over.
  bool StepTween(uint32_t slot, uint32_t generation, float elapsed);
  void Finish(uint32_t slot, bool complete);
  void Release(uint32_t slot);
  void StepSequence(uint32_t slot, uint32_t generation, float dt);
  void FinishSequence(uint32_t slot, bool complete);
  void ReleaseSequence(uint32_t slot);
  bool AddToSequence(const Sequence& s, const Tween& t, float at, bool join);

  World& world_;
  std::vector<TweenRecord> tweens_;
  std::vector<uint32_t> freeTweens_;
  std::vector<Slot> order_;  // standalone tweens in creation order
  std::vector<SequenceRecord> sequences_;
  std::vector<uint32_t> freeSequences_;
  std::vector<Slot> sequenceOrder_;
};

}  // namespace engine
