#pragma once
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/battle/BattleTypes.h"
#include "game/battle/SpecialBotPart.h"
#include "game/battle/SpecialBots.h"
#include "game/battle/WalkAhead.h"

namespace engine {
class AudioSource;
class GameClock;
class CapsuleCollider;
class Collider;
class Rigidbody;
class SpriteRenderer;
struct Collision;
}  // namespace engine

namespace game {

class AudioBattleManager;
class BattleScreens;
class BotInfo;
class FlyAnimation;
class GameController;
class Particles_Manager;
class WeaponBomb;
class WeaponMelee;
class WeaponRanged;

// The behaviour of one troop: picks and keeps a target, decides every frame, moves and turns every
// physics step, takes damage, staggers, dies, rams (mounted), flies once (dragons) and turns its
// animation events into strikes and shots. Units are pooled and reset between battles.
class PlayerMovement : public engine::Component, public engine::AnimationEventReceiver {
 public:
  PlayerMovement() = default;
  PlayerMovement(const PlayerMovement&) = default;

  void Awake() override;
  void Update() override;       // the decision step
  void FixedUpdate() override;  // the movement and turning steps
  void OnDisable() override;    // tells the controller a unit was released
  void OnCollisionEnter(const engine::Collision& contact) override;
  // Clip events of an animator on the unit's own object, by method name.
  void OnAnimationEvent(const engine::AnimationEvent& e) override;

  // --- targeting and movement ---
  void CheckForTarget();
  // Inline: every decision asks it of its target; only riders and dragons need their collider for it.
  float GetColliderDistance(const engine::Vec3& otherPos) const {
    if (hasLongCollider && thisCollider) return LongColliderDistance(otherPos);
    return glm::distance(thisTR->position(), otherPos);
  }
  bool IsOutOfBounds() const;
  bool IsMounted() const {
    return specialBotType == SpecialBotType::HORSE || specialBotType == SpecialBotType::RANGED_HORSEMAN;
  }
  bool IsDragon() const {
    return specialBotType == SpecialBotType::DRAGON || specialBotType == SpecialBotType::DRAGON_PROJECTILE;
  }
  bool IsMachine() const {
    return specialBotType == SpecialBotType::CANNON || specialBotType == SpecialBotType::CATAPULT ||
           specialBotType == SpecialBotType::BALLISTA;
  }
  // Starts the slow turn of mounted units; never twice at once.
  void StartSpecialRotateSpeed();

  // --- damage and death ---
  void ReceiveDamage(float dmg, bool canBeBlocked, bool canAlwaysBeBlocked);
  void ReceiveDamage(float dmg, bool canBeBlocked, BotInfo* attacker);
  void Die();
  void HittedTarget();

  // --- flight ---
  bool ShouldFly();
  void StartFlying();
  void StopFlying();
  void ResetDragonWeapon();

  // --- animation ---
  void Animation_Idle();
  void Animation_Move(int speed);
  void Animation_Attack();
  void Animation_GetHit();
  void Animation_Die();
  void Animation_StartFlying();

  // --- animation events (raised by clips, directly or through AnimationEvents) ---
  void AnimationEvent_AttackMelee();
  void AnimationEvent_AttackMelee1() { AttackMelee1(); }
  void AnimationEvent_AttackMelee2() { AttackMelee2(); }
  void AnimationEvent_AttackRanged();
  void AnimationEvent_AttackRangedNoSound();
  void AnimationEvent_AttackRanged2();
  void AnimationEvent_Reload();
  void AnimationEvent_Reset();
  void AnimationEvent_HitGround(int id);
  void AnimationEvent_Charge();
  void AnimationsCompleted();
  void AttackMelee1();
  void AttackMelee2();
  void AttackRanged(bool straightAttack, bool playSound);
  void AttackRanged2(bool straightAttack);

  // --- battle lifecycle ---
  void SetIsPlayer(bool isPlayer);
  void Begin();
  void ResetEverything();

  // Fields are grouped by how often they are read: the first group is what the decision, movement
  // and turning steps touch on every unit every step, kept together so a step reads few cache lines.

  // ---------------------------------------------------------------- every step
  engine::Transform* thisTR = nullptr;
  engine::Rigidbody* thisRB = nullptr;
  engine::Collider* thisCollider = nullptr;
  GameController* gameController = nullptr;
  BotInfo* targetEnemy = nullptr;
  const engine::GameClock* gameClock = nullptr;  // the world's, taken on waking
  MovementState currentMovementState = MovementState::IDLE;
  MovementState lastMovementState = MovementState::IDLE;
  SpecialBotType specialBotType = SpecialBotType::NOTHING;
  bool isPlayer = false;
  bool isDead = false;
  bool stay = false;  // debug: take no decisions
  bool die = false;   // debug: die in the next frame
  bool hasSpecialRotateSpeed = false;
  bool hasLongCollider = false;
  float runSpeed = 10;
  float walkSpeed = 1;
  float hitDistance = 3;
  float walkDistance = 10;
  float walkBackDistance = 1.5f;
  float rotateSpeed = 0;
  int rotateSpeedSign = 1;
  float randomDirX = 0;
  float lastTime_RandomDir = kNever;
  float timeBetween_RandomDir = 3;
  float lastTime_WalkBack = kNever;
  float dist = 0;

 private:
  // The machine's turning part, taken from its record when first needed in a battle and kept while
  // nothing has left the unit's tree since (reading it through its handle waited on memory every step).
  uint32_t machinePartSeen_ = 0;  // the unit's departures count when taken; first, to fill the gap
  engine::Transform* machinePart_ = nullptr;
  // The last snap to face the aim: the level direction it was made along (the turn reads only its x
  // and z) and the cosine and sine of the half angle of the turn it gave. The same direction, bit for
  // bit, gives that turn again, as it comes again while a unit and its target stand. It starts out as
  // the turn of a zero direction (which never snaps anyway).
  float lastSnapX_ = 0, lastSnapZ_ = 0;
  float lastSnapCos_ = 1, lastSnapSin_ = 0;

 public:
  // ---------------------------------------------------------------- read now and then
  // Apart from the fields above so that those end within the behaviour's fourth line.
  float minTimeBetween_RandomDir = 1, maxTimeBetween_RandomDir = 5;  // read when the offset is renewed
  float minRandomDirX = -0.5f, maxRandomDirX = 0.5f;
  float lastTime_GetHit = kNever;  // read only while staggered
  float timeStayStill_GetHit = 0.4f;
  float timeBetween_WalkBack = 0.1f;  // read only while backing off

  // ---------------------------------------------------------------- template fields
  float health = 100;
  float damage = 10;
  bool canBlock = false;
  bool isBoss = false;
  PlayAudioType playAudioType = PlayAudioType::NONE;
  engine::Ref<engine::Animator> playerAnimator;
  engine::Ref<engine::Transform> headCamera;
  engine::Ref<FlyAnimation> flyAnimation;
  engine::Ref<WeaponMelee> weaponMelee, weaponMelee2;
  engine::Ref<WeaponRanged> weaponRanged, weaponRanged2;
  engine::Ref<WeaponBomb> weaponBomb;
  float timeBetween_CheckFly = 3, minTimeBetween_CheckFly = 0, maxTimeBetween_CheckFly = 5;
  float timeBetween_HittedTarget = 1;
  float timeBetween_CollisionDamage = 1;
  SpecialBot_Cannon specialBot_Cannon;
  SpecialBot_Shield specialBot_Shield;
  SpecialBot_Horse specialBot_Horse;
  SpecialBot_Catapult specialBot_Catapult;
  SpecialBot_Ballista specialBot_Ballista;
  SpecialBot_Dragon specialBot_Dragon;
  SpecialBot_Mage specialBot_Mage;

  // ---------------------------------------------------------------- side and links
  BotInfo* playerBotInfo = nullptr;  // the unit's own record; owned by the level manager
  AudioBattleManager* audioBattleManager = nullptr;
  Particles_Manager* particles_Manager = nullptr;
  BattleScreens* uimanager = nullptr;
  engine::Animator* animator = nullptr;
  engine::SpriteRenderer* teamSpriteRenderer = nullptr;
  engine::GameObject* teamSprite = nullptr;

  // ---------------------------------------------------------------- movement and targeting
  float startRotateSpeed = 0, specialRotateSpeed = 0;
  float startRunSpeed = 0, startWalkSpeed = 0;
  int rotateSpeedSign_Special = 1;
  // The machine part's last look at its aim in a small battle: the direction it looked along and
  // the rotation that gave. The same direction, bit for bit, gives the same rotation again.
  engine::Vec3 lastPartLook_{0, 0, 0};
  engine::Quat lastPartTurn_{1, 0, 0, 0};
  std::vector<SpecialBotPart> specialBotCannonParts;

  // ---------------------------------------------------------------- damage, death, flight, camera
  float m_health = 100;
  bool invincible = false;
  bool changeTarget = true;
  bool hasFlought = false;
  bool hasCameraOnHead = false;
  float lastTime_CheckFly = kNever;
  float lastTime_CollisionDamage = kNever;
  float lastTime_HittedTarget = kNever;
  engine::AudioSource* audioToStop = nullptr;
  PlayerMovement* collisionPlayerMovement = nullptr;

  // The three speed jitter routines and the slow turn.
  static constexpr const char* kSlowTurn = "SpecialRotateSpeed";

 private:
  void Decide();
  // A living unit with a body: the movement and turning steps, then its count into the walk.
  [[gnu::noinline]] void StepAndCount();
  void Step();
  void CountAhead();
  [[gnu::noinline]] void HandAhead(uint64_t step);  // a big battle's, with a record on the stack
  float LongColliderDistance(const engine::Vec3& otherPos) const;
  // The lines of its own this unit's decision (or, with its body, its physics step) reads.
  WalkAhead::Lines AheadLines(bool withBody) const;
  // Whether the battle's step walks may read ahead (hand over lines), by its number of units.
  bool ReadsAhead() const;
  // The record of the machine this unit crews (CANNON, CATAPULT or BALLISTA only), and its turning part.
  const SpecialBot_Machine& MachinePart() const;
  engine::Transform* MachineTransform();
  void FindNextMove();
  void HandleTargetDistance();
  // The unit's world rotation and its forward and right vectors, worked out once for both, and the
  // target's behaviour (null for none).
  void MoveStep(const engine::Vec3& fwd);
  void TurnStep(PlayerMovement* target, const engine::Quat& rot, const engine::Vec3& fwd,
                const engine::Vec3& right);
  // Transform::LookAt of a machine's part towards `aim`, keeping the last look (small battles only).
  void LookAtAim(engine::Transform& part, const engine::Vec3& aim);
  void EnterState();
  void KeepUpright(bool zeroHeight);
  void TintMarker();
  bool TargetStays() const;
  float Now() const;
  engine::Routine JitterRun();
  engine::Routine JitterWalk();
  engine::Routine JitterTurn();
  engine::Routine SlowTurn();
  bool animatorReady_ = false;
  engine::Ref<GameController> releaseTo_;  // gameController, safe to reach while the scene is torn down
};

}  // namespace game
