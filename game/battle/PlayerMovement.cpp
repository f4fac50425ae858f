#include "game/battle/PlayerMovement.h"

#include <bit>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/AnimationHash.h"
#include "game/battle/ArcTangent.h"
#include "game/battle/BotInfo.h"
#include "game/battle/DragonBreath.h"
#include "game/battle/FlyAnimation.h"
#include "game/battle/GameController.h"
#include "game/battle/Heading.h"
#include "game/battle/Particles_Manager.h"
#include "game/battle/WeaponBomb.h"
#include "game/battle/WeaponMelee.h"
#include "game/battle/WeaponRanged.h"

namespace game {

using engine::Vec3;

namespace {
constexpr float kTurnFactor = 0.03f;     // degrees per step per unit of rotateSpeed
constexpr float kFacingCone = 0.99f;     // dot product at which a unit snaps to face its aim
constexpr float kOffHeading = 0.8f;      // below this a shot goes straight instead of aimed
constexpr float kMachineTurn = 10.0f;    // machine parts turn at 10 x 0.03 degrees per step
constexpr float kRetargetMargin = 2.0f;  // an attacker must be this much nearer to take over
constexpr float kRamDamage = 20.0f;
constexpr float kTeamSpriteLift = 0.05f;
constexpr int kMinUnitsToFly = 10;

float YawOf(const engine::Quat& q) {
  return HeadingYaw(q);
}
// The turn to `degrees` of yaw, stored into `out` whole for the setter that reads it next.
void Yaw(float degrees, engine::Quat& out) {
  StoreHeadingRotation(degrees, out);
}
// A troop's own turn: as thisTR->SetRotation of the turn Yaw gives, from its half angle's cosine and
// sine when it has them (`halfAngle`). Under an unturned parent the normalising is all there is to
// the write, and for such a turn that is two squares and two products.
void SetTurn(engine::Transform& t, bool halfAngle, float c, float s, float degrees) {
  engine::Quat q;
  if (halfAngle && t.RotationGoesLocal()) {
    StoreNormalizedHalfAngleTurn(c, s, q);
    t.SetLocalRotationNormalized(q);
    return;
  }
  if (halfAngle)
    StoreHalfAngleTurn(c, s, q);
  else
    StoreHeadingProducts(degrees, q);
  t.SetRotation(q);
}
float YawTowards(const Vec3& dir) {
  return ArcTangent2(dir.x, dir.z) * engine::kRad2Deg;
}

// InverseTransformPoint(p).x of t, whose world rotation and position are given: the same operations,
// without the call and the other two coordinates.
float LocalX(const engine::Transform& t, const engine::Quat& rot, const Vec3& pos, const Vec3& p) {
  // glm::inverse divides the conjugate by the squared length, which changes nothing when that is
  // exactly one, as it is for most headings: the four divisions are left out then.
  const engine::Quat inv = glm::dot(rot, rot) == 1.0f ? glm::conjugate(rot) : glm::inverse(rot);
  const float x = (inv * (p - pos)).x;
  const float s = t.lossyScale().x;
  return s == 0.0f ? 0.0f : x / s;
}

bool SameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

void SetBool(engine::Animator* a, int id, bool v) {
  if (a) a->SetBool(id, v);
}
void SetTrigger(engine::Animator* a, int id) {
  if (a) a->SetTrigger(id);
}
}  // namespace

float PlayerMovement::Now() const {
  return (gameClock ? *gameClock : world().time()).time();
}

// ---------------------------------------------------------------- set-up

void PlayerMovement::Awake() {
  thisTR = &transform();
  gameClock = &world().time();
  thisCollider = gameObject().GetComponent<engine::Collider>();
  thisRB = gameObject().GetComponent<engine::Rigidbody>();
  animator = playerAnimator ? playerAnimator.get() : gameObject().GetComponent<engine::Animator>();
  animatorReady_ = animator != nullptr;

  if (engine::Transform* t = thisTR->Find(tags::kTeamSprite)) {
    teamSprite = &t->gameObject();
    t->SetPosition(t->position() + Vec3(0.0f, kTeamSpriteLift, 0.0f));
    // A pooled unit is given its side before it first wakes; its marker takes the colour now.
    TintMarker();
  }

  engine::World& w = world();
  if (auto* go = w.FindWithTag(tags::kGameController)) gameController = go->GetComponent<GameController>();
  releaseTo_ = gameController;
  if (auto* go = w.FindWithTag(tags::kAudioBattleManager))
    audioBattleManager = go->GetComponent<AudioBattleManager>();
  if (auto* go = w.FindWithTag(tags::kParticlesManager))
    particles_Manager = go->GetComponent<Particles_Manager>();
  if (auto* go = w.FindWithTag(tags::kUiManager)) uimanager = go->GetComponent<BattleScreens>();
  if (!uimanager && gameController) uimanager = gameController->ui_Manager;

  rotateSpeed = IsMounted() ? 150.0f : 50.0f;
  startRotateSpeed = rotateSpeed;
  specialRotateSpeed = rotateSpeed / 5.0f;
  startRunSpeed = runSpeed;
  startWalkSpeed = walkSpeed;

  if (auto* m = weaponMelee.get()) m->damage = damage;
  if (auto* m = weaponMelee2.get()) m->damage = damage;
  if (auto* r = weaponRanged.get()) r->damage = damage;
  if (auto* r = weaponRanged2.get()) r->damage = damage;
  if (auto* b = weaponBomb.get()) b->damage = damage;

  if (specialBotType == SpecialBotType::CANNON)
    if (engine::Transform* part = specialBot_Cannon.transform.get()) {
      // Depth first: a child, its descendants, then the next sibling.
      std::vector<engine::Transform*> stack(part->children().rbegin(), part->children().rend());
      while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        specialBotCannonParts.emplace_back(*t);
        stack.insert(stack.end(), t->children().rbegin(), t->children().rend());
      }
    }

  engine::Random& rng = w.random();
  timeBetween_RandomDir = rng.Range(minTimeBetween_RandomDir, maxTimeBetween_RandomDir);
  timeBetween_CheckFly = rng.Range(minTimeBetween_CheckFly, maxTimeBetween_CheckFly);
  hasLongCollider = IsMounted() || IsDragon();

  if (playAudioType == PlayAudioType::DRAGON && audioBattleManager)
    if (engine::AudioSource* s = specialBot_Dragon.fireAudio.get())
      audioBattleManager->RegisterFireDragon(*s);
  m_health = health;
}

void PlayerMovement::OnDisable() {
  if (GameController* gc = releaseTo_.get()) ++gc->unitsReleased;
}

// ---------------------------------------------------------------- decisions

void PlayerMovement::Update() {
  Decide();
  if (!gameController) return;
  const uint64_t frame = gameClock ? gameClock->frameCount() : 0;
  if (gameController->decideAhead.Wants(frame)) gameController->decideAhead.Visit(frame, AheadLines(false));
}

WalkAhead::Lines PlayerMovement::AheadLines(bool withBody) const {
  // Bytes of a placement that a read or a write of it touches, from the local position on.
  constexpr size_t kPlacement = 120;
  WalkAhead::Lines l;
  // The behaviour's head and its per-step fields, one block: they follow each other.
  l.Add(this, static_cast<size_t>(reinterpret_cast<const char*>(&lastSnapSin_ + 1) -
                                  reinterpret_cast<const char*>(this)));
  if (isDead) return l;  // a fallen unit's steps stop at its flags
  if (thisTR) {
    const char* placement = reinterpret_cast<const char*>(&thisTR->localPosition());
    size_t bytes = kPlacement;
    // A machine's physics step also reads its transform's departures count, to trust the turning
    // part it keeps: the line past the placement that holds it is asked for with the placement.
    if (withBody && IsMachine()) {
      const char* departures = static_cast<const char*>(thisTR->departuresAddress()) + sizeof(uint32_t);
      if (departures > placement + bytes) bytes = static_cast<size_t>(departures - placement);
    }
    l.Add(placement, bytes);
  }
  if (withBody) l.Add(thisRB, sizeof(engine::Rigidbody));  // only the physics step moves it
  // The physics step adds its target's placement as it found it (the records were just read, so
  // this costs no wait), or a machine's turning part. The decision's record stops here: asking for
  // its target's lines as well measured slower, at 1500 units and at 20000 alike.
  if (!withBody) return l;
  const PlayerMovement* t = targetEnemy ? targetEnemy->playerMovement.get() : nullptr;
  if (!t || !t->thisTR) return l;
  // Nothing is read through the lines, so the part as last taken does, stale or not.
  const engine::Transform* part = withBody && IsMachine() ? machinePart_ : nullptr;
  l.Add(&(part ? part : t->thisTR)->localPosition(), kPlacement);
  return l;
}

bool PlayerMovement::ReadsAhead() const {
  if (!gameController) return false;
  const size_t units = gameController->bots ? gameController->bots->size() : 0;
  return units >= gameController->decideAhead.minWalk || units >= gameController->moveAhead.minWalk;
}

engine::Transform* PlayerMovement::MachineTransform() {
  const uint32_t seen = thisTR->departuresBelow();
  if (machinePart_ && seen == machinePartSeen_) return machinePart_;
  engine::Transform* part = MachinePart().transform.get();
  // Kept only inside the unit's own tree, where the departures count tells when it may have gone.
  machinePart_ = part && part->IsChildOf(*thisTR) ? part : nullptr;
  machinePartSeen_ = seen;
  return part;
}

const SpecialBot_Machine& PlayerMovement::MachinePart() const {
  return specialBotType == SpecialBotType::CANNON     ? specialBot_Cannon
         : specialBotType == SpecialBotType::CATAPULT ? specialBot_Catapult
                                                      : specialBot_Ballista;
}

void PlayerMovement::Decide() {
  if (die) {
    die = false;
    Die();
  }
  if (stay || isDead) return;
  if (gameController && gameController->canPlay) {
    FindNextMove();
  } else if (currentMovementState != MovementState::IDLE) {
    currentMovementState = lastMovementState = MovementState::IDLE;
    Animation_Idle();
  }
}

void PlayerMovement::CheckForTarget() {
  if (!gameController) return;
  const Vec3 pos = thisTR->position();
  if (specialBotType == SpecialBotType::RANGED_HORSEMAN && weaponRanged)
    targetEnemy = gameController->GetNearestTarget(pos, this, weaponRanged->minDist * 2.0f);
  else
    targetEnemy = gameController->GetNearestTarget(pos, this);
}

bool PlayerMovement::TargetStays() const {
  const PlayerMovement* t = targetEnemy ? targetEnemy->playerMovement.get() : nullptr;
  return t && !t->isDead && t->currentMovementState != MovementState::START_FLYING;
}

void PlayerMovement::FindNextMove() {
  if (currentMovementState == MovementState::START_FLYING) return;
  if (currentMovementState == MovementState::GET_HIT && Now() - lastTime_GetHit < timeStayStill_GetHit)
    return;
  if (hasSpecialRotateSpeed) {
    if (!IsOutOfBounds()) {
      currentMovementState = MovementState::RUN;
      return;
    }
    StopRoutine(kSlowTurn);
    rotateSpeed = startRotateSpeed;
    CheckForTarget();
    hasSpecialRotateSpeed = false;
  }
  if (!TargetStays()) {
    CheckForTarget();
    if (!targetEnemy) {
      currentMovementState = MovementState::IDLE;
      return;
    }
  }
  if (IsDragon() && ShouldFly()) {
    StartFlying();
    return;
  }
  HandleTargetDistance();
}

float PlayerMovement::LongColliderDistance(const Vec3& otherPos) const {
  return glm::distance(otherPos, thisCollider->ClosestPointOnBounds(otherPos)) + 0.5f;
}

void PlayerMovement::HandleTargetDistance() {
  PlayerMovement* target = targetEnemy ? targetEnemy->playerMovement.get() : nullptr;
  if (!target) return;
  const float d = target->GetColliderDistance(thisTR->position());
  dist = d;
  if (d <= walkBackDistance && !target->IsMounted()) {
    if (IsOutOfBounds()) {
      currentMovementState = MovementState::ATTACK;
      lastTime_WalkBack = kNever;
    } else if (lastTime_WalkBack == kNever) {
      lastTime_WalkBack = Now();
      currentMovementState = MovementState::MOVE_BACKWARD;
    } else if (Now() - lastTime_WalkBack > timeBetween_WalkBack) {
      currentMovementState = MovementState::ATTACK;
      lastTime_WalkBack = kNever;
    }
    return;
  }
  lastTime_WalkBack = kNever;
  if (specialBotType == SpecialBotType::RANGED_HORSEMAN && weaponRanged && d < weaponRanged->minDist &&
      !hasSpecialRotateSpeed)
    StartSpecialRotateSpeed();
  if (d <= hitDistance && (!IsMounted() || !hasSpecialRotateSpeed) &&
      target->currentMovementState != MovementState::START_FLYING)
    currentMovementState = MovementState::ATTACK;
  else if (d <= walkDistance && hitDistance > target->walkBackDistance)
    currentMovementState = MovementState::MOVE_FORWARD;
  else
    currentMovementState = MovementState::RUN;
}

bool PlayerMovement::IsOutOfBounds() const {
  if (!gameController) return false;
  const Vec3 p = thisTR->position();
  const auto& lo = gameController->minBounds;
  const auto& hi = gameController->maxBounds;
  return p.x < lo.x || p.z < lo.y || p.x > hi.x || p.z > hi.y;
}

// ---------------------------------------------------------------- physics steps

void PlayerMovement::FixedUpdate() {
  // Late in a battle most units lie dead: theirs is the short way, which only counts them into the
  // walk, without the set-up of the step's registers and frame.
  if (isDead || !thisRB) return CountAhead();
  StepAndCount();
}

void PlayerMovement::StepAndCount() {
  Step();
  CountAhead();
}

inline void PlayerMovement::CountAhead() {
  if (!gameController) return;
  const uint64_t step = std::bit_cast<uint64_t>((gameClock ? *gameClock : world().time()).timePrecise());
  if (gameController->moveAhead.Wants(step)) HandAhead(step);
}

void PlayerMovement::HandAhead(uint64_t step) {
  gameController->moveAhead.Visit(step, AheadLines(true));
}

inline void PlayerMovement::Step() {
  if (!gameController || !gameController->canPlay) {
    if (currentMovementState != MovementState::START_FLYING) KeepUpright(true);
    return;
  }
  // Neither the move (a request for the physics step) nor the animation it may start turns the unit:
  // one reading of its heading serves both stages.
  // The turn reaches its target's placement through the target's behaviour: that line is asked for
  // now, to arrive while the move is made. The move only requests and sets animation values, so the
  // target found now is still the one there for the turn.
  PlayerMovement* target = targetEnemy ? targetEnemy->playerMovement.get() : nullptr;
  if (target) __builtin_prefetch(&target->thisTR);
  const engine::Quat rot = thisTR->rotationInline();
  Vec3 fwd, right;
  YawAxes(rot, fwd, right);
  MoveStep(fwd);
  if (currentMovementState != MovementState::START_FLYING) TurnStep(target, rot, fwd, right);
}

void PlayerMovement::KeepUpright(bool zeroHeight) {
  engine::Quat upright;
  Yaw(YawOf(thisTR->rotation()), upright);
  thisRB->SetRotation(upright);
  if (zeroHeight) {
    Vec3 p = thisTR->position();
    p.y = 0.0f;
    thisRB->MovePosition(p);
  }
}

void PlayerMovement::EnterState() {
  if (currentMovementState == lastMovementState) return;
  lastMovementState = currentMovementState;
  switch (currentMovementState) {
    case MovementState::IDLE:
      Animation_Idle();
      break;
    case MovementState::RUN:
      Animation_Move(0);
      break;
    case MovementState::ATTACK:
      Animation_Attack();
      break;
    case MovementState::MOVE_FORWARD:
      Animation_Move(1);
      break;
    case MovementState::MOVE_BACKWARD:
      Animation_Move(-1);
      break;
    case MovementState::START_FLYING:
      Animation_StartFlying();
      break;
    case MovementState::GET_HIT:
      break;
  }
}

void PlayerMovement::MoveStep(const Vec3& fwd) {
  EnterState();
  // The body is on this object: its placement is this transform's, read without going through it.
  Vec3 p = thisTR->position();
  switch (currentMovementState) {
    case MovementState::RUN:
      p += fwd * runSpeed;
      break;
    case MovementState::ATTACK:
      if (IsMounted()) p += fwd * runSpeed;  // riders charge through
      break;
    case MovementState::MOVE_FORWARD:
      p += fwd * walkSpeed;
      break;
    case MovementState::MOVE_BACKWARD:
      p -= fwd * walkSpeed;
      break;
    case MovementState::IDLE:
      break;
    case MovementState::START_FLYING:
    case MovementState::GET_HIT:
      return;
  }
  p.y = 0.0f;
  thisRB->MovePosition(p);
}

// Into the step: called from there alone, and a call would put the heading and both axes through
// memory and save and restore the registers of two large frames on every step of every unit.
[[gnu::always_inline]] inline void PlayerMovement::TurnStep(PlayerMovement* target, const engine::Quat& rot,
                                                            const Vec3& fwd, const Vec3& right) {
  // The record's transform is the target behaviour's own object's, gone only with the behaviour, so
  // it is read through the behaviour's cached pointer (set on waking) without a second handle lookup.
  engine::Transform* targetTR = !target          ? nullptr
                                : target->thisTR ? target->thisTR
                                                 : targetEnemy->transform.get();
  if (!target || !targetTR) {
    KeepUpright(false);
    return;
  }
  const Vec3 pos = thisTR->position();
  Vec3 aim = targetTR->positionInline();
  if (specialBotType == SpecialBotType::HORSE) aim -= right;  // pass the target on its right-hand side
  const float now = Now();
  if (now - lastTime_RandomDir >= timeBetween_RandomDir) {
    engine::Random& rng = world().random();
    timeBetween_RandomDir = rng.Range(minTimeBetween_RandomDir, maxTimeBetween_RandomDir);
    lastTime_RandomDir = now;
    randomDirX = rng.Range(minRandomDirX, maxRandomDirX);
  }
  aim += right * randomDirX;
  aim.y = pos.y;

  auto facing = [&](const Vec3& point) {
    if (IsMounted() && hasSpecialRotateSpeed) return false;
    return Faces(fwd, point - pos, kFacingCone);
  };

  float degrees = 0.0f, c = 1.0f, s = 0.0f;
  bool halfAngle = true;
  if (facing(aim)) {
    // The same direction, bit for bit, gives the same turn: the arc tangent, sine and cosine are
    // skipped for it. Only a finite turn, which has zero pitch and roll parts, is kept.
    const Vec3 dir = aim - pos;
    if (SameBits(dir.x, lastSnapX_) && SameBits(dir.z, lastSnapZ_)) {
      c = lastSnapCos_;
      s = lastSnapSin_;
    } else {
      degrees = YawTowards(dir);
      halfAngle = HeadingHalfAngle(degrees, c, s);
      if (halfAngle) {
        lastSnapX_ = dir.x;
        lastSnapZ_ = dir.z;
        lastSnapCos_ = c;
        lastSnapSin_ = s;
      }
    }
  } else {
    rotateSpeedSign = LocalX(*thisTR, rot, pos, aim) > 0.0f ? 1 : -1;
    degrees = YawOf(rot) + rotateSpeed * static_cast<float>(rotateSpeedSign) * kTurnFactor;
    halfAngle = HeadingHalfAngle(degrees, c, s);
  }
  // Written at once rather than requested for the physics step: the write marks the whole body below
  // as moved, which costs least while this unit's transforms are still in the cache. The body's
  // transform is this one.
  SetTurn(*thisTR, halfAngle, c, s, degrees);
  if (!IsMachine()) return;
  engine::Transform* part = MachineTransform();
  if (!part) return;
  Vec3 aim2 = targetTR->position();
  aim2.y = part->position().y;
  if (facing(aim2)) {
    if (ReadsAhead())
      part->LookAt(aim2);
    else
      LookAtAim(*part, aim2);
  } else {
    rotateSpeedSign_Special = part->InverseTransformPoint(aim2).x > 0.0f ? 1 : -1;
    const float partYaw = YawOf(part->rotation());
    engine::Quat partTurned;
    Yaw(partYaw + static_cast<float>(rotateSpeedSign_Special) * kMachineTurn * kTurnFactor, partTurned);
    part->SetRotation(partTurned);
  }
}

void PlayerMovement::LookAtAim(engine::Transform& part, const Vec3& aim) {
  // While crew and target stand, the direction comes again bit for bit, and its look rotation with
  // it: a small battle keeps the last one. A big one does not (its caller looks as LookAt does): the
  // record lies beyond the lines its walk asks for ahead, and there crews and targets seldom stand.
  const Vec3 dir = aim - part.position();
  if (glm::dot(dir, dir) < 1e-12f) return;  // as LookAt: no turn
  if (!SameBits(dir.x, lastPartLook_.x) || !SameBits(dir.y, lastPartLook_.y) ||
      !SameBits(dir.z, lastPartLook_.z)) {
    lastPartLook_ = dir;
    lastPartTurn_ = engine::LookRotation(dir, engine::kUp);
  }
  part.SetRotation(lastPartTurn_);
}

// ---------------------------------------------------------------- routines

engine::Routine PlayerMovement::JitterRun() {
  do {
    runSpeed = startRunSpeed * (1.0f + world().random().Range(-0.25f, 0.25f));
    co_await engine::WaitForSeconds{world().random().Range(3.0f, 30.0f)};
  } while (!isDead);
}

engine::Routine PlayerMovement::JitterWalk() {
  do {
    walkSpeed = startWalkSpeed * (1.0f + world().random().Range(-0.25f, 0.25f));
    co_await engine::WaitForSeconds{world().random().Range(3.0f, 30.0f)};
  } while (!isDead);
}

engine::Routine PlayerMovement::JitterTurn() {
  do {
    if (!hasSpecialRotateSpeed) rotateSpeed = startRotateSpeed * (1.0f + world().random().Range(0.0f, 2.0f));
    co_await engine::WaitForSeconds{world().random().Range(3.0f, 30.0f)};
  } while (!isDead);
}

void PlayerMovement::StartSpecialRotateSpeed() {
  if (hasSpecialRotateSpeed) return;
  StartRoutine(kSlowTurn, SlowTurn());
}

engine::Routine PlayerMovement::SlowTurn() {
  hasSpecialRotateSpeed = true;
  rotateSpeed = specialRotateSpeed;
  co_await engine::WaitForSeconds{world().random().Range(3.0f, 6.0f)};
  rotateSpeed = startRotateSpeed;
  CheckForTarget();
  hasSpecialRotateSpeed = false;
}

// ---------------------------------------------------------------- damage and death

void PlayerMovement::ReceiveDamage(float dmg, bool canBeBlocked, bool canAlwaysBeBlocked) {
  if (isDead) return;
  m_health -= invincible ? 0.0f : dmg;
  if (m_health <= 0.0f) {
    Die();
    return;
  }
  if (canAlwaysBeBlocked || (canBeBlocked && canBlock)) return;
  if (specialBotType == SpecialBotType::GIANT || IsMounted() || isBoss) return;
  Animation_GetHit();
}

void PlayerMovement::ReceiveDamage(float dmg, bool canBeBlocked, BotInfo* attacker) {
  ReceiveDamage(dmg, canBeBlocked, false);
  if (!changeTarget || !attacker) return;
  changeTarget = false;  // once per lifetime, over all battles
  const PlayerMovement* a = attacker->playerMovement.get();
  engine::Transform* at = attacker->transform.get();
  if (!a || !at) return;
  const Vec3 pos = thisTR->position();
  if (targetEnemy && targetEnemy->transform) {
    const float toTarget = glm::distance(pos, targetEnemy->transform->position());
    if (toTarget - glm::distance(pos, at->position()) <= kRetargetMargin) return;
  }
  if (a->currentMovementState != MovementState::START_FLYING) targetEnemy = attacker;
}

void PlayerMovement::OnCollisionEnter(const engine::Collision& contact) {
  if (!IsMounted() || isDead || !gameController || !contact.gameObject) return;
  engine::GameObject& other = *contact.gameObject;
  if (!other.CompareTag(tags::kPlayer)) return;
  BotInfo* info = gameController->bots->FindObject(other);
  PlayerMovement* pm = info ? info->playerMovement.get() : nullptr;
  collisionPlayerMovement = pm;
  if (!pm || pm->isPlayer == isPlayer || pm->isDead) return;
  const float now = Now();
  if (now - lastTime_CollisionDamage > timeBetween_CollisionDamage) {
    lastTime_CollisionDamage = now;
    ReceiveDamage(kRamDamage, false, false);
    pm->ReceiveDamage(kRamDamage, false, playerBotInfo);
  }
}

void PlayerMovement::Die() {
  if (isDead) return;
  if (hasCameraOnHead) {
    hasCameraOnHead = false;
    if (uimanager) uimanager->NextCamera();
  }
  if (audioToStop) {
    audioToStop->Stop();
    audioToStop = nullptr;
  }
  isDead = true;
  // A fallen unit neither decides nor moves: it leaves the step walks until it is reset. Not where
  // the walks are long enough to read ahead: there each visit, a fallen unit's too, keeps the
  // reading-ahead in step with the last walk's record, and leaving would put it out of step.
  if (!ReadsAhead()) world().SetResting(*this, true);
  if (auto* m = weaponMelee.get()) m->canAttack = false;
  if (auto* m = weaponMelee2.get()) m->canAttack = false;
  if (auto* b = weaponBomb.get(); b && !b->exploded) {
    b->Explode();
    b->Reset();
  }
  if (gameController) gameController->BotDied(isPlayer);
  Animation_Die();
  if (teamSprite) teamSprite->SetActive(false);
  if (thisCollider) thisCollider->SetEnabled(false);
  if (thisRB) thisRB->SetKinematic(true);
  if (IsMachine()) {
    const SpecialBot_Machine& m = specialBotType == SpecialBotType::CANNON     ? specialBot_Cannon
                                  : specialBotType == SpecialBotType::CATAPULT ? specialBot_Catapult
                                                                               : specialBot_Ballista;
    if (engine::Collider* c = m.collider.get()) c->SetEnabled(false);
  }
  if (specialBotType == SpecialBotType::DRAGON)
    if (auto* s = specialBot_Dragon.fireAudio.get()) s->Stop();
}

void PlayerMovement::HittedTarget() {
  if (playAudioType == PlayAudioType::BATTLE && audioBattleManager)
    audioBattleManager->PlayAudio_Battle(thisTR->position());
}

// ---------------------------------------------------------------- flight

bool PlayerMovement::ShouldFly() {
  if (hasFlought || !gameController) return false;
  const float now = Now();
  if (lastTime_CheckFly == kNever) lastTime_CheckFly = now;
  if (now - lastTime_CheckFly < timeBetween_CheckFly) return false;
  timeBetween_CheckFly = world().random().Range(minTimeBetween_CheckFly, maxTimeBetween_CheckFly);
  if (gameController->GetRemainingBots(isPlayer) < kMinUnitsToFly) {
    hasFlought = true;
    return false;
  }
  if (!gameController->HasFlyingTroop(isPlayer)) {
    hasFlought = true;
    return true;
  }
  return false;
}

void PlayerMovement::StartFlying() {
  invincible = true;
  if (gameController) gameController->SetFlying(true, isPlayer);
  currentMovementState = MovementState::START_FLYING;
  if (thisCollider) thisCollider->SetEnabled(false);
  if (teamSprite) teamSprite->SetActive(false);
  if (FlyAnimation* f = flyAnimation.get()) f->Begin();
}

void PlayerMovement::StopFlying() {
  invincible = false;
  if (gameController) gameController->SetFlying(false, isPlayer);
  currentMovementState = MovementState::IDLE;
  SetBool(animator, AnimationHash::FLY, false);
  ResetDragonWeapon();
  Animation_Idle();
  if (teamSprite) teamSprite->SetActive(true);
  if (thisCollider) thisCollider->SetEnabled(true);
}

void PlayerMovement::ResetDragonWeapon() {
  if (specialBotType != SpecialBotType::DRAGON) return;
  DragonBreath::Stretch(specialBot_Dragon, 0.0f, 0.2f);
  if (auto* p = specialBot_Dragon.particle.get()) p->Stop();
  if (auto* s = specialBot_Dragon.fireAudio.get()) s->Stop();
}

// ---------------------------------------------------------------- animation

namespace {
engine::Animator* MachineAnimator(const PlayerMovement& pm) {
  switch (pm.specialBotType) {
    case SpecialBotType::CANNON:
      return pm.specialBot_Cannon.animator.get();
    case SpecialBotType::CATAPULT:
      return pm.specialBot_Catapult.animator.get();
    case SpecialBotType::BALLISTA:
      return pm.specialBot_Ballista.animator.get();
    default:
      return nullptr;
  }
}
engine::Animator* HorseAnimator(const PlayerMovement& pm) {
  return pm.IsMounted() ? pm.specialBot_Horse.animator.get() : nullptr;
}
}  // namespace

void PlayerMovement::Animation_Idle() {
  if (!animatorReady_) return;
  SetBool(animator, AnimationHash::ATTACK, false);
  SetBool(animator, AnimationHash::MOVE, false);
  engine::Animator* m = MachineAnimator(*this);
  SetBool(m, AnimationHash::MOVE_BACK, false);
  SetBool(m, AnimationHash::MOVE, false);
  SetBool(HorseAnimator(*this), AnimationHash::MOVE, false);
}

void PlayerMovement::Animation_Move(int speed) {
  SetBool(animator, AnimationHash::MOVE, true);
  if (animator) animator->SetInteger(AnimationHash::SPEED, speed);
  SetBool(animator, AnimationHash::ATTACK, false);
  engine::Animator* m = MachineAnimator(*this);
  SetBool(m, AnimationHash::MOVE_BACK, speed == -1);
  SetBool(m, AnimationHash::MOVE, speed != -1);
  SetBool(HorseAnimator(*this), AnimationHash::MOVE, true);
}

void PlayerMovement::Animation_Attack() {
  SetBool(animator, AnimationHash::ATTACK, true);
  SetBool(animator, AnimationHash::MOVE, false);
  engine::Animator* m = MachineAnimator(*this);
  SetBool(m, AnimationHash::MOVE_BACK, false);
  SetBool(m, AnimationHash::MOVE, false);
  SetBool(HorseAnimator(*this), AnimationHash::MOVE, true);  // the horse keeps running
}

void PlayerMovement::Animation_GetHit() {
  if (audioToStop) {
    audioToStop->Stop();
    audioToStop = nullptr;
  }
  lastTime_GetHit = Now();
  currentMovementState = lastMovementState = MovementState::GET_HIT;
  SetBool(animator, AnimationHash::ATTACK, false);
  SetBool(animator, AnimationHash::MOVE, false);
  SetTrigger(animator, AnimationHash::GET_HIT);
  engine::Animator* m = MachineAnimator(*this);
  SetBool(m, AnimationHash::MOVE, false);
  SetBool(m, AnimationHash::MOVE_BACK, false);
}

void PlayerMovement::Animation_Die() {
  if (animator) {
    animator->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
    animator->SetBool(AnimationHash::ATTACK, false);
    animator->SetBool(AnimationHash::MOVE, false);
    animator->SetTrigger(AnimationHash::DIE);
  }
  if (engine::Animator* m = MachineAnimator(*this)) {
    m->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
    m->SetBool(AnimationHash::MOVE, false);
    m->SetBool(AnimationHash::MOVE_BACK, false);
    m->ResetTrigger(AnimationHash::ATTACK);
    m->SetTrigger(AnimationHash::DIE);
  }
  if (engine::Animator* h = HorseAnimator(*this)) {
    h->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
    h->SetBool(AnimationHash::MOVE, false);
    h->SetTrigger(AnimationHash::DIE);
  }
  if (specialBotType == SpecialBotType::DRAGON) ResetDragonWeapon();
  if (specialBotType == SpecialBotType::MAGE)
    if (auto* p = specialBot_Mage.chargeParticle.get()) p->Stop();
}

void PlayerMovement::Animation_StartFlying() {
  if (!animatorReady_) return;
  SetBool(animator, AnimationHash::ATTACK, false);
  SetBool(animator, AnimationHash::MOVE, false);
  SetBool(animator, AnimationHash::FLY, true);
  ResetDragonWeapon();
}

// ---------------------------------------------------------------- animation events

void PlayerMovement::OnAnimationEvent(const engine::AnimationEvent& e) {
  using Call = void (*)(PlayerMovement&, const engine::AnimationEvent&);
  struct Entry {
    std::string_view name;
    Call call;
  };
  static constexpr Entry kEvents[] = {
      {"AnimationEvent_AttackMelee", [](PlayerMovement& p, const auto&) { p.AnimationEvent_AttackMelee(); }},
      {"AnimationEvent_AttackMelee1",
       [](PlayerMovement& p, const auto&) { p.AnimationEvent_AttackMelee1(); }},
      {"AnimationEvent_AttackMelee2",
       [](PlayerMovement& p, const auto&) { p.AnimationEvent_AttackMelee2(); }},
      {"AnimationEvent_AttackRanged",
       [](PlayerMovement& p, const auto&) { p.AnimationEvent_AttackRanged(); }},
      {"AnimationEvent_AttackRangedNoSound",
       [](PlayerMovement& p, const auto&) { p.AnimationEvent_AttackRangedNoSound(); }},
      {"AnimationEvent_AttackRanged2",
       [](PlayerMovement& p, const auto&) { p.AnimationEvent_AttackRanged2(); }},
      {"AnimationEvent_Reload", [](PlayerMovement& p, const auto&) { p.AnimationEvent_Reload(); }},
      {"AnimationEvent_Reset", [](PlayerMovement& p, const auto&) { p.AnimationEvent_Reset(); }},
      {"AnimationEvent_HitGround",
       [](PlayerMovement& p, const auto& ev) { p.AnimationEvent_HitGround(ev.intParameter); }},
      {"AnimationEvent_Charge", [](PlayerMovement& p, const auto&) { p.AnimationEvent_Charge(); }},
      {"AnimationsCompleted", [](PlayerMovement& p, const auto&) { p.AnimationsCompleted(); }},
  };
  for (const Entry& entry : kEvents)
    if (e.name == entry.name) return entry.call(*this, e);
}

void PlayerMovement::AnimationEvent_AttackMelee() {
  AttackMelee1();
  AttackMelee2();
  if (IsMounted() && !hasSpecialRotateSpeed) StartSpecialRotateSpeed();
}

void PlayerMovement::AttackMelee1() {
  WeaponMelee* w = weaponMelee.get();
  if (!w) return;
  if (specialBotType != SpecialBotType::DRAGON) {
    w->Attack();
    return;
  }
  if (auto* p = specialBot_Dragon.particle.get()) p->Play();
  DragonBreath::Stretch(specialBot_Dragon, 10.0f, 0.5f);
  if (currentMovementState == MovementState::START_FLYING)
    w->Attack();
  else
    w->AttackDPS();
  if (playAudioType == PlayAudioType::DRAGON)
    if (auto* s = specialBot_Dragon.fireAudio.get()) s->Play();
}

void PlayerMovement::AttackMelee2() {
  if (WeaponMelee* w = weaponMelee2.get()) w->Attack();
}

void PlayerMovement::AnimationEvent_Reset() {
  if (auto* w = weaponMelee.get()) w->Reset();
  if (auto* w = weaponMelee2.get()) w->Reset();
  if (specialBotType == SpecialBotType::DRAGON) ResetDragonWeapon();
}

void PlayerMovement::AnimationEvent_AttackRanged() {
  if (!weaponRanged || !targetEnemy) return;
  if (IsMachine()) {
    SetTrigger(MachineAnimator(*this), AnimationHash::ATTACK);  // the machine's clip raises the shot
  } else if (specialBotType == SpecialBotType::DRAGON_PROJECTILE &&
             currentMovementState == MovementState::START_FLYING) {
    AttackRanged(true, true);
  } else {
    AttackRanged(false, true);
  }
}

void PlayerMovement::AnimationEvent_AttackRangedNoSound() {
  if (weaponRanged && targetEnemy) AttackRanged(false, false);
}

void PlayerMovement::AnimationEvent_AttackRanged2() {
  if (specialBotType == SpecialBotType::MAGE && weaponRanged2 && targetEnemy) AttackRanged2(false);
}

void PlayerMovement::AnimationEvent_Reload() {
  if (auto* w = weaponRanged.get()) w->Reload();
}

void PlayerMovement::AnimationEvent_Charge() {
  if (specialBotType == SpecialBotType::MAGE)
    if (auto* p = specialBot_Mage.chargeParticle.get()) p->Play();
}

void PlayerMovement::AnimationsCompleted() {
  if (animator) animator->SetEnabled(false);
  if (engine::Animator* m = MachineAnimator(*this)) m->SetEnabled(false);
  if (engine::Animator* h = HorseAnimator(*this)) h->SetEnabled(false);
}

void PlayerMovement::AnimationEvent_HitGround(int id) {
  if (specialBotType != SpecialBotType::GIANT) return;
  WeaponMelee* fist = id == 2 ? weaponMelee.get() : id == 1 ? weaponMelee2.get() : nullptr;
  if (fist && particles_Manager) {
    Vec3 at = fist->transform().position();
    at.y = 0.0f;
    particles_Manager->PlayGiantParticle(at);
  }
  const float now = Now();
  if (now - lastTime_HittedTarget >= timeBetween_HittedTarget) {
    lastTime_HittedTarget = now;
    if (audioBattleManager) audioBattleManager->PlayAudio_GiantHit(thisTR->position());
  }
}

namespace {
void PlayFireSound(AudioBattleManager* a, PlayAudioType t, const Vec3& p, engine::AudioSource** m16Voice) {
  if (!a) return;
  switch (t) {
    case PlayAudioType::ARROW:
      a->PlayAudio_FireArrow(p);
      break;
    case PlayAudioType::PISTOL:
      a->PlayAudio_FirePistol(p);
      break;
    case PlayAudioType::MUSKET:
      a->PlayAudio_FireMusket(p);
      break;
    case PlayAudioType::CANNON:
      a->PlayAudio_FireCannon(p);
      break;
    case PlayAudioType::CATAPULT:
      a->PlayAudio_FireCatapult(p);
      break;
    case PlayAudioType::BALLISTA:
      a->PlayAudio_FireBallista(p);
      break;
    case PlayAudioType::MAGE:
      a->PlayAudio_FireMage(p);
      break;
    case PlayAudioType::M16: {
      engine::AudioSource* v = a->PlayAudio_FireM16(p);
      if (m16Voice) *m16Voice = v;
      break;
    }
    default:
      break;
  }
}
}  // namespace

void PlayerMovement::AttackRanged(bool straightAttack, bool playSound) {
  WeaponRanged* w = weaponRanged.get();
  engine::Transform* t = targetEnemy ? targetEnemy->transform.get() : nullptr;
  if (!w || !t) return;
  const Vec3 pos = thisTR->position();
  const Vec3 targetPos = t->position();
  const Vec3 to = targetPos - pos;
  const float len = glm::length(to);
  const bool straight = straightAttack || len <= 0.0f || glm::dot(thisTR->forward(), to / len) < kOffHeading;
  const bool fixRotationX = !(specialBotType == SpecialBotType::DRAGON_PROJECTILE &&
                              currentMovementState == MovementState::START_FLYING);
  if (straight)
    w->StraightAttack(len, isPlayer, fixRotationX);
  else
    w->Attack(len, targetPos, isPlayer, fixRotationX);
  if (playSound) PlayFireSound(audioBattleManager, playAudioType, pos, &audioToStop);
  if (specialBotType == SpecialBotType::MAGE)
    if (auto* p = specialBot_Mage.chargeParticle.get()) p->Stop();
}

void PlayerMovement::AttackRanged2(bool straightAttack) {
  WeaponRanged* w = weaponRanged2.get();
  engine::Transform* t = targetEnemy ? targetEnemy->transform.get() : nullptr;
  if (!w || !t) return;
  const Vec3 pos = thisTR->position();
  const Vec3 to = t->position() - pos;
  const float len = glm::length(to);
  const bool straight = straightAttack || len <= 0.0f || glm::dot(thisTR->forward(), to / len) < kOffHeading;
  const bool fixRotationX = !(specialBotType == SpecialBotType::DRAGON_PROJECTILE &&
                              currentMovementState == MovementState::START_FLYING);
  if (straight)
    w->StraightAttack(len, isPlayer, fixRotationX);
  else
    w->Attack(len, t->position(), isPlayer, fixRotationX);
  PlayFireSound(audioBattleManager, playAudioType, pos, nullptr);
}

// ---------------------------------------------------------------- battle lifecycle

void PlayerMovement::TintMarker() {
  // Team colours: cyan for the player, red for the enemy.
  if (teamSprite)
    if (auto* s = teamSprite->GetComponent<engine::SpriteRenderer>())
      s->color = isPlayer ? engine::ColorFromBytes(0, 252, 255) : engine::ColorFromBytes(220, 0, 0);
}

void PlayerMovement::SetIsPlayer(bool side) {
  isPlayer = side;
  TintMarker();
  if (auto* m = weaponMelee.get()) m->isPlayer = side;
  if (auto* m = weaponMelee2.get()) m->isPlayer = side;
  if (auto* b = weaponBomb.get()) b->isPlayer = side;
}

void PlayerMovement::Begin() {
  machinePart_ = nullptr;  // the machine's record is read afresh each battle
  if (specialBotType == SpecialBotType::SHIELD)
    if (engine::GameObject* s = specialBot_Shield.shield.get()) s->SetName(gameObject().name());
  StartRoutine(JitterRun());
  StartRoutine(JitterWalk());
  StartRoutine(JitterTurn());
}

void PlayerMovement::ResetEverything() {
  if (currentMovementState == MovementState::START_FLYING)
    if (FlyAnimation* f = flyAnimation.get()) f->Stop();
  StopAllRoutines();
  rotateSpeed = startRotateSpeed;
  hasSpecialRotateSpeed = false;

  if (thisCollider) thisCollider->SetEnabled(true);
  if (thisRB) thisRB->SetKinematic(false);
  hasFlought = isDead = hasCameraOnHead = false;
  world().SetResting(*this, false);
  targetEnemy = nullptr;
  lastTime_CheckFly = kNever;
  m_health = health;
  currentMovementState = lastMovementState = MovementState::IDLE;

  auto restore = [](engine::Animator* a) {
    if (!a) return;
    a->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
    a->SetEnabled(true);
    a->Rebind();
  };
  restore(animator);
  switch (specialBotType) {
    case SpecialBotType::CANNON:
      restore(specialBot_Cannon.animator.get());
      for (SpecialBotPart& p : specialBotCannonParts) p.Reset();
      if (auto* c = specialBot_Cannon.collider.get()) c->SetEnabled(true);
      break;
    case SpecialBotType::SHIELD:
      specialBot_Shield.arrowsCount = 0;
      break;
    case SpecialBotType::HORSE:
    case SpecialBotType::RANGED_HORSEMAN:
      restore(specialBot_Horse.animator.get());
      break;
    case SpecialBotType::CATAPULT:
    case SpecialBotType::BALLISTA: {
      SpecialBot_Machine& m =
          specialBotType == SpecialBotType::CATAPULT ? specialBot_Catapult : specialBot_Ballista;
      restore(m.animator.get());
      if (auto* c = m.collider.get()) c->SetEnabled(true);
      break;
    }
    default:
      break;
  }
  if (teamSprite) teamSprite->SetActive(true);
  // A spent bomb must be live again in the next battle, not only visible.
  if (auto* b = weaponBomb.get()) {
    b->Reset();
    b->gameObject().SetActive(true);
  }
}

}  // namespace game
