/*
 * Puts one or two units on an empty field and compares the state, yaw, health or position that a
 * decision, a physics step or a hit leaves behind. Some tests set canPlay and call Update and
 * FixedUpdate by hand, so that exactly one decision or one turn is measured; others call Begin and
 * let Frames or Run move the clock. In the hand-driven turning tests Update comes first, and the
 * steps after it follow the target wherever it is moved. Enemies are mostly held with stay, and
 * speeds and random ranges are set to 0 where an angle must come out exact. The last test builds
 * its own World, because there the order of waking is the point.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/physics/Collision.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/game/battle/BattleFixture.h"

namespace game::test {
namespace {

// One decision of a unit at the origin facing +z against a still target at distance d along +z.
struct DistanceCase {
  // Ends up as the suffix of the test's name, so gtest needs it unique within the suite and made
  // of letters and digits.
  const char* name;
  float d;
  SpecialBotType targetType;
  float targetWalkBack;
  // When set, the field's lower bounds are raised above the unit, which itself stays at the
  // origin.
  bool outOfBounds;
  MovementState expected;
};

class DistanceRules : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceRules, PickTheState) {
  const DistanceCase& c = GetParam();
  BattleFixture f;
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0});
  f.Unit("them", false, {0, 0, c.d}, 180, [&](PlayerMovement& pm) {
    pm.stay = true;
    pm.specialBotType = c.targetType;
    pm.walkBackDistance = c.targetWalkBack;
  });
  // The unit stands at 0, below a minimum of 1, so it is outside the field without being moved and
  // the distance to the target stays d.
  if (c.outOfBounds) f.gc->minBounds = {1, 1};
  f.gc->canPlay = true;
  // A single Update with no frame run before it, so the state read below is the outcome of one
  // decision at exactly distance d.
  me.Update();
  EXPECT_EQ(me.currentMovementState, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Movement, DistanceRules,
    ::testing::Values(DistanceCase{"AtHitDistanceAttacks", 3.0f, SpecialBotType::NOTHING, 1.5f, false,
                                   MovementState::ATTACK},
                      DistanceCase{"AtWalkBackDistanceBacksOff", 1.5f, SpecialBotType::NOTHING, 1.5f, false,
                                   MovementState::MOVE_BACKWARD},
                      DistanceCase{"WithinWalkDistanceWalks", 5.0f, SpecialBotType::NOTHING, 1.5f, false,
                                   MovementState::MOVE_FORWARD},
                      DistanceCase{"TargetThatWouldBackAwayIsRunAt", 5.0f, SpecialBotType::NOTHING, 3.0f,
                                   false, MovementState::RUN},
                      DistanceCase{"BeyondWalkDistanceRuns", 10.5f, SpecialBotType::NOTHING, 1.5f, false,
                                   MovementState::RUN},
                      DistanceCase{"NeverBacksAwayFromAHorse", 1.0f, SpecialBotType::HORSE, 1.5f, false,
                                   MovementState::ATTACK},
                      DistanceCase{"OutsideTheFieldAttacksInsteadOfBackingOff", 1.0f, SpecialBotType::NOTHING,
                                   1.5f, true, MovementState::ATTACK}),
    [](const auto& i) { return std::string(i.param.name); });

// The enemy stands 1 unit away, and with both speeds at 0 the gap stays the same however often the
// unit backs off.
TEST(Movement, BackOffCadence) {
  BattleFixture f;
  // Held in place, so only the clock decides between backing off and striking.
  PlayerMovement& me =
      f.Unit("me", true, {0, 0, 0}, 0, [](PlayerMovement& pm) { pm.walkSpeed = pm.runSpeed = 0; });
  f.Unit("them", false, {0, 0, 1}, 180, [](PlayerMovement& pm) { pm.stay = true; });
  me.stay = true;  // decisions are driven by hand below
  f.Begin();
  // Lifts stay for one Update only. Otherwise the Updates inside f.Frames would take decisions of
  // their own and use up the interval being measured.
  auto decide = [&] {
    me.stay = false;
    me.Update();
    me.stay = true;
    return me.currentMovementState;
  };
  EXPECT_EQ(decide(), MovementState::MOVE_BACKWARD);
  f.Frames(4);  // 0.08 s
  EXPECT_EQ(decide(), MovementState::MOVE_BACKWARD) << "still within 0.1 s";
  // Six frames of 0.02 s make 0.12 s, which is past the 0.1 s limit.
  f.Frames(2);
  EXPECT_EQ(decide(), MovementState::ATTACK);
  // No time passes between the strike and this decision, so it is the strike itself that lets the
  // unit back off anew, not the clock.
  EXPECT_EQ(decide(), MovementState::MOVE_BACKWARD) << "and backs off again";
}

struct TurnCase {
  const char* name;
  engine::Vec3 target;
  float expectedYaw;  // after one physics step, from yaw 0 at 50 x 0.03 degrees per step
};

class Turning : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turning, SnapsInsideTheConeElseTurnsByAFixedStep) {
  BattleFixture f;
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0}, 0, [](PlayerMovement& pm) {
    // With both ends of the range equal a random draw has one possible value, so the expected yaw
    // can be worked out from the target's position alone.
    pm.minRandomDirX = pm.maxRandomDirX = 0;
    // Without speed the unit stays at the origin, and the bearing to the target is simply atan2(x,
    // z).
    pm.runSpeed = pm.walkSpeed = 0;
  });
  f.Unit("them", false, GetParam().target, 0, [](PlayerMovement& pm) { pm.stay = true; });
  f.gc->canPlay = true;
  me.Update();
  me.FixedUpdate();
  // DeltaAngle gives a signed difference, so a turn to the left compares as -1.5 even if the yaw
  // is reported as 358.5.
  EXPECT_NEAR(engine::DeltaAngle(0, me.transform().eulerAngles().y), GetParam().expectedYaw, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Movement, Turning,
    ::testing::Values(TurnCase{"InsideTheConeSnaps", {0.1f, 0, 5}, std::atan2(0.1f, 5.0f) * engine::kRad2Deg},
                      TurnCase{"ToTheRightTurnsRight", {5, 0, 5}, 1.5f},
                      TurnCase{"ToTheLeftTurnsLeft", {-5, 0, 5}, -1.5f},
                      TurnCase{"StraightBehindTurnsLeft", {0, 0, -20}, -1.5f}),
    [](const auto& i) { return std::string(i.param.name); });

// A snap for an aim seen before gives exactly the turn it gave then, and a new aim its own turn.
TEST(Movement, ASnapFollowsItsAimThereAndBack) {
  BattleFixture f;
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0}, 0, [](PlayerMovement& pm) {
    pm.minRandomDirX = pm.maxRandomDirX = 0;
    pm.runSpeed = pm.walkSpeed = 0;
  });
  PlayerMovement& them = f.Unit("them", false, {0.1f, 0, 5}, 0, [](PlayerMovement& pm) { pm.stay = true; });
  f.gc->canPlay = true;
  me.Update();
  // Moves the target and makes one physics step without another Update, so the turn has to come
  // from the target's new position and not from the last decision.
  auto snapTo = [&](const engine::Vec3& at) {
    them.transform().SetPosition(at);
    me.FixedUpdate();
    return me.transform().rotation();
  };
  // Compares bit patterns, since == on floats treats 0.0 and -0.0 as equal and a tolerance would
  // hide a difference in the last bit.
  auto bits = [](const engine::Quat& q) {
    return std::array<uint32_t, 4>{std::bit_cast<uint32_t>(q.x), std::bit_cast<uint32_t>(q.y),
                                   std::bit_cast<uint32_t>(q.z), std::bit_cast<uint32_t>(q.w)};
  };
  const auto there = bits(snapTo({0.1f, 0, 5}));
  const auto again = bits(snapTo({0.1f, 0, 5}));
  // The mirrored aim shows that a step really turns the unit: if it stood still, or kept repeating
  // the first snap, the two equality checks below would hold all the same.
  const engine::Quat other = snapTo({-0.1f, 0, 5});
  const auto back = bits(snapTo({0.1f, 0, 5}));
  EXPECT_EQ(again, there);
  EXPECT_EQ(back, there);
  EXPECT_NEAR(engine::DeltaAngle(0, engine::QuatToEuler(other).y), std::atan2(-0.1f, 5.0f) * engine::kRad2Deg,
              1e-3);
}

// A crew's machine turns after the crew: 0.3 degrees a step toward the side of the target, or
// straight at it when the crew already faces the target.
struct MachineTurnCase {
  const char* name;
  engine::Vec3 target;
  float partTurn;  // world yaw of the part minus the crew's, after one step; NAN: faces the target
};

class MachineTurning : public ::testing::TestWithParam<MachineTurnCase> {};

// Makes a crew that turns but does not travel. Speeds of 0 hold it in place instead of stay, and
// the random part of its aim is removed, so the angles can be predicted.
PlayerMovement& StillCrew(BattleFixture& f) {
  using fixtures::FixtureKind;
  return f.Spawn(FixtureKind::CannonCrew, "crew", true, {0, 0, 0}, 0, [](PlayerMovement& pm) {
    pm.minRandomDirX = pm.maxRandomDirX = 0;
    pm.runSpeed = pm.walkSpeed = 0;
  });
}

TEST_P(MachineTurning, TurnsAFixedStepOrLooksStraightAtTheTarget) {
  BattleFixture f;
  PlayerMovement& crew = StillCrew(f);
  f.Unit("them", false, GetParam().target, 0, [](PlayerMovement& pm) { pm.stay = true; });
  f.gc->canPlay = true;
  crew.Update();
  crew.FixedUpdate();
  engine::Transform& part = *crew.specialBot_Cannon.transform;
  const float partYaw = part.eulerAngles().y;
  // NAN compares unequal even to itself, so this marker has to be found with isnan and not with
  // ==.
  if (std::isnan(GetParam().partTurn)) {
    // The bearing is taken from the part's own position, because a part that sits off the crew's
    // centre sees the target at a slightly different angle.
    const engine::Vec3 to = GetParam().target - part.position();
    EXPECT_NEAR(engine::DeltaAngle(std::atan2(to.x, to.z) * engine::kRad2Deg, partYaw), 0.0f, 1e-3);
  } else {
    // The crew turns in the same step, so the part is measured against the crew's new yaw; its
    // world yaw would mix the two turns.
    EXPECT_NEAR(engine::DeltaAngle(crew.transform().eulerAngles().y, partYaw), GetParam().partTurn, 1e-3);
  }
}

// The first target bears about 0.7 degrees from the crew, near enough to be faced at once. The
// other two bear about 50 degrees to either side, so there the part gains only its 0.3 degrees.
INSTANTIATE_TEST_SUITE_P(Movement, MachineTurning,
                         ::testing::Values(MachineTurnCase{"FacingLooksStraight", {0.1f, 0, 8}, NAN},
                                           MachineTurnCase{"ToTheRight", {6, 0, 5}, 0.3f},
                                           MachineTurnCase{"ToTheLeft", {-6, 0, 5}, -0.3f}),
                         [](const auto& i) { return std::string(i.param.name); });

// A machine that looks straight at its target ends up exactly as Transform::LookAt leaves it, for an
// aim seen just before as for one that moved along either axis or came back, whether the battle is
// small (the last look is kept) or big enough for its walks to read ahead (it is not).
TEST(Movement, AMachineLooksExactlyAsLookAtDoes) {
  for (const bool readsAhead : {false, true}) {
    BattleFixture f;
    PlayerMovement& crew = StillCrew(f);
    PlayerMovement& them = f.Unit("them", false, {0.1f, 0, 8}, 0, [](PlayerMovement& pm) { pm.stay = true; });
    // With a threshold of 0 even this battle of two units is big enough to read ahead.
    if (readsAhead) f.gc->moveAhead.minWalk = 0;
    f.gc->canPlay = true;
    crew.Update();
    engine::Transform& part = *crew.specialBot_Cannon.transform;
    auto bits = [](const engine::Quat& q) {
      return std::array<uint32_t, 4>{std::bit_cast<uint32_t>(q.x), std::bit_cast<uint32_t>(q.y),
                                     std::bit_cast<uint32_t>(q.z), std::bit_cast<uint32_t>(q.w)};
    };
    // In order: the starting aim, the same again, a move along z, back, a move along x, and back.
    // A kept look that checked only one axis, or was not replaced, would fail at one of these.
    const engine::Vec3 aims[] = {{0.1f, 0, 8}, {0.1f, 0, 8},  {0.1f, 0, 9},
                                 {0.1f, 0, 8}, {-0.1f, 0, 8}, {0.1f, 0, 8}};
    for (const engine::Vec3& at : aims) {
      them.transform().SetPosition(at);
      crew.FixedUpdate();
      const auto stepped = bits(part.rotation());
      // Overwrites the rotation the step produced, which is why that was copied first. The aim
      // uses the part's own height, so the expected look is level.
      part.LookAt({at.x, part.position().y, at.z});
      // The mode and the aim are printed because a failure inside these loops could not be placed
      // otherwise.
      EXPECT_EQ(stepped, bits(part.rotation())) << readsAhead << ": " << at.x << " " << at.z;
    }
  }
}

// The machine a crew turns is the one its record names: a record pointed at another part between
// battles turns that one, and a part taken away ends the turning.
TEST(Movement, ACrewTurnsTheMachineItsRecordNames) {
  BattleFixture f;
  PlayerMovement& crew = StillCrew(f);
  f.Unit("them", false, {6, 0, 5}, 0, [](PlayerMovement& pm) { pm.stay = true; });
  f.gc->canPlay = true;
  crew.Update();
  crew.FixedUpdate();
  auto turnOf = [&](const engine::Transform& t) {
    return engine::DeltaAngle(crew.transform().eulerAngles().y, t.eulerAngles().y);
  };
  EXPECT_NEAR(turnOf(*crew.specialBot_Cannon.transform), 0.3f, 1e-3);

  // A child of the crew carries the crew's yaw along, so its yaw relative to the crew is 0 until
  // something turns it.
  engine::GameObject& second = f.world.CreateObject("Machine2", &crew.transform());
  crew.specialBot_Cannon.transform = second.transform();
  // Stands for the start of the next battle, after the record was changed and before the step that
  // must use it.
  crew.Begin();
  crew.FixedUpdate();
  EXPECT_NEAR(turnOf(second.transform()), 0.3f, 1e-3);

  // Destroying and flushing takes the part away for good, and the handle in the record then reads
  // as empty, which the assertion below relies on.
  f.world.Destroy(second);
  f.world.FlushDestroyed();
  ASSERT_FALSE(crew.specialBot_Cannon.transform);
  const float before = crew.transform().eulerAngles().y;
  crew.FixedUpdate();  // nothing left to turn but the crew, and nothing reaches the old part
  // The enemy lies about 50 degrees to the right, so the crew still has yaw to gain and a step
  // that gave up without a machine would show.
  EXPECT_GT(engine::DeltaAngle(before, crew.transform().eulerAngles().y), 0.0f);
}

TEST(Movement, StopsWhenTheBattleStopsAndIdlesWithoutEnemies) {
  BattleFixture f;
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0});
  PlayerMovement& them = f.Unit("them", false, {0, 0, 40}, 180, [](PlayerMovement& pm) { pm.stay = true; });
  f.Begin();
  f.Frames(3);
  EXPECT_EQ(me.currentMovementState, MovementState::RUN);
  const float z = me.transform().position().z;
  EXPECT_GT(z, 1.0f) << "runs 10 units per physics step";
  f.gc->canPlay = false;
  f.Frames(2);
  EXPECT_EQ(me.currentMovementState, MovementState::IDLE);
  // Taken only after two frames without play, so a last move while the stop takes hold does not
  // count; from here on the position must not change.
  const float stopped = me.transform().position().z;
  f.Frames(3);
  EXPECT_FLOAT_EQ(me.transform().position().z, stopped);
  // Play is on again, so the idling below comes from the lack of enemies and not from a stopped
  // battle.
  f.gc->canPlay = true;
  them.Die();
  f.Frames(1);
  EXPECT_EQ(me.currentMovementState, MovementState::IDLE) << "no enemies left";
}

// ------------------------------------------------------------------ damage

struct HitCase {
  const char* name;
  // An empty function means a unit left at its defaults. It is handed to the fixture as it is, so
  // the fixture must not call it when empty: std::function throws in that case.
  std::function<void(PlayerMovement&)> shape;
  float dmg;
  bool canBeBlocked;
  float healthAfter;
  bool staggered;
  bool dead;
};

class Hits : public ::testing::TestWithParam<HitCase> {};

TEST_P(Hits, TakeHealthStaggerOrKill) {
  const HitCase& c = GetParam();
  BattleFixture f;
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0}, 0, c.shape);
  // An enemy 30 units away keeps the battle a real one while being too far off to add a blow of
  // its own.
  f.Unit("them", false, {0, 0, 30});
  f.Begin();
  me.ReceiveDamage(c.dmg, c.canBeBlocked, false);
  EXPECT_FLOAT_EQ(me.m_health, c.healthAfter);
  // Checked as an equality of two flags, so a stagger that should not happen fails just like a
  // missing one.
  EXPECT_EQ(me.currentMovementState == MovementState::GET_HIT, c.staggered);
  EXPECT_EQ(me.isDead, c.dead);
}

auto Shape(std::function<void(PlayerMovement&)> s) {
  return s;
}

// Units start with 100 health. Blocking spares the stagger and not the damage, and the boss and
// the giant likewise lose the full 30. An invincible unit is the reverse: it keeps its 100 after a
// hit of 500 but still staggers. A hit of exactly 100 leaves 0, which is dead, and a killing hit
// does not show as a stagger.
INSTANTIATE_TEST_SUITE_P(
    Damage, Hits,
    ::testing::Values(HitCase{"PlainHitStaggers", {}, 30, false, 70, true, false},
                      HitCase{"BlockedHitTakesHealthButNoStagger",
                              Shape([](PlayerMovement& p) { p.canBlock = true; }), 30, true, 70, false,
                              false},
                      HitCase{"UnblockableHitStaggersABlocker",
                              Shape([](PlayerMovement& p) { p.canBlock = true; }), 30, false, 70, true,
                              false},
                      HitCase{"ExactlyZeroKills", {}, 100, false, 0, false, true},
                      HitCase{"InvincibleTakesNothing", Shape([](PlayerMovement& p) { p.invincible = true; }),
                              500, false, 100, true, false},
                      HitCase{"BossNeverStaggers", Shape([](PlayerMovement& p) { p.isBoss = true; }), 30,
                              false, 70, false, false},
                      HitCase{"GiantNeverStaggers",
                              Shape([](PlayerMovement& p) { p.specialBotType = SpecialBotType::GIANT; }), 30,
                              false, 70, false, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Damage, FirstAttributedHitRetargetsOnlyWhenTheAttackerIsMoreThanTwoNearer) {
  // The target stands at 10, so a gap of 2.0 puts the attacker at 8 and the unit keeps its target;
  // at 7.9 it switches. The limit itself does not count as nearer.
  for (const auto& [gap, switches] : {std::pair{2.0f, false}, std::pair{2.1f, true}}) {
    BattleFixture f;
    auto still = [](PlayerMovement& pm) { pm.stay = true; };
    PlayerMovement& me = f.Unit("me", true, {0, 0, 0}, 0, still);
    f.Unit("target", false, {0, 0, 10}, 0, still);
    f.Unit("attacker", false, {0, 0, 10 - gap}, 0, still);
    // At distance 1 this one is 9 nearer than the target, so distance alone would make the unit
    // switch; what prevents it is that the first attributed hit is already spent.
    f.Unit("later", false, {0, 0, 1}, 0, still);
    f.Begin();
    me.targetEnemy = f.Info("target");
    me.ReceiveDamage(1, false, f.Info("attacker"));
    EXPECT_EQ(me.targetEnemy, switches ? f.Info("attacker") : f.Info("target")) << gap;
    // Put back by hand for the second hit. With the gap of 2.0 the first hit changed nothing, yet
    // it still used up the one chance.
    me.targetEnemy = f.Info("target");
    me.ReceiveDamage(1, false, f.Info("later"));
    EXPECT_EQ(me.targetEnemy, f.Info("target")) << "only the first attributed hit of a lifetime";
    // Reset clears the target but not the memory of the first hit, so the next hit leaves the
    // target null.
    f.gc->Reset();
    me.ReceiveDamage(1, false, f.Info("later"));
    EXPECT_EQ(me.targetEnemy, nullptr) << "not even in a later battle";
  }
}

TEST(Damage, RidersRamAtMostOncePerSecond) {
  BattleFixture f;
  auto horse = [](PlayerMovement& pm) {
    pm.stay = true;
    pm.specialBotType = SpecialBotType::HORSE;
    // Enough to outlive the whole test even without the limit: 10 contacts at 40 each would cost
    // 400.
    pm.health = 1000;
  };
  PlayerMovement& a = f.Unit("a", true, {0, 0, 0}, 0, horse);
  PlayerMovement& b = f.Unit("b", false, {0, 0, 1}, 0, horse);
  f.Begin();
  // The record given to a rider names the other one: toA carries b's object, and toB carries a's.
  engine::Collision toA{nullptr, nullptr, &b.gameObject()};
  engine::Collision toB{nullptr, nullptr, &a.gameObject()};
  for (int i = 0; i < 10; ++i) {  // contacts every 0.2 s for 2 s
    a.OnCollisionEnter(toA);
    b.OnCollisionEnter(toB);
    f.Run(0.2f);
  }
  // Each rider rams twice (at 0 s and just past 1 s): 2 x 20 dealt and 2 x 20 taken as self-damage.
  EXPECT_FLOAT_EQ(a.m_health, 1000 - 80);
  EXPECT_FLOAT_EQ(b.m_health, 1000 - 80);
}

TEST(Damage, DeathIsReportedOnceAndFreezesTheBody) {
  BattleFixture f;
  PlayerMovement& me = f.Unit("me", true, {0, 0, 0});
  f.Unit("them", false, {0, 0, 30});
  f.Begin();
  me.Die();
  me.Die();
  // A second Die and a hit on a dead unit must both leave the count of the fallen at 1.
  me.ReceiveDamage(500, false, false);
  EXPECT_EQ(f.gc->playerBotsDied, 1);
  EXPECT_FALSE(me.thisCollider->enabled());
  EXPECT_TRUE(me.thisRB->isKinematic());
  f.gc->Reset();
  EXPECT_FALSE(me.isDead);
  EXPECT_TRUE(me.thisCollider->enabled());
  EXPECT_FALSE(me.thisRB->isKinematic());
  EXPECT_FLOAT_EQ(me.m_health, me.health);
  // A fallen unit leaves the step walks. Shown again for the next battle it decides and moves again,
  // and so does one reset where it lies.
  for (const char* name : {"me", "them"}) f.Info(name)->gameObject->SetActive(true);
  f.Begin();
  f.Frames(3);
  EXPECT_EQ(me.currentMovementState, MovementState::RUN);
  // Read before Die, so even a move in the first frame after death would show up below.
  const float z = me.transform().position().z;
  EXPECT_GT(z, 1.0f);
  me.Die();
  f.Frames(2);
  EXPECT_FLOAT_EQ(me.transform().position().z, z);
  // No Begin follows: the battle is still on, and the reset alone has to bring the unit back into
  // it.
  me.ResetEverything();
  f.Frames(2);
  EXPECT_EQ(me.currentMovementState, MovementState::RUN);
  EXPECT_GT(me.transform().position().z, z);
}

// ------------------------------------------------------------------ take-off rule

TEST(Flight, DragonsTakeOffOnlyWithTenLeftAndNoOtherInTheAir) {
  // flies is the answer of ShouldFly, and givesUp is the value of hasFlought after that call. With
  // 9 left the dragon is refused for good, so hasFlought is set without a flight; with 12 left and
  // another in the air it is refused only for now and may ask again.
  struct Case {
    int left;
    bool otherFlying;
    bool flies;
    bool givesUp;
  };
  for (const Case& c :
       {Case{10, false, true, true}, Case{9, false, false, true}, Case{12, true, false, false}}) {
    BattleFixture f;
    PlayerMovement& d = f.Unit("dragon", true, {0, 0, 0}, 0, [](PlayerMovement& pm) {
      pm.stay = true;
      pm.specialBotType = SpecialBotType::DRAGON;
      pm.minTimeBetween_CheckFly = pm.maxTimeBetween_CheckFly = 0;
    });
    // No waiting time is left, so the answer depends only on the count and on the other flyer.
    d.timeBetween_CheckFly = 0;
    f.Begin();
    // Written after Begin so that this number stands during the check; only the dragon is really
    // on the field.
    f.gc->allPlayerBots = c.left;
    f.gc->SetFlying(c.otherFlying, true);
    EXPECT_EQ(d.ShouldFly(), c.flies) << c.left;
    EXPECT_EQ(d.hasFlought, c.givesUp) << c.left;
  }
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// Pools give a unit its side before it first wakes; the marker must still show that side.
TEST(Side, AMarkerTakesTheSideGivenBeforeTheUnitWoke) {
  for (bool isPlayer : {true, false}) {
    engine::World world;
    auto& go = world.CreateObject("unit");
    // Switched off before the components are added, so nothing wakes until SetActive(true) below,
    // by which time Setup has given the side.
    go.SetActive(false);
    auto& marker = world.CreateObject(tags::kTeamSprite, &go.transform());
    auto& sprite = marker.AddComponent<engine::SpriteRenderer>();
    go.AddComponent<engine::CapsuleCollider>();
    go.AddComponent<engine::Rigidbody>();
    go.AddComponent<PlayerMovement>();
    BotInfo info(go);
    info.Setup(isPlayer);
    go.SetActive(true);
    EXPECT_EQ(sprite.color,
              isPlayer ? engine::ColorFromBytes(0, 252, 255) : engine::ColorFromBytes(220, 0, 0));
  }
}

}  // namespace
}  // namespace game::test
