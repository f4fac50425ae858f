#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace game {

class AudioBattleManager;
class GameController;
class PlayerMovement;

// What every projectile shares: side, shooter, damage, speed and the one enemy test. The pool sets
// the side, the weapon the rest; the projectile then moves itself every frame.
class Projectile : public engine::Component {
 public:
  void Awake() override;
  bool timedApart() const override { return true; }  // flight is its own stage in measurements

  // The unit behind a body tagged "Player" (or a shield tagged "Shield" when `orShield`) if it is a
  // living enemy and not the shooter; else none.
  PlayerMovement* LivingEnemy(engine::GameObject& struck, bool orShield = false) const;
  void SetColliderEnabled(bool on);
  void Hide();

  float damage = 10;
  float speed = 1;                        // world units per second
  engine::Ref<engine::Transform> parent;  // the shooter, never struck
  engine::Ref<engine::Collider> col;      // found on the object when not given
  bool isPlayer = false;
  GameController* gc = nullptr;
  AudioBattleManager* audioBattleManager = nullptr;
  engine::Transform* thisTR = nullptr;

 protected:
  // Arcing flight: the nose-drop axis at launch, and one frame along the arc. FlyArc returns false,
  // without moving, once the projectile is at or below the ground.
  static engine::Vec3 DropAxis(const engine::Transform& t);
  bool FlyArc(const engine::Vec3& rotateDir, float rotateSpeed);
  bool Grounded() const;
  float DeltaTime() const;

 private:
  // The last turn of a frame along the arc and the angles it was made from: a shot's angles are the
  // same bits frame after frame, and so is their turn (three sines and cosines).
  engine::Vec3 lastTurnBy_{0.0f};
  engine::Quat lastTurn_{1.0f, 0.0f, 0.0f, 0.0f};
  bool hasLastTurn_ = false;
};

}  // namespace game
