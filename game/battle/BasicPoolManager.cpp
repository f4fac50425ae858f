/*
 * Hands out projectile copies from a list that grows on demand. The position-based Trigger calls
 * look for a hidden copy, or make one with AddToList, and the PoolData overload then brings it
 * home, places it, sets its side and shows it. Being inactive in the hierarchy is the only mark of
 * a free copy, so hiding a projectile is what returns it to the pool.
 */
#include "game/battle/BasicPoolManager.h"

#include "engine/core/World.h"
#include "game/battle/Arrow.h"
#include "game/battle/Bullet.h"
#include "game/battle/Bullet_Cannon.h"
#include "game/battle/Bullet_Explosion.h"

namespace game {

void BasicPoolManager::Awake() {
  for (int i = 0; i < startNumber; ++i) AddToList();
}

PoolData BasicPoolManager::AddToList() {
  PoolData pd;
  engine::GameObject* original = item.get();
  // With no template the record comes back empty and the list is unchanged, so callers must test
  // pd.go.
  if (!original) return pd;
  engine::GameObject& copy = world().Instantiate(*original, &transform());
  pd.go = copy;
  pd.trans = copy.transform();
  pd.arrow = copy.GetComponent<Arrow>();
  pd.bullet = copy.GetComponent<Bullet>();
  pd.bulletCannon = copy.GetComponent<Bullet_Cannon>();
  pd.bulletExplosion = copy.GetComponent<Bullet_Explosion>();
  list.push_back(pd);
  return pd;
}

PoolData BasicPoolManager::Trigger(const engine::Vec3& position, const engine::Quat& rotation,
                                   bool isPlayer) {
  const engine::GameObject* original = item.get();
  return Trigger(position, rotation, original ? original->transform().localScale() : engine::Vec3(1.0f),
                 isPlayer);
}

PoolData BasicPoolManager::Trigger(const engine::Vec3& position, const engine::Quat& rotation,
                                   const engine::Vec3& scale, bool isPlayer) {
  for (const PoolData& pd : list)
    if (engine::GameObject* go = pd.go.get(); go && !go->activeInHierarchy()) {
      Trigger(pd, position, rotation, scale, isPlayer);
      return pd;
    }
  PoolData pd = AddToList();
  if (pd.go) Trigger(pd, position, rotation, scale, isPlayer);
  return pd;
}

void BasicPoolManager::Trigger(const PoolData& pd, const engine::Vec3& position, const engine::Quat& rotation,
                               const engine::Vec3& scale, bool isPlayer) {
  engine::GameObject* go = pd.go.get();
  engine::Transform* t = pd.trans.get();
  if (!go || !t) return;
  // A copy stuck in a shield whose bearer was hidden reads as free; it must leave the shield first,
  // or it would fly on under a hidden parent and never be seen or move again.
  if (t->parent() != &transform()) {
    go->SetActive(false);  // so that it wakes only once placed
    t->SetParent(&transform(), true);
    if (Arrow* a = pd.arrow.get()) a->Reset();
  }
  // A parent's scale multiplies the child's, so dividing cancels it: scale 1 under a pool scaled 2
  // is stored as 0.5. Only x is read, which assumes a uniformly scaled pool; a zero skips the
  // division.
  const float poolScale = transform().localScale().x;
  t->SetLocalScale(poolScale != 0.0f ? scale / poolScale : scale);
  t->SetRotation(rotation);
  t->SetPosition(position);
  // At most one component receives the side: the first one present in this order.
  if (Bullet* b = pd.bullet.get())
    b->isPlayer = isPlayer;
  else if (Arrow* a = pd.arrow.get())
    a->isPlayer = isPlayer;
  else if (Bullet_Cannon* c = pd.bulletCannon.get())
    c->isPlayer = isPlayer;
  else if (Bullet_Explosion* e = pd.bulletExplosion.get())
    e->isPlayer = isPlayer;
  // Shown last, because OnEnable reads the placed transform, as when Arrow derives its drop axis.
  go->SetActive(true);
}

// Also ends shots still in flight. The list itself is kept, so copies added by growth serve the
// next battle.
void BasicPoolManager::ResetEverything() {
  for (const PoolData& pd : list) {
    if (engine::GameObject* go = pd.go.get()) go->SetActive(false);
    if (engine::Transform* t = pd.trans.get()) t->SetParent(&transform(), true);
    if (Arrow* a = pd.arrow.get()) a->Reset();
  }
}

}  // namespace game
