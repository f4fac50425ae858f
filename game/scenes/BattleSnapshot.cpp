/*
 * Paints a battle into an image on the CPU, looking straight down. Draw fits the controller's
 * bounds plus a margin to the requested width, then paints back to front: ground, quads, dead
 * units, living units and projectiles. Mapping turns world positions into pixels for all of them,
 * so they line up. The scene is just read.
 */
#include "game/scenes/BattleSnapshot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/battle/BotInfo.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/Projectile.h"
#include "game/scenes/BattleScene.h"

namespace game {

namespace {

using Pixel = engine::Image::Pixel;

constexpr Pixel kGround{46, 58, 44, 255};
constexpr Pixel kPlayerQuad{44, 62, 92, 255};
constexpr Pixel kEnemyQuad{92, 50, 48, 255};
constexpr Pixel kPlayer{0, 150, 255, 255};
constexpr Pixel kEnemy{235, 40, 30, 255};
constexpr Pixel kDead{120, 120, 120, 255};
constexpr Pixel kShot{255, 230, 90, 255};
constexpr Pixel kRing{255, 255, 255, 255};

// World x to the right, world z up the picture.
struct Mapping {
  float x0, z1, scale;
  // Floor, not a plain cast, keeps points left of the edge out of column 0: with x0 = -50 and
  // scale 4, x = -50.1 gives -0.4 and so -1, where a cast would give 0.
  int ToX(float x) const { return static_cast<int>(std::floor((x - x0) * scale)); }
  int ToY(float z) const { return static_cast<int>(std::floor((z1 - z) * scale)); }
};

// The extra half rounds out small discs: r = 1.5 allows squared distances up to 2.75, which takes
// in the corners and gives a full 3 by 3 block.
void Disc(engine::Image& img, int cx, int cy, float r, Pixel p) {
  const int n = static_cast<int>(std::ceil(r));
  for (int y = -n; y <= n; ++y)
    for (int x = -n; x <= n; ++x)
      if (float(x * x + y * y) <= r * r + 0.5f) img.Set(cx + x, cy + y, p);
}

// Paints pixels from 0.5 inside r to 0.7 outside it. The search square is one pixel larger than r
// needs, to reach that outer part.
void Ring(engine::Image& img, int cx, int cy, float r, Pixel p) {
  const int n = static_cast<int>(std::ceil(r)) + 1;
  for (int y = -n; y <= n; ++y)
    for (int x = -n; x <= n; ++x) {
      const float d = std::sqrt(float(x * x + y * y));
      if (d >= r - 0.5f && d <= r + 0.7f) img.Set(cx + x, cy + y, p);
    }
}

}  // namespace

engine::Image BattleSnapshot::Draw(const BattleScene& scene, int width) {
  const GameController& gc = *scene.gc;
  // The battlefield rectangle with a margin, so that units just outside it still show.
  const float margin = 0.08f * std::max(gc.maxBounds.x - gc.minBounds.x, gc.maxBounds.y - gc.minBounds.y);
  const float x0 = gc.minBounds.x - margin, x1 = gc.maxBounds.x + margin;
  const float z0 = gc.minBounds.y - margin, z1 = gc.maxBounds.y + margin;
  width = std::max(width, 16);
  const Mapping m{x0, z1, float(width) / (x1 - x0)};
  // The height follows from the width's scale, so the field keeps its proportions: bounds of 100
  // by 50 get a margin of 8, and 116 by 66 units at width 480 give a height of 273.
  const int height = std::max(1, static_cast<int>(std::lround((z1 - z0) * m.scale)));
  engine::Image img(width, height, kGround);

  auto fillQuads = [&](const std::vector<QuadValues>& quads, Pixel p) {
    for (const QuadValues& q : quads) {
      const engine::GameObject* patch = q.Quad.get();
      const auto* r = patch ? patch->GetComponent<engine::MeshRenderer>() : nullptr;
      if (!r) continue;
      const engine::Bounds b = r->bounds();
      // Rows run from max z to min z because the picture's y grows as z falls.
      for (int y = m.ToY(b.max.z); y <= m.ToY(b.min.z); ++y)
        for (int x = m.ToX(b.min.x); x <= m.ToX(b.max.x); ++x) img.Set(x, y, p);
    }
  };
  fillQuads(scene.lm->PlayerQuadsValues, kPlayerQuad);
  fillQuads(scene.lm->EnemyQuadsValues, kEnemyQuad);

  // The dead first, so the living are drawn over them.
  for (int pass = 0; pass < 2; ++pass)
    for (const BotInfo* e : *gc.bots) {
      const PlayerMovement* pm = e ? e->playerMovement.get() : nullptr;
      // Pass 0 keeps the dead and pass 1 the living. Inactive units are drawn in neither.
      if (!pm || !e->gameObject || !e->gameObject->activeInHierarchy() || pm->isDead != (pass == 0)) continue;
      const engine::Vec3 p = e->transform->position();
      float radius = 0.5f;
      if (const auto* c = e->gameObject->GetComponent<engine::Collider>()) {
        const engine::Bounds b = c->bounds();
        radius = std::max(0.3f, 0.5f * std::min(b.max.x - b.min.x, b.max.z - b.min.z));
      }
      // At least 1.5 pixels, so that a unit stays visible when the field is large or the picture
      // small.
      const float r = std::max(1.5f, radius * m.scale);
      const Pixel colour = pm->isDead ? kDead : (pm->isPlayer ? kPlayer : kEnemy);
      Disc(img, m.ToX(p.x), m.ToY(p.z), r, colour);
      // Two pixels beyond the disc, so the ring stands apart from the unit's own colour.
      if (pm->currentMovementState == MovementState::START_FLYING)
        Ring(img, m.ToX(p.x), m.ToY(p.z), r + 2.0f, kRing);
    }

  for (const Projectile* shot : scene.world.FindObjectsOfType<Projectile>()) {
    const engine::Vec3 p = shot->transform().position();
    Disc(img, m.ToX(p.x), m.ToY(p.z), 1.2f, kShot);
  }
  return img;
}

}  // namespace game
