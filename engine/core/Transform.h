#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class Space { World, Self };

// Position, rotation and scale in a hierarchy. World values are cached and recomputed lazily after
// any change above them. Composition is translate-rotate-scale per level (no shear).
class Transform final : public Component {
 public:
  Transform() = default;
  Transform(const Transform&) = delete;

  // --- local placement ---
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

  // --- world placement ---
  const Vec3& position() const;
  const Quat& rotation() const;
  // Product of the scales up the hierarchy (exact without rotated non-uniform scale).
  const Vec3& lossyScale() const;
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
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

  // Bumped whenever the world placement may have changed (this node or an ancestor moved).
  uint32_t version() const { return version_; }

 private:
  friend class World;
  friend class GameObject;
  void MarkDirty();
  void Recompute() const;

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable Vec3 position_{0, 0, 0};
  mutable Quat rotation_{1, 0, 0, 0};
  mutable Vec3 scale_{1, 1, 1};
  mutable bool dirty_ = false;
  uint32_t version_ = 0;
};

}  // namespace engine
