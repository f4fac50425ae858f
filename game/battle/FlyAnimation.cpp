/*
 * Plans a flight from the quadrant the unit stands in and the side GameController picks, then runs
 * it as a path tween on the unit's transform. Begin fixes the four points and the duration up
 * front and starts the attack routine beside the tween. The tween's completion and Stop both go
 * through Land, which ends that routine before telling the unit to stop flying.
 */
#include "game/battle/FlyAnimation.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"
#include "game/battle/AnimationHash.h"
#include "game/battle/GameController.h"
#include "game/battle/PlayerMovement.h"

namespace game {

using engine::Vec3;

namespace {
constexpr const char* kAttack = "AttackFromTheAir";
}

void FlyAnimation::Awake() {
  if (engine::GameObject* go = world().FindWithTag(tags::kGameController))
    gameController = go->GetComponent<GameController>();
}

// A coordinate of exactly zero counts as left or bottom, so the field's centre is BOT_LEFT.
MyLocation FlyAnimation::FindMyLoc(const Vec3& p) {
  const bool right = p.x > 0.0f, top = p.z > 0.0f;
  if (top) return right ? MyLocation::TOP_RIGHT : MyLocation::TOP_LEFT;
  return right ? MyLocation::BOT_RIGHT : MyLocation::BOT_LEFT;
}

std::array<Vec3, 4> FlyAnimation::SetupStartingPoints(FlyPath path, MyLocation loc, float X, float Y, float Z,
                                                      const Vec3& start) {
  // Each row: A, B, C as (sign of x, sign of z); 0 is the field's middle line.
  struct Row {
    int ax, az, bx, bz, cx, cz;
  };
  // Rows are indexed by the value of MyLocation, so their order must follow the enum. With X 20, Y
  // 5 and Z 15, TOP_LEFT on the left path gives A (-20, 5, -15), B (0, 5, -15) and C (0, 5, 15).
  static constexpr Row kLeft[4] = {
      {-1, -1, 0, -1, 0, 1},   // TOP_LEFT
      {-1, 1, -1, -1, 0, -1},  // TOP_RIGHT
      {-1, 1, 0, 1, 0, -1},    // BOT_LEFT
      {-1, -1, -1, 1, 0, 1},   // BOT_RIGHT
  };
  static constexpr Row kRight[4] = {
      {1, 1, 1, -1, 0, -1},  // TOP_LEFT
      {1, -1, 0, -1, 0, 1},  // TOP_RIGHT
      {1, -1, 1, 1, 0, 1},   // BOT_LEFT
      {1, 1, 0, 1, 0, -1},   // BOT_RIGHT
  };
  const Row& r = (path == FlyPath::LEFT ? kLeft : kRight)[static_cast<int>(loc)];
  auto at = [&](int sx, int sz) { return Vec3(static_cast<float>(sx) * X, Y, static_cast<float>(sz) * Z); };
  return {at(r.ax, r.az), at(r.bx, r.bz), at(r.cx, r.cz), start};
}

float FlyAnimation::GetTimeFromDistance(const std::array<Vec3, 4>& p) {
  const float d = glm::distance(p[0], p[1]) + glm::distance(p[1], p[2]) + glm::distance(p[2], p[3]);
  // A path of 90 units takes 12 s; one shorter than 75 units is flown slower to fill the 10 s.
  return std::max(d / kSpeed, kMinTime);
}

void FlyAnimation::Begin() {
  startPos = transform().position();
  myLoc = FindMyLoc(startPos);
  PlayerMovement* pm = playerMovement.get();
  // Without a controller or a unit to ask for, the path falls back to the left.
  flyPath = gameController && pm ? gameController->GetFlyPath(pm->isPlayer) : FlyPath::LEFT;
  x = maxX * 0.5f;
  y = maxY;
  z = maxZ;
  points = SetupStartingPoints(flyPath, myLoc, x, y, z, startPos);
  pointA = points[0];
  pointB = points[1];
  pointC = points[2];
  pointD = points[3];
  flightTime = GetTimeFromDistance(points);

  std::vector<Vec3> path(points.begin(), points.end());
  world()
      .GetSystem<engine::TweenSystem>()
      .Path(transform(), std::move(path), flightTime, engine::PathOptions{10, 0.01f})
      .SetEase(engine::Ease::Linear)
      .OnComplete([this] { Land(); });
  StartRoutine(kAttack, AttackFromTheAir());
}

engine::Routine FlyAnimation::AttackFromTheAir() {
  co_await engine::WaitForSeconds{kAttackDelay};
  if (engine::Animator* a = animator.get()) a->SetBool(AnimationHash::ATTACK, true);
}

void FlyAnimation::Land() {
  // A flight stopped within the attack delay would otherwise still switch the attack animation on
  // after landing.
  StopRoutine(kAttack);
  if (PlayerMovement* pm = playerMovement.get()) pm->StopFlying();
}

void FlyAnimation::Stop() {
  world().GetSystem<engine::TweenSystem>().Kill(transform(), false);
  Land();
}

}  // namespace game
