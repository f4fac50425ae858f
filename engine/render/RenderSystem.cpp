/*
 * Turns the registered components into draw lists and passes them to the current back end.
 * Components enter and leave through Add and Remove, which keep one registry per kind. Animate
 * steps the particle systems, and Render sorts the cameras and has BuildDrawList fill one shared
 * scratch list for each in turn. BuildDrawList culls by layer and frustum, picks mesh detail and
 * groups quads into batches, and it changes nothing but its output.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ShapeMesh.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

namespace {

struct Frustum {
  Vec4 planes[6];  // inside when dot(xyz, p) + w >= 0, xyz unit length

  explicit Frustum(const glm::mat4& viewProj) {
    // GLM stores columns, so transposing lets m[0] to m[3] be read as rows. Clip space keeps -w <=
    // x <= w, so row 3 plus or minus each other row gives a pair of opposite planes.
    const glm::mat4 m = glm::transpose(viewProj);  // rows of viewProj as columns
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[3] + m[2];
    planes[5] = m[3] - m[2];
    for (Vec4& p : planes) {
      const float len = glm::length(Vec3(p));
      // Unit normals make the plane value a true distance, which Sees compares with a radius; a
      // zero-length normal is left alone to avoid dividing by zero.
      if (len > 0) p /= len;
    }
  }
  // Rejects a sphere only when it lies wholly behind one plane. One just outside a corner can
  // still pass, which costs some drawing but never drops something visible.
  bool Sees(const Vec3& center, float radius) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
    return true;
  }
};

bool OnLayer(const Component& c, uint32_t mask) {
  return (mask >> c.gameObject().layer()) & 1u;
}

// Finds the batch with this texture, kind and blend, or appends an empty one. Use the returned
// reference before the next call, as appending may move the batches.
QuadBatch& BatchFor(DrawList& out, const std::shared_ptr<const Image>& texture, bool particles,
                    BlendMode blend) {
  for (QuadBatch& b : out.quads)
    if (b.texture == texture && b.particles == particles && b.blend == blend) return b;
  out.quads.push_back({texture, particles, blend, {}});
  return out.quads.back();
}

}  // namespace

RenderSystem::RenderSystem(World& world) : world_(world), backend_(std::make_unique<NullRenderBackend>()) {}

// Clears each component's slot, so one that outlives this system holds no pointer to it.
RenderSystem::~RenderSystem() {
  cameras_.DetachAll();
  meshes_.DetachAll();
  sprites_.DetachAll();
  lights_.DetachAll();
  particles_.DetachAll();
}

void RenderSystem::Add(Camera& c) {
  cameras_.Add(c, *this);
}
void RenderSystem::Remove(Camera& c) {
  cameras_.Remove(c);
}
void RenderSystem::Add(MeshRenderer& c) {
  meshes_.Add(c, *this);
}
void RenderSystem::Remove(MeshRenderer& c) {
  meshes_.Remove(c);
}
void RenderSystem::Add(SpriteRenderer& c) {
  sprites_.Add(c, *this);
}
void RenderSystem::Remove(SpriteRenderer& c) {
  sprites_.Remove(c);
}
void RenderSystem::Add(Light& c) {
  lights_.Add(c, *this);
}
void RenderSystem::Remove(Light& c) {
  lights_.Remove(c);
}
void RenderSystem::Add(ParticleSystem& c) {
  particles_.Add(c, *this);
}
void RenderSystem::Remove(ParticleSystem& c) {
  particles_.Remove(c);
}

void RenderSystem::SetBackend(std::unique_ptr<RenderBackend> backend) {
  // Keeps `backend_` non-null, which the other methods rely on when they call it unchecked.
  backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

bool RenderSystem::ReadPixels(Image& out, const RenderTarget* target) const {
  return backend_->ReadPixels(target, out);
}

bool RenderSystem::WriteCameraPng(const Camera& camera, const std::string& path, std::string* error) const {
  Image img;
  if (!ReadPixels(img, camera.targetTexture.get())) {
    if (error)
      *error = path + ": camera \"" + camera.gameObject().name() + "\" has no picture to read (" +
               backend_->name() + " back end)";
    return false;
  }
  return img.WritePng(path, error);
}

// Compares creation order instead of taking the first item, because removal from the registry
// reshuffles the list.
const Light* RenderSystem::mainLight() const {
  const Light* best = nullptr;
  for (const Light* l : lights_.items())
    if (!best || l->creationOrder() < best->creationOrder()) best = l;
  return best;
}

void RenderSystem::Animate(float deltaTime) {
  const auto& list = particles_.items();
  // An index stays usable if the list grows during Simulate, where an iterator could dangle.
  for (size_t i = 0; i < list.size(); ++i) list[i]->Simulate(deltaTime);
}

void RenderSystem::Render() {
  if (!backend_->wantsFrames()) return;
  // Sorts a copy: reordering the registry itself would break the index each camera keeps in its
  // slot. Creation order settles equal depths, so the result doesn't depend on the registry's
  // order.
  order_ = cameras_.items();
  std::stable_sort(order_.begin(), order_.end(), [](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->creationOrder() < b->creationOrder();
  });
  backend_->BeginFrame();
  for (const Camera* c : order_) {
    // The next camera overwrites the scratch list, so a back end can't keep a reference to it
    // after DrawView.
    BuildDrawList(*c, scratch_);
    backend_->DrawView(scratch_);
  }
  backend_->EndFrame();
}

void RenderSystem::BuildDrawList(const Camera& camera, DrawList& out) const {
  out.Clear();
  const Transform& ct = camera.transform();
  out.view = camera.viewMatrix();
  out.projection = camera.projectionMatrix();
  out.cameraPosition = ct.position();
  out.clear = camera.clearFlags;
  out.background = camera.backgroundColor;
  out.settings = settings_;
  out.target = camera.targetTexture;
  const glm::ivec2 size = camera.pixelSize();
  out.width = size.x;
  out.height = size.y;
  out.light = {};
  if (const Light* l = mainLight()) {
    out.light.enabled = true;
    out.light.direction = l->transform().forward();
    out.light.color = l->color;
    out.light.intensity = l->intensity;
  }

  const Frustum frustum(out.projection * out.view);
  const Vec3 camPos = out.cameraPosition;
  const Vec3 camForward = ct.forward();
  const Vec3 camRight = ct.right();
  const Vec3 camUp = ct.up();
  // Keeps the depth used as a divisor below above zero.
  const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
  const float halfFov = std::clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
  // Pixels covered by one unit at distance one. A 720 pixel high view with a 60 degree field gives
  // 360 / tan(30) = about 624.
  const float pixelsPerUnitAtOne = size.y * 0.5f / std::tan(halfFov);
  const uint32_t mask = camera.cullingMask;

  for (const MeshRenderer* m : meshes_.items()) {
    if (!OnLayer(*m, mask)) continue;
    const MeshRenderer::Placement at = m->placement();
    const Vec3 scale = at.scale;
    // A flattened shape is skipped because ShapeBatcher::Expand divides by each scale component.
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) continue;
    const Vec3 pos = at.position;
    // Radius of a sphere around the scaled extents, valid for any rotation; abs allows for
    // mirrored scales.
    const float radius = glm::length(ShapeMesh::LocalExtents(m->shape) * glm::abs(scale));
    if (!frustum.Sees(pos, radius)) continue;
    const float depth = std::max(glm::dot(pos - camPos, camForward), nearPlane);
    // A unit box has radius 0.87, so at depth 50 in that view it covers about 10.8 pixels and
    // takes level 1 with the default limits of 24 and 8. A plane's mesh is the same at every
    // level, so it stays at 0.
    const int detail = m->shape == Shape::Plane ? 0 : DetailFor(radius * pixelsPerUnitAtOne / depth);
    const Quat q = at.rotation;
    out.meshes[DrawList::MeshSlot(m->shape, detail)].instances.push_back(
        {pos, scale, Vec4(q.x, q.y, q.z, q.w), m->color});
  }

  for (const SpriteRenderer* s : sprites_.items()) {
    if (!OnLayer(*s, mask) || s->color.a <= 0) continue;
    const Transform& t = s->transform();
    const Vec3 scale = t.lossyScale();
    const float w = s->size.x * scale.x, h = s->size.y * scale.y;
    const Vec3 pos = t.position();
    // Half the quad's diagonal: 3 by 4 gives 2.5. Squaring makes the sign of the scale irrelevant.
    if (!frustum.Sees(pos, 0.5f * std::sqrt(w * w + h * h))) continue;
    const Vec3 ax = s->billboard ? camRight : t.right();
    const Vec3 ay = s->billboard ? camUp : t.up();
    BatchFor(out, s->sprite, false, s->blend).quads.push_back({pos, ax * w, ay * h, s->color});
  }

  for (const ParticleSystem* p : particles_.items()) {
    if (!OnLayer(*p, mask) || p->particles().empty()) continue;
    const Transform& t = p->transform();
    // Fetched once per system, before culling, so a batch may stay empty if none of its particles
    // is visible.
    QuadBatch& batch = BatchFor(out, nullptr, true, p->blend);
    for (const ParticleSystem::Particle& part : p->particles()) {
      const Vec3 pos = p->localSpace ? t.TransformPoint(part.position) : part.position;
      const float sz = p->SizeOf(part);
      const Color c = p->ColorOf(part);
      if (sz <= 0 || c.a <= 0 || !frustum.Sees(pos, sz)) continue;
      batch.quads.push_back({pos, camRight * sz, camUp * sz, c});
    }
  }

  // Blended quads do not write depth, so draw the far ones first.
  for (QuadBatch& b : out.quads) {
    // Additive sums come out the same in any order, so those batches skip the sort.
    if (b.blend != BlendMode::Alpha) continue;
    std::stable_sort(b.quads.begin(), b.quads.end(), [&](const QuadInstance& a, const QuadInstance& c) {
      // Compares depth along the view direction, not distance; the stable sort keeps quads of
      // equal depth in list order.
      return glm::dot(a.center - camPos, camForward) > glm::dot(c.center - camPos, camForward);
    });
  }
}

}  // namespace engine
