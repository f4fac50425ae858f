#pragma once
#include <bit>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

enum class Space { World, Self };

// Position, rotation and scale in a hierarchy. Composition is translate-rotate-scale per level (no
// shear). World values are cached and pulled up to date when read: a write only stamps the node with
// the world's transform clock, so moving a rig of forty parts costs one stamp, not a walk of the parts
// below. A cache is good while the newest stamp on the way to the root is the one it was computed
// from; when nothing at all has been written since a node was last checked, not even that walk runs.
//
// Not a Component: it hears no notices, runs no routines and is never cloned on its own, so it does
// not carry the bookkeeping for those; every game object has one, and the saving is a cache line per
// object.
class Transform final : public Object {
 public:
  Transform() = default;
  Transform(const Transform&) = delete;

  GameObject& gameObject() const { return *gameObject_; }

  // --- local placement ---
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  // Inline: every bone of every rig is written through these every frame.
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkDirty();
  }
  void SetLocalRotation(const Quat& q) {
    localRotation_ = Normalized(q);
    MarkDirty();
  }
  // For a rotation that is already the result of glm::normalize (a pose cache keeps its samples so):
  // stores exactly what SetLocalRotation would, without normalising a second time, which need not
  // give the same bits.
  void SetLocalRotationNormalized(const Quat& q) {
    localRotation_ = q;
    MarkDirty();
  }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
  }
  // A run of local writes within one world, for a whole pose at once: the clock is read once and
  // carried in `clock`, each write taking its next value just as the setters above would, so every
  // stamp comes out the same. The setters above each wait on the one before through the clock in
  // memory. Between StartLocalWrites and FinishLocalWrites nothing else may read or write the clock.
  uint64_t StartLocalWrites() const { return *clock_; }
  void FinishLocalWrites(uint64_t clock) const { *clock_ = clock; }
  void SetLocalPosition(const Vec3& p, uint64_t& clock) {
    localPosition_ = p;
    stamp_ = ++clock;
  }
  void SetLocalRotationNormalized(const Quat& q, uint64_t& clock) {
    localRotation_ = q;
    stamp_ = ++clock;
  }
  void SetLocalScale(const Vec3& s, uint64_t& clock) {
    localScale_ = s;
    stamp_ = ++clock;
  }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
    MarkDirty();
  }
  // The same with a rotation already normalised by glm::normalize (normalising twice need not give
  // the same bits), with one stamp for both, as the setter above; on a root this is exactly what
  // SetPositionAndRotation stores.
  void SetLocalPositionAndRotationNormalized(const Vec3& p, const Quat& q) {
    localPosition_ = p;
    localRotation_ = q;
    MarkDirty();
  }
  void SetLocalPositionAndRotationNormalized(const Vec3& p, const Quat& q, uint64_t& clock) {
    localPosition_ = p;
    localRotation_ = q;
    stamp_ = ++clock;
  }

  // --- world placement ---
  const Vec3& position() const {
    if (!Current()) Refresh();
    return position_;
  }
  const Quat& rotation() const {
    if (!Current()) Refresh();
    return rotation_;
  }
  // Product of the scales up the hierarchy (exact without rotated non-uniform scale).
  const Vec3& lossyScale() const {
    if (!Current()) Refresh();
    return scale_;
  }
  // The same two with the commonest walk of Refresh inline: a troop read in its physics step, under
  // a container under a root with nothing moved above it since, costs no call then. For the few hot
  // readers that are worth the code; only a placement to work out anew takes the call.
  const Vec3& positionInline() const {
    RefreshInline();
    return position_;
  }
  const Quat& rotationInline() const {
    RefreshInline();
    return rotation_;
  }
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  // The same three without asking whether they are up to date: only right after version() or a
  // read of one of them, with nothing written in between (a reader of all three asks once).
  const Vec3& positionAsRead() const {
    assert(Current());
    return position_;
  }
  const Quat& rotationAsRead() const {
    assert(Current());
    return rotation_;
  }
  const Vec3& lossyScaleAsRead() const {
    assert(Current());
    return scale_;
  }
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  // Whether SetRotation stores a rotation of finite parts, none of them -0, as its own local rotation
  // (normalised as SetLocalRotation normalises): on a root, or under a parent whose world rotation is
  // known good and exactly the identity. A writer that knows its rotation's form can then normalise
  // it for less and store it with SetLocalRotationNormalized.
  bool RotationGoesLocal() const {
    if (!parent_) return true;
    const Quat& r = parent_->rotation_;
    return parent_->Current() && r.w == 1.0f &&
           (std::bit_cast<uint32_t>(r.x) | std::bit_cast<uint32_t>(r.y) | std::bit_cast<uint32_t>(r.z)) == 0;
  }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  // Turns so that forward points along `dir` (a zero direction changes nothing).
  void SetForward(const Vec3& dir);

  void Translate(const Vec3& delta, Space space = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = kUp);
  void LookAt(const Transform& target, const Vec3& worldUp = kUp) { LookAt(target.position(), worldUp); }

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
  // Applies scale too.
  Vec3 TransformVector(const Vec3& local) const { return rotation() * (lossyScale() * local); }

  // --- hierarchy ---
  Transform* parent() const { return parent_; }
  // Re-parents. With worldPositionStays the world placement is kept, otherwise the local values are.
  // Parenting under oneself or a descendant is refused (logged).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  // Direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view nameOrPath) const;
  // Depth-first search of the whole subtree (not including this one).
  Transform* FindDeep(std::string_view name) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

  // Starts loading what a local write touches, for walks over many rigs that would otherwise wait
  // on each bone in turn.
  void PrefetchLocalWrite() const {
    __builtin_prefetch(&localPosition_, 1);
    __builtin_prefetch(&stamp_, 1);
  }
  // The same with one fetch, for a walk over so many transforms that the fetches themselves are
  // what it waits on: in a game object's slot a local write's fields lie in one line (see below).
  // Elsewhere the stamp's line may come unfetched; only ever a matter of time.
  void PrefetchLocalWriteLine() const { __builtin_prefetch(&localPosition_, 1); }
  // The same for a world-space write under a parent, which reads the cached world placement too:
  // from the first field of a local write to the last of the cached placement, and no further.
  void PrefetchWorldWrite() const {
    __builtin_prefetch(&localPosition_, 1);
    __builtin_prefetch(&parent_);
    __builtin_prefetch(&scale_.z);
  }

  // Changes with every write of a local value and every re-parenting, to the world's next tick:
  // above every stamp any of the world's transforms had before. A reader that kept the local values
  // along with this can tell they still hold without comparing them, and one that kept a whole
  // chain of them needs only the newest stamp to tell which levels were written since.
  uint64_t localStamp() const { return stamp_; }

  // Bumped whenever a transform leaves this one's subtree (re-parented out of it, or destroyed), so
  // a holder of raw pointers into the subtree can tell they may have gone stale.
  uint32_t departuresBelow() const { return departuresBelow_; }
  // Where that count lies, a line past the placement, for readers that ask for their lines ahead.
  const void* departuresAddress() const { return &departuresBelow_; }

  // Changes whenever the world placement may have changed (this node or an ancestor moved, or the
  // node changed parent). Reading it brings the cached world placement up to date.
  uint32_t version() const { return static_cast<uint32_t>(Refresh()); }

 private:
  friend class World;
  friend class GameObject;
  // glm::normalize, bit for bit, without its root and division when the length is exactly one (as
  // it is for most turns built from a sine and cosine): glm would multiply by exactly one then.
  static Quat Normalized(const Quat& q) { return glm::dot(q, q) == 1.0f ? q : glm::normalize(q); }
  // A local value or the parent changed.
  void MarkDirty() { stamp_ = ++*clock_; }
  // The cached world placement is known good without looking above (a root that has not moved
  // since, or nothing written anywhere since the last check).
  bool Current() const { return parent_ ? checked_ == *clock_ : from_ == stamp_; }
  // Brings the world placement up to date; returns the newest stamp on the way to the root.
  uint64_t Refresh() const;
  // Refresh's own checks for a node two levels under a root whose parent was checked at this clock,
  // or is unmoved under an unmoved root, with nothing written since the cache was worked out; any
  // other case goes to Refresh.
  [[gnu::always_inline]] void RefreshInline() const {
    if (!parent_) {
      if (from_ != stamp_) Refresh();
      return;
    }
    const uint64_t now = *clock_;
    if (checked_ == now) return;
    const Transform& p = *parent_;
    const Transform* g = p.parent_;
    if (!g) {
      Refresh();
      return;
    }
    if (p.checked_ != now) {
      if (g->parent_ || g->from_ != g->stamp_ || (g->stamp_ > p.stamp_ ? g->stamp_ : p.stamp_) != p.from_) {
        Refresh();
        return;
      }
      p.checked_ = now;
    }
    if ((p.from_ > stamp_ ? p.from_ : stamp_) != from_) {
      Refresh();
      return;
    }
    checked_ = now;
  }
  uint64_t RefreshRoot() const;
  // InverseTransformPoint, stored straight into `out`.
  void LocalFromWorld(const Vec3& world, Vec3& out) const;

  GameObject* gameObject_ = nullptr;
  // What a local write touches, together and first: in a game object's line-aligned slot these end
  // exactly on a line boundary, so a bone write is one line. Then what a read adds (the next line);
  // the child list, which neither needs, last. Measured against putting the parent in the write's
  // line and the read's fields all in the next: no better, and the frame walks lost.
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  uint64_t* clock_ = nullptr;  // the world's transform clock, set with the owner
  uint64_t stamp_ = 0;         // clock at the last local change or re-parenting
  Transform* parent_ = nullptr;
  mutable uint64_t from_ = 0;     // newest stamp up the chain that the cached values were computed from
  mutable uint64_t checked_ = 0;  // clock when from_ was last confirmed (0: never)
  mutable Vec3 position_{0, 0, 0};
  mutable Quat rotation_{1, 0, 0, 0};
  mutable Vec3 scale_{1, 1, 1};
  uint32_t departuresBelow_ = 0;
  std::vector<Transform*> children_;
};

}  // namespace engine
