/*
 * Turns a camera's transform and lens fields into view and projection matrices, and uses them to
 * convert between world points, viewport positions and pixels. No matrix is cached, so a change to
 * the transform, clip planes or target size shows in the next call. Points go from world to
 * viewport to pixels, and the picking ray goes back through the inverse of the same matrices.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Camera::~Camera() {
  if (registrySlot_.system) registrySlot_.system->Remove(*this);
}

void Camera::OnEnable() {
  world().GetSystem<RenderSystem>().Add(*this);
}
void Camera::OnDisable() {
  world().GetSystem<RenderSystem>().Remove(*this);
}

glm::ivec2 Camera::pixelSize() const {
  if (targetTexture) return {targetTexture->width(), targetTexture->height()};
  const RenderSystem* rs = world().FindSystem<RenderSystem>();
  return rs ? rs->screenSize() : glm::ivec2(1280, 720);
}

float Camera::aspect() const {
  const glm::ivec2 s = pixelSize();
  return s.y > 0 ? static_cast<float>(s.x) / s.y : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const glm::mat4 pose = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix() const {
  // Keeps the depth range valid for the projection: near 0 becomes 0.0001, and near 5 with far 3
  // gives far 10.
  const float nearPlane = nearClipPlane > 1e-4f ? nearClipPlane : 1e-4f;
  const float farPlane = farClipPlane > nearPlane ? farClipPlane : nearPlane * 2;
  // Left-handed: the camera looks along +Z, as every transform's forward does.
  return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect(), nearPlane, farPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 viewPos = viewMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * viewPos;
  // A w of 0 means the point lies in the camera's own plane, where the divide has no finite
  // result, so the view centre stands in.
  if (clip.w == 0) return {0.5f, 0.5f, viewPos.z};
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, viewPos.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 v = WorldToViewportPoint(world);
  const glm::ivec2 s = pixelSize();
  return {v.x * s.x, v.y * s.y, v.z};
}

Camera::Ray Camera::ScreenPointToRay(const Vec2& pixel) const {
  const glm::ivec2 s = pixelSize();
  const float x = s.x > 0 ? pixel.x / s.x * 2 - 1 : 0;
  const float y = s.y > 0 ? pixel.y / s.y * 2 - 1 : 0;
  const glm::mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
  // Clip depths -1 and 1 are the near and far planes, matching the NO depth range of
  // projectionMatrix.
  Vec4 a = inv * Vec4(x, y, -1, 1);
  Vec4 b = inv * Vec4(x, y, 1, 1);
  a /= a.w;
  b /= b.w;
  return {transform().position(), glm::normalize(Vec3(b) - Vec3(a))};
}

}  // namespace engine
