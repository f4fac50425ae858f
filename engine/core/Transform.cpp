#include "engine/core/Transform.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Lanes.h"
#include "engine/core/World.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

[[gnu::always_inline]] inline uint64_t Transform::RefreshRoot() const {
  if (from_ != stamp_) {
    position_ = localPosition_;
    rotation_ = localRotation_;
    scale_ = localScale_;
    from_ = stamp_;
  }
  return stamp_;
}

uint64_t Transform::Refresh() const {
  if (!parent_) return RefreshRoot();
  const uint64_t now = *clock_;
  if (checked_ == now) return from_;
  // The level above is answered here, without a call, when it is a root (the containers most
  // objects sit under), was already checked at this clock, or is an unmoved container under an
  // unmoved root (an army's, where every troop sits): between two reads of a troop some write
  // nearly always moved the clock, and the call that only found nothing changed above cost more
  // than the troop's own check.
  const Transform& p = *parent_;
  uint64_t above;
  if (!p.parent_) {
    above = p.RefreshRoot();
  } else if (p.checked_ == now) {
    above = p.from_;
  } else if (const Transform& g = *p.parent_;
             !g.parent_ && g.from_ == g.stamp_ && (g.stamp_ > p.stamp_ ? g.stamp_ : p.stamp_) == p.from_) {
    p.checked_ = now;
    above = p.from_;
  } else {
    above = p.Refresh();
  }
  const uint64_t newest = above > stamp_ ? above : stamp_;
  if (newest != from_) {
    // In lanes: the operations GLM's scalar operators do, each in its order, so the same bits from
    // far fewer instructions.
    using lanes::Lanes;
    const Lanes pr = Lanes::LoadQuat(p.rotation_), ps = Lanes::Load3(p.scale_);
    (Lanes::Load3(p.position_) + lanes::Rotate(pr, ps * Lanes::Load3(localPosition_))).Store3(position_);
    lanes::Compose(pr, Lanes::LoadQuat(localRotation_)).StoreQuat(rotation_);
    (ps * Lanes::Load3(localScale_)).Store3(scale_);
    from_ = newest;
  }
  checked_ = now;
  return newest;
}

namespace {
Vec3 SafeDivide(const Vec3& v, const Vec3& s) {
  // Dividing by exactly one gives back every value bit for bit, so an unscaled parent skips it.
  if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f) return v;
  auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}

[[gnu::always_inline]] inline bool IsIdentity(const Quat& q) {
  return q.w == 1.0f && std::bit_cast<uint32_t>(q.x) == 0 && std::bit_cast<uint32_t>(q.y) == 0 &&
         std::bit_cast<uint32_t>(q.z) == 0;
}

// glm::inverse without its four divisions for the exact identity, the usual rotation of the
// containers that troops and pools sit under. The conjugate's zeros are negative, as glm's are.
[[gnu::always_inline]] inline Quat Inverse(const Quat& q) {
  if (IsIdentity(q)) return Quat(1.0f, -0.0f, -0.0f, -0.0f);
  return glm::inverse(q);
}

// Whether every value is finite and none is -0. Under the identity's inverse (1, -0, -0, -0), glm's
// products work each component out as itself times one plus products of the other components with
// -0, which are zeros of either sign; so each comes out as itself, bit for bit, unless it is -0 (a
// +0 among the zeros makes it +0) or something is not finite (a zero times infinity is a NaN).
template <size_t N>
[[gnu::always_inline]] inline bool KeptByIdentity(const float* v) {
#if defined(__SSE2__)
  // All lanes at once; a three-value check fills the fourth lane with +0, which passes.
  const __m128 x = N == 4 ? _mm_loadu_ps(v) : _mm_set_ps(0.0f, v[2], v[1], v[0]);
  const __m128i b = _mm_castps_si128(x);
  const __m128i inf = _mm_set1_epi32(0x7f800000);
  const __m128i bad = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(b, inf), inf),
                                   _mm_cmpeq_epi32(b, _mm_set1_epi32(static_cast<int>(0x80000000u))));
  return _mm_movemask_epi8(bad) == 0;
#else
  bool ok = true;
  for (size_t i = 0; i < N; ++i) {
    const uint32_t b = std::bit_cast<uint32_t>(v[i]);
    ok &= (b & 0x7f800000u) != 0x7f800000u && b != 0x80000000u;
  }
  return ok;
#endif
}

// Inverse(r) * q, exactly.
[[gnu::always_inline]] inline Quat LocalRotation(const Quat& r, const Quat& q) {
  if (IsIdentity(r)) {
    if (KeptByIdentity<4>(&q.x)) return q;
    return Quat(1.0f, -0.0f, -0.0f, -0.0f) * q;
  }
  return glm::inverse(r) * q;
}
}  // namespace

// Into `out` rather than returned: a returned Vec3 is packed into registers and unpacked through the
// stack in pieces the store buffer cannot forward, a stall on every world-space write.
[[gnu::always_inline]] inline void Transform::LocalFromWorld(const Vec3& world, Vec3& out) const {
  // Mostly a container right under an unmoved root, asked again after each write of one of its
  // troops has moved the clock: Refresh's own checks for that, without the call.
  if (!Current()) {
    const Transform* p = parent_;
    if (p && !p->parent_ && p->from_ == p->stamp_ && (p->stamp_ > stamp_ ? p->stamp_ : stamp_) == from_)
      checked_ = *clock_;
    else
      Refresh();
  }
  const Vec3 d = world - position_;
  // Turned by the identity's inverse, such an offset comes out as it went in (see KeptByIdentity).
  if (IsIdentity(rotation_) && KeptByIdentity<3>(&d.x))
    out = SafeDivide(d, scale_);
  else
    out = SafeDivide(Inverse(rotation_) * d, scale_);
}

void Transform::SetPosition(const Vec3& p) {
  if (parent_)
    parent_->LocalFromWorld(p, localPosition_);
  else
    localPosition_ = p;
  MarkDirty();
}

void Transform::SetRotation(const Quat& q) {
  SetLocalRotation(parent_ ? LocalRotation(parent_->rotation(), q) : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  if (parent_) {
    const Quat local = LocalRotation(parent_->rotation(), q);
    parent_->LocalFromWorld(p, localPosition_);
    localRotation_ = glm::normalize(local);
    MarkDirty();
  } else {
    SetLocalPositionAndRotation(p, q);
  }
}

void Transform::SetForward(const Vec3& dir) {
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, kUp));
}

void Transform::Translate(const Vec3& delta, Space space) {
  if (space == Space::Self)
    SetPosition(position() + TransformDirection(delta));
  else
    SetPosition(position() + delta);
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
  const Quat r = EulerToQuat(eulerDegrees);
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * rotation());
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  const Quat r = glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
  SetPositionAndRotation(point + r * (position() - point), r * rotation());
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  const Vec3 dir = worldPoint - position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, worldUp));
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  if (!Current()) Refresh();
  return position_ + rotation_ * (scale_ * local);
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  Vec3 out;
  LocalFromWorld(world, out);
  return out;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  gameObject().world().Reparent(*this, parent, worldPositionStays);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return t == this ? nullptr : const_cast<Transform*>(t);
}

Transform* Transform::FindDeep(std::string_view name) const {
  for (Transform* c : children_) {
    if (c->gameObject().name() == name) return c;
    if (Transform* d = c->FindDeep(name)) return d;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    const Scene* s = gameObject().scene();
    if (!s) return 0;
    const auto& r = s->roots();
    return static_cast<int>(std::find(r.begin(), r.end(), &gameObject()) - r.begin());
  }
  const auto& c = parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto move = [index](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    const size_t at = std::min<size_t>(static_cast<size_t>(std::max(index, 0)), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
  };
  ++gameObject().world().childEdits_;
  if (parent_) {
    move(parent_->children_, this);
  } else if (Scene* s = gameObject().scene()) {
    move(s->roots_, &gameObject());
  }
}

}  // namespace engine
