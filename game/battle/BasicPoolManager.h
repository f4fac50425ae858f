#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/battle/BattleScreens.h"

namespace game {

class Arrow;
class Bullet;
class Bullet_Cannon;
class Bullet_Explosion;

// One pooled copy and whichever projectile component it carries.
struct PoolData {
  engine::Ref<engine::GameObject> go;
  engine::Ref<engine::Transform> trans;
  engine::Ref<Arrow> arrow;
  engine::Ref<Bullet> bullet;
  engine::Ref<Bullet_Cannon> bulletCannon;
  engine::Ref<Bullet_Explosion> bulletExplosion;
};

// Ready copies of one projectile template, kept as children of the pool object. A shot takes the
// first hidden copy; a copy is free again once hidden. The pool grows by one copy when dry and never
// shrinks. Found by its family's tag ("PoolManager_ArrowBow", ...).
class BasicPoolManager : public engine::Component, public BattlePool {
 public:
  void Awake() override;  // makes `startNumber` copies

  // Takes a copy, places it, gives it the side and shows it.
  PoolData Trigger(const engine::Vec3& position, const engine::Quat& rotation, bool isPlayer);
  PoolData Trigger(const engine::Vec3& position, const engine::Quat& rotation, const engine::Vec3& scale,
                   bool isPlayer);
  void Trigger(const PoolData& pd, const engine::Vec3& position, const engine::Quat& rotation,
               const engine::Vec3& scale, bool isPlayer);
  PoolData AddToList();
  // Hides every copy and takes it back under the pool (arrows come out of shields).
  void ResetEverything() override;

  engine::Ref<engine::GameObject> item;  // the template, normally hidden
  int startNumber = 0;
  std::vector<PoolData> list;  // creation order
};

}  // namespace game
