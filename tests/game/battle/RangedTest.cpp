/*
 * Plays out ranged attacks in a small battle world and checks what follows: launch speed and
 * pitch, hits, arrows stuck in shields, pool reuse, muzzle effects, voices, and the dust of a
 * giant's ground hit. A shot comes either from a bare weapon built by Gun or from a spawned unit
 * told to attack, and its projectile is then looked up in the pool of that weapon family. The
 * tests advance time through the fixture, so shots fired back to back share one instant. Outcomes
 * are read from lost health, from which pool copies are shown, and from the state of effects and
 * voices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/AnimationHash.h"
#include "game/battle/Arrow.h"
#include "game/battle/BasicPoolManager.h"
#include "game/battle/Bullet.h"
#include "game/battle/Bullet_Cannon.h"
#include "game/battle/Bullet_Explosion.h"
#include "game/battle/Particles_Manager.h"
#include "game/battle/WeaponMelee.h"
#include "game/battle/WeaponRanged.h"
#include "tests/game/battle/BattleFixture.h"

namespace game::test {
namespace {

using engine::Vec3;
using fixtures::FixtureKind;
using R = RangedWeaponType;

// Pins a unit in place with health far above the damage dealt here, so it neither walks off nor
// dies from a few hits while it is being measured. Whole numbers of this size are exact in a
// float, which lets the tests compare damage with plain equality.
void Still(PlayerMovement& pm) {
  pm.stay = true;
  pm.health = 100000;
  pm.walkSpeed = pm.runSpeed = 0;
}

// Here health is the full amount and m_health is what is left, so a unit that starts with 100000
// and is hit twice for 10 gives 20.
float Taken(const PlayerMovement& pm) {
  return pm.health - pm.m_health;
}

// Signed pitch in degrees; negative is nose up.
float Pitch(const engine::Quat& q) {
  // An angle above 180 is the same turn counted the other way round: 350 becomes -10, while 45
  // stays 45.
  const float x = engine::QuatToEuler(q).x;
  return x > 180.0f ? x - 360.0f : x;
}

// Angle between two directions seen from above.
float HeadingGap(Vec3 a, Vec3 b) {
  // Both vectors are copies, so flattening them leaves the caller's values alone. Without it a
  // difference in pitch would count as a difference in heading.
  a.y = b.y = 0;
  return engine::Angle(a, b);
}

// A hand-held weapon of one family, its muzzle at `at` looking along `yaw`, with no owner.
WeaponRanged& Gun(BattleFixture& f, R type, Vec3 at, float yaw = 0) {
  // The pools must exist before the weapon does. A test may have set up the scene already, with
  // its own pool size, or may call Gun twice and go on using a pool it fetched earlier, so this
  // helper relies on a repeated call leaving the existing pools as they are.
  f.RangedScene();
  auto& go = f.world.CreateObject("gun");
  // The object stays inactive until the muzzle, family and pose are set, so whatever the weapon
  // does on becoming active finds them filled in.
  go.SetActive(false);
  auto& muzzle = f.world.CreateObject("muzzle", &go.transform());
  auto& w = go.AddComponent<WeaponRanged>();
  w.projectileStartTransform = muzzle.transform();
  w.rangedWeaponType = type;
  // The muzzle is a child with no offset of its own, so placing the gun also puts the muzzle at
  // this point and turns it the same way.
  go.transform().SetPositionAndRotation(at, engine::EulerToQuat({0, yaw, 0}));
  go.SetActive(true);
  return w;
}

// Copies of a pool that are out (shown).
std::vector<engine::GameObject*> Out(BasicPoolManager& pool) {
  std::vector<engine::GameObject*> out;
  // Visibility is judged through the parents as well: a copy stuck in the shield of a hidden unit
  // does not count as out, even while its own active flag is on.
  for (const PoolData& pd : pool.list)
    if (pd.go->activeInHierarchy()) out.push_back(pd.go.get());
  return out;
}

// ---------------------------------------------------------------- launch

struct LaunchCase {
  const char* name;
  bool changeSpeed, rotate;
  float distance;
  // The launch speed and signed pitch the shot must end up with.
  float speed, pitch;
};

class Launch : public ::testing::TestWithParam<LaunchCase> {};

// The distance is turned into a fraction between minDist and maxDist, and that fraction picks both
// speed and pitch. For 12.5 it is (12.5 - 10) / (20 - 10) = 0.25, giving 20 + 0.25 * 20 = 25 and
// -10 - 0.25 * 20 = -15. Distances outside the range are held at its ends, so 4 behaves like 10
// and 45 like 20.
TEST_P(Launch, SpeedAndPitchFollowTheDistanceBetweenMinAndMax) {
  const LaunchCase& c = GetParam();
  BattleFixture f;
  WeaponRanged& w = Gun(f, R::BOW, {0, 1, 0});
  w.minDist = 10, w.maxDist = 20, w.minSpeed = 20, w.maxSpeed = 40, w.minRot = -10, w.maxRot = -30;
  w.shouldChangeSpeed = c.changeSpeed;
  w.shouldRotate = c.rotate;
  w.damage = 17;
  // The target lies 5 units away whatever distance the case passes in, so speed and pitch must
  // follow the argument and not the gap measured to the target.
  w.Attack(c.distance, {3, 1, 4}, true, true);
  EXPECT_FLOAT_EQ(w.speed, c.speed);
  EXPECT_NEAR(Pitch(w.tempRot), c.pitch, 1e-3f);
  EXPECT_LT(HeadingGap(w.tempRot * engine::kForward, {3, 0, 4}), 0.05f) << "yaw still aims at the target";

  const auto out = Out(*f.Pool(R::BOW));
  ASSERT_EQ(out.size(), 1u);
  const Arrow& a = *out[0]->GetComponent<Arrow>();
  EXPECT_FLOAT_EQ(a.speed, c.speed);
  EXPECT_EQ(a.damage, 17);
  EXPECT_TRUE(a.isPlayer);
  EXPECT_TRUE(a.col->enabled());
  EXPECT_EQ(out[0]->transform().position(), Vec3(0, 1, 0)) << "leaves from the muzzle";
}

INSTANTIATE_TEST_SUITE_P(Ranged, Launch,
                         ::testing::Values(LaunchCase{"AtMinDist", true, true, 10, 20, -10},
                                           LaunchCase{"Halfway", true, true, 15, 30, -20},
                                           LaunchCase{"QuarterWay", true, true, 12.5f, 25, -15},
                                           LaunchCase{"AtMaxDist", true, true, 20, 40, -30},
                                           LaunchCase{"NearerThanMin", true, true, 4, 20, -10},
                                           LaunchCase{"BeyondMax", true, true, 45, 40, -30},
                                           LaunchCase{"SpeedOffIsMaxSpeed", false, true, 12.5f, 40, -15},
                                           LaunchCase{"SpeedOffAndLevel", false, false, 12.5f, 40, 0},
                                           LaunchCase{"SpeedOnlyIsLevel", true, false, 15, 30, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each frame of the arc turns the arrow by the drop of that frame, also when the drop changes in flight
// (a shot's repeated drop is worked out once; a changed one must be worked out anew).
TEST(Launch, EveryFrameOfTheArcTurnsByThatFramesDrop) {
  BattleFixture f;
  // A height of 50 leaves the arrow room to fly through all the frames below without meeting the
  // ground, which would end the flight early.
  WeaponRanged& w = Gun(f, R::BOW, {0, 50, 0});
  w.Attack(15, {3, 50, 4}, true, true);
  const auto out = Out(*f.Pool(R::BOW));
  ASSERT_EQ(out.size(), 1u);
  Arrow& a = *out[0]->GetComponent<Arrow>();
  // Written as the flight writes it, beside the arrow.
  engine::Transform& plain = f.world.CreateObject("plain", a.transform().parent()).transform();
  // The repeated 30 and 55 cover a drop that stays the same between frames. The rest cover a
  // change, a stop at zero, a return to an earlier value and a turn the other way.
  for (const float speed : {30.0f, 30.0f, 30.0f, 55.0f, 55.0f, 0.0f, 30.0f, -30.0f}) {
    a.rotateSpeed = speed;
    // This has to be read before the frame runs, because the frame overwrites it and the expected
    // rotation is built on top of it.
    const engine::Quat before = a.transform().rotation();
    f.Frames(1);
    ASSERT_TRUE(out[0]->activeInHierarchy());
    // The turn stands to the left of the old rotation, so it is made about the world axes;
    // swapping the two factors would give another result. The value passes through a transform
    // under the same parent because the comparison is exact, and both sides need the same
    // rounding.
    plain.SetRotation(engine::EulerToQuat(a.rotateDir * speed * f.world.time().deltaTime()) * before);
    EXPECT_EQ(a.transform().rotation(), plain.rotation()) << "drop " << speed;
  }
}

TEST(Launch, WithoutTheLevelRuleTheShotKeepsTheAimsPitch) {
  for (bool fix : {true, false}) {
    BattleFixture f;
    WeaponRanged& w = Gun(f, R::BOW, {0, 4, 0});
    w.Attack(5, {0, 0, 4}, false, fix);  // 45 degrees below the muzzle
    // Positive pitch is nose down. The target is 4 lower and 4 ahead, so the aim dips by atan(4 /
    // 4) = 45 degrees, and the last argument of Attack decides whether that dip is flattened to 0.
    EXPECT_NEAR(Pitch(w.tempRot), fix ? 0.0f : 45.0f, 1e-3f) << "fixRotationX " << fix;
    EXPECT_EQ(w.fixRotationX, fix);
  }
}

// ---------------------------------------------------------------- aimed or straight

struct OffHeadingCase {
  float degrees;  // target off the shooter's heading
  bool straight;
};

class OffHeading : public ::testing::TestWithParam<OffHeadingCase> {};

TEST_P(OffHeading, ATargetBeyondAbout37DegreesGetsAStraightShot) {
  BattleFixture f;
  PlayerMovement& me = f.Spawn(FixtureKind::Crossbowman, "me", true, {0, 0, 0}, 0, Still);
  // Heading 0 looks along +z, so the enemy is put on a circle of radius 10 at (sin, cos): 30
  // degrees gives about (5, 0, 8.66). The cases at 36 and 38 close in on the limit from both
  // sides.
  const float a = GetParam().degrees * engine::kDeg2Rad;
  f.Spawn(FixtureKind::FootSoldier, "e", false, {10 * std::sin(a), 0, 10 * std::cos(a)}, 180, Still);
  f.Frames(1);
  // The target is assigned and the attack called by hand, so neither target choice nor the attack
  // animation has a part in the result.
  me.targetEnemy = f.Info("e");
  me.AttackRanged(false, true);
  const auto out = Out(*f.Pool(R::CROSSBOW));
  ASSERT_EQ(out.size(), 1u);
  const Vec3 flies = out[0]->transform().forward();
  // The aimed direction is measured from the muzzle and not from the unit's own position, since
  // the shot starts there and a sideways offset would change the angle.
  const Vec3 muzzle = me.weaponRanged->projectileStartTransform->position();
  if (GetParam().straight)
    EXPECT_LT(HeadingGap(flies, me.weaponRanged->projectileStartTransform->forward()), 0.01f);
  else
    EXPECT_LT(HeadingGap(flies, f.Info("e")->transform->position() - muzzle), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Ranged, OffHeading,
                         ::testing::Values(OffHeadingCase{0, false}, OffHeadingCase{30, false},
                                           OffHeadingCase{36, false}, OffHeadingCase{38, true},
                                           OffHeadingCase{-60, true}, OffHeadingCase{150, true}),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so -60 is spelled
                           // Minus60Degrees.
                           const int d = int(info.param.degrees);
                           return (d < 0 ? "Minus" + std::to_string(-d) : std::to_string(d)) + "Degrees";
                         });

// ---------------------------------------------------------------- projectiles

struct ThroughCase {
  const char* name;
  R family;  // cannon balls pass through, shurikens stop at the first
  // Expected damage for each enemy, nearest first.
  std::vector<float> taken;
};

class Through : public ::testing::TestWithParam<ThroughCase> {};

TEST_P(Through, AHeavyProjectileHitsEachEnemyOnItsPathOnceUnlessSingleTarget) {
  BattleFixture f;
  WeaponRanged& w = Gun(f, GetParam().family, {0, 1, 0});
  // With the speed rule off the shot leaves at maxSpeed. At 30 units per second it could cover 30
  // units in the one second run, well past the last enemy at 8, so an enemy without damage means
  // the projectile stopped earlier.
  w.shouldChangeSpeed = false;
  w.maxSpeed = 30;
  std::vector<PlayerMovement*> rank;
  for (int i = 0; i < 3; ++i)
    rank.push_back(
        &f.Spawn(FixtureKind::FootSoldier, "e" + std::to_string(i), false, {0, 0, 4.0f + 2 * i}, 180, Still));
  w.StraightAttack(10, true, true);
  f.Run(1.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Taken(*rank[i]), GetParam().taken[i]) << "enemy " << i;
}

INSTANTIATE_TEST_SUITE_P(Ranged, Through,
                         ::testing::Values(ThroughCase{"CannonBall", R::CANNON, {10, 10, 10}},
                                           ThroughCase{"Shuriken", R::NINJA, {10, 0, 0}},
                                           ThroughCase{"Bullet", R::PISTOL, {10, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A shield bearer facing the shooter 8 units away, a friend in the line of fire, arrows fired by hand
// at the shield.
struct ShieldWall {
  // Owns the world that the pointers below lead into; the constructor fills them in.
  BattleFixture f;
  PlayerMovement* bearer = nullptr;
  PlayerMovement* friendly = nullptr;
  engine::Transform* shield = nullptr;
  WeaponRanged* bow = nullptr;
  explicit ShieldWall(R family = R::CROSSBOW) {
    f.RangedScene();
    bearer = &f.Spawn(FixtureKind::ShieldBearer, "bearer", false, {0, 0, 8}, 180, [](PlayerMovement& pm) {
      Still(pm);
      // Two shots fill the shield, so a third one shows what happens beyond the limit.
      pm.specialBot_Shield.maxArrows = 2;
    });
    // Stands halfway between the bow at z 0 and the bearer at z 8, so an arrow has to pass this
    // unit to reach the shield.
    friendly = &f.Spawn(FixtureKind::FootSoldier, "friend", true, {0, 0, 4}, 0, Still);
    f.Begin();
    f.Frames(1);
    shield = &bearer->specialBot_Shield.shield->transform();
    // Taking x and y from the shield makes the shot level and straight along +z. The shield's
    // position is read only after the battle has begun and a frame has run.
    bow = &Gun(f, family, {shield->position().x, shield->position().y, 0});
  }
  void Shoot() {
    // The run after each shot gives the arrow time to arrive, so arrows land one by one and the
    // counts can be checked after each.
    bow->Attack(8, shield->position(), true, true);
    f.Run(0.6f);
  }
};

TEST(Arrows, PassFriendsAndStickInTheShieldUntilItsLimitThenHurtAndVanish) {
  ShieldWall s;
  BasicPoolManager& pool = *s.f.Pool(R::CROSSBOW);
  for (int i = 1; i <= 3; ++i) {
    s.Shoot();
    // Damage goes on rising by 10 per arrow, while the count of stuck arrows goes 1, 2, 2.
    EXPECT_EQ(Taken(*s.bearer), 10.0f * i) << "the shield does not absorb the hit";
    EXPECT_EQ(s.bearer->specialBot_Shield.arrowsCount, std::min(i, 2));
  }
  EXPECT_EQ(Taken(*s.friendly), 0) << "arrows fly through friends";
  int stuck = 0, out = 0;
  for (const PoolData& pd : pool.list) {
    if (!pd.go->activeInHierarchy()) continue;
    ++out;
    // Sticking moves the arrow from the pool's transform to the shield, so the parent tells a
    // stuck arrow from one in flight.
    if (pd.trans->parent() != s.shield) continue;
    ++stuck;
    EXPECT_TRUE(pd.arrow->stoped);
    EXPECT_FALSE(pd.arrow->col->enabled());
  }
  EXPECT_EQ(stuck, 2);
  EXPECT_EQ(out, 2) << "the third arrow met a full shield and disappeared";
  // The first arrow fired took the first copy, so entry 0 is one of the two in the shield.
  const Vec3 before = pool.list[0].trans->position();
  s.f.Run(1.0f);
  EXPECT_EQ(pool.list[0].trans->position(), before) << "stuck arrows no longer fly";

  // The reset has to undo all that sticking changed: parent, stopped flag and collider. A copy
  // left with its collider off could not hit on its next flight.
  pool.ResetEverything();
  for (const PoolData& pd : pool.list) {
    // This looks at the copy's own flag, because being hidden only through a parent would not show
    // that the pool put it away.
    EXPECT_FALSE(pd.go->activeSelf());
    EXPECT_EQ(pd.trans->parent(), &pool.transform());
    EXPECT_FALSE(pd.arrow->stoped);
    EXPECT_TRUE(pd.arrow->col->enabled());
  }
}

TEST(Arrows, AStuckArrowResetWhereItIsFliesOn) {
  ShieldWall s;
  s.Shoot();
  Arrow& arrow = *s.f.Pool(R::CROSSBOW)->list[0].arrow;
  ASSERT_TRUE(arrow.stoped);
  s.bearer->Die();  // nothing left to stick in or hurt
  // Two frames without movement come first as the control; the same two frames after Reset must
  // then move the arrow.
  const Vec3 before = arrow.transform().position();
  s.f.Frames(2);
  ASSERT_EQ(arrow.transform().position(), before);
  arrow.Reset();
  s.f.Frames(2);
  EXPECT_NE(arrow.transform().position(), before);
}

TEST(Arrows, TheControllerPullsBowAndCrossbowArrowsOutOfShieldsAtEveryBattleStart) {
  ShieldWall s;
  s.Shoot();
  BasicPoolManager& pool = *s.f.Pool(R::CROSSBOW);
  ASSERT_EQ(pool.list[0].trans->parent(), s.shield);
  // The checks come after both the reset and the new start, so what is required is that the arrow
  // is home once the next battle is running.
  s.f.gc->Reset();
  s.f.Begin();
  EXPECT_EQ(pool.list[0].trans->parent(), &pool.transform());
  EXPECT_FALSE(pool.list[0].go->activeSelf());
}

TEST(Arrows, AnAxeLeftInAHiddenShieldComesBackToItsPoolWhenTakenAgain) {
  ShieldWall s(R::AXE);
  s.Shoot();
  BasicPoolManager& pool = *s.f.Pool(R::AXE);
  ASSERT_EQ(pool.list[0].trans->parent(), s.shield);
  s.f.gc->Reset();  // hides the bearer; the axe pool is not one the controller resets
  // The axe is hidden through its parent and still sits in the shield. That makes it free to be
  // taken, so taking it has to bring it back under the pool and clear its stopped state.
  ASSERT_FALSE(pool.list[0].go->activeInHierarchy());
  PlayerMovement& target = s.f.Spawn(FixtureKind::FootSoldier, "target", false, {5, 0, 6}, 180, Still);
  s.f.Begin();
  // Aims one unit above the target's origin, at the body and not at the feet.
  s.bow->Attack(6, target.transform().position() + Vec3(0, 1, 0), true, true);
  EXPECT_EQ(pool.list[0].trans->parent(), &pool.transform()) << "the first free copy, out of the shield";
  EXPECT_FALSE(pool.list[0].arrow->stoped);
  s.f.Run(0.6f);
  EXPECT_EQ(Taken(target), 10) << "and it flies and hits again";
}

TEST(Grenades, ALandingAmongEnemiesBurstsOnTheGroundWithFullDamageForAllWithinRadius) {
  BattleFixture f;
  WeaponRanged& g = Gun(f, R::GRENADE, {0, 0.6f, 0});  // radius 2.5
  g.damage = 40;
  struct Body {
    Vec3 at;
    bool enemy;
    float taken;
  };
  // The distances from the burst are 1.2, 2.4, 1.5 and 4 against a radius of 2.5. The enemy at 2.4
  // still loses the full 40, so damage does not fade towards the edge; the friend at 1.5 is
  // spared, and the enemy at 4 is out of reach.
  const std::vector<Body> bodies = {{{1.2f, 0, 0}, true, 40},
                                    {{0, 0, -2.4f}, true, 40},
                                    {{-1.5f, 0, 0}, false, 0},
                                    {{0, 0, 4.0f}, true, 0}};
  std::vector<PlayerMovement*> units;
  for (size_t i = 0; i < bodies.size(); ++i)
    units.push_back(&f.Spawn(FixtureKind::FootSoldier, "u" + std::to_string(i), !bodies[i].enemy,
                             bodies[i].at, 0, Still));
  // The last argument keeps the downward pitch; levelled, the grenade would fly off ahead.
  g.Attack(0.6f, {0, 0, 0}, true, false);  // straight down between them
  f.Run(1.0f);
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(Taken(*units[i]), bodies[i].taken) << "body " << i;
  EXPECT_TRUE(Out(*f.Pool(R::GRENADE)).empty()) << "spent after its short stop";
}

TEST(Bullets, OneThatHitsNothingDisappearsAfterThreeSecondsOneThatMeetsTheGroundAtOnce) {
  BattleFixture f;
  WeaponRanged& level = Gun(f, R::PISTOL, {0, 1, 0});
  level.StraightAttack(10, true, true);
  BasicPoolManager& pool = *f.Pool(R::PISTOL);
  f.Run(2.9f);
  EXPECT_EQ(Out(pool).size(), 1u);
  // Brings the flight to 3.05 seconds in total, just past the limit that 2.9 had not yet reached.
  f.Run(0.15f);
  EXPECT_TRUE(Out(pool).empty());

  WeaponRanged& down = Gun(f, R::PISTOL, {0, 1, 0}, 90);
  // The aim drops 1 unit over 10, so the path of about 10.05 units takes roughly half a second.
  // Being gone after 0.6 is far too early for the three second limit and must come from the
  // ground.
  down.Attack(10, {10, 0, 0}, true, false);
  f.Run(0.6f);  // 10 units at 20 per second (nearer than minDist)
  EXPECT_TRUE(Out(pool).empty());
}

// ---------------------------------------------------------------- pools and banks

struct GrowCase {
  const char* name;
  int startNumber;
  int shots;
  size_t size;
};

class Grow : public ::testing::TestWithParam<GrowCase> {};

TEST_P(Grow, APoolGrowsByOneCopyOnlyWhenEveryCopyIsOut) {
  BattleFixture f;
  // This has to come before Gun, which sets up the scene with the default size; the first call
  // decides how many copies there are.
  f.RangedScene(GetParam().startNumber);
  WeaponRanged& w = Gun(f, R::PISTOL, {0, 1, 0});
  BasicPoolManager& pool = *f.Pool(R::PISTOL);
  ASSERT_EQ(pool.list.size(), size_t(GetParam().startNumber));
  // No time passes between the shots, so no bullet can come back and be used again. Starting with
  // 4, the fifth shot finds none free and the pool grows to 5.
  for (int i = 0; i < GetParam().shots; ++i) w.StraightAttack(10, true, true);
  EXPECT_EQ(pool.list.size(), GetParam().size);
  EXPECT_EQ(Out(pool).size(), size_t(GetParam().shots));
  for (const PoolData& pd : pool.list) EXPECT_EQ(pd.trans->parent(), &pool.transform());
}

INSTANTIATE_TEST_SUITE_P(Ranged, Grow,
                         ::testing::Values(GrowCase{"EmptyPoolFirstShot", 0, 1, 1},
                                           GrowCase{"EmptyPoolThreeShots", 0, 3, 3},
                                           GrowCase{"RoomLeft", 4, 3, 4}, GrowCase{"AllOut", 4, 4, 4},
                                           GrowCase{"OneMore", 4, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pools, TheFirstHiddenCopyIsTakenFirst) {
  BattleFixture f;
  WeaponRanged& w = Gun(f, R::PISTOL, {0, 1, 0});
  BasicPoolManager& pool = *f.Pool(R::PISTOL);
  for (int i = 0; i < 3; ++i) w.StraightAttack(10, true, true);
  // The three shots took entries 0 to 2, so after these two lines both 1 and 3 are free and the
  // choice between them shows the search order.
  pool.list[1].go->SetActive(false);
  pool.list[3].go->SetActive(false);
  // Moving the muzzle marks the next shot: whichever copy appears at x 5 is the one just taken.
  w.projectileStartTransform->SetPosition({5, 1, 0});
  w.StraightAttack(10, true, true);
  EXPECT_EQ(pool.list[1].trans->position(), Vec3(5, 1, 0));
  EXPECT_FALSE(pool.list[3].go->activeSelf());
}

TEST(EffectBanks, AFullBankShowsNoFlashAndAFinishedEffectIsFreeAgain) {
  BattleFixture f;
  WeaponRanged& w = Gun(f, R::PISTOL, {0, 1, 0});
  Particles_Manager& banks = *f.world.FindWithTag(tags::kParticlesManager)->GetComponent<Particles_Manager>();
  // The bank holds two effects, so the two shots below, fired in the same instant, use it up.
  ASSERT_EQ(banks.RifleParticlesValues.size(), 2u);
  w.StraightAttack(10, true, true);
  w.StraightAttack(10, true, true);
  for (const ParticlesValues& v : banks.RifleParticlesValues) {
    EXPECT_TRUE(v.thisParticle->isPlaying());
    EXPECT_EQ(v.thisTransform->position(), Vec3(0, 1, 0));
  }
  // From the new place a flash taken from a busy effect would show up at x 7, so unchanged
  // positions mean the shot went without one.
  w.transform().SetPosition({7, 1, 0});
  w.StraightAttack(10, true, true);
  for (const ParticlesValues& v : banks.RifleParticlesValues)
    EXPECT_EQ(v.thisTransform->position(), Vec3(0, 1, 0)) << "no flash where every flash is busy";
  // Long enough for the flashes to finish, which the next line confirms before entry 0 is expected
  // to be used again.
  f.Run(0.5f);
  ASSERT_FALSE(banks.RifleParticlesValues[0].thisParticle->isPlaying());
  w.StraightAttack(10, true, true);
  EXPECT_EQ(banks.RifleParticlesValues[0].thisTransform->position(), Vec3(7, 1, 0));
  EXPECT_TRUE(banks.MuzzleParticlesValues[0].thisParticle->isPlaying() == false)
      << "a pistol uses its own bank";
  EXPECT_EQ(banks.RifleParticlesValues.size(), 2u) << "banks never grow";
}

// ---------------------------------------------------------------- families

struct FamilyCase {
  R family;
  // Whether a shot hides the item in the hand, and whether Reload brings it back. The second
  // matters only when the first is true.
  bool hidesHandItem, reloadShows;
  int bank;  // -1 none, else 0 pistol, 1 cannon, 3 rifle
};

class Family : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(Family, EachFamilyDrawsFromItsPoolAndDoesItsExtraStep) {
  const FamilyCase& c = GetParam();
  BattleFixture f;
  WeaponRanged& w = Gun(f, c.family, {0, 1, 0});
  w.StraightAttack(10, true, true);
  // Checks the other pools too, so a family that drew from the wrong one, or from two, would fail.
  for (int i = 0; i < WeaponRanged::kFamilies; ++i)
    EXPECT_EQ(Out(*f.Pool(R(i))).size(), i == int(c.family) ? 1u : 0u) << WeaponRanged::PoolTag(R(i));
  // The object the projectile starts from doubles as the item held in the hand.
  engine::GameObject& hand = w.projectileStartTransform->gameObject();
  EXPECT_EQ(hand.activeSelf(), !c.hidesHandItem);
  w.Reload();
  // A bow's item was never hidden and stays visible, a catapult's comes back, and a mage's stays
  // hidden.
  EXPECT_EQ(hand.activeSelf(), !c.hidesHandItem || c.reloadShows);
  Particles_Manager& banks = *f.world.FindWithTag(tags::kParticlesManager)->GetComponent<Particles_Manager>();
  // The order must match the numbers in FamilyCase: the pistol flashes from RifleParticlesValues
  // at 0 and the M16 from MuzzleParticlesValues at 3. A bank of -1 equals no index, so all four
  // must then be still.
  const std::vector<ParticlesValues>* all[4] = {&banks.RifleParticlesValues, &banks.CannonParticleValues,
                                                &banks.GiantParticlesValues, &banks.MuzzleParticlesValues};
  for (int b = 0; b < 4; ++b) EXPECT_EQ((*all[b])[0].thisParticle->isPlaying(), b == c.bank) << "bank " << b;
}

// Each test is named by its pool tag without the first 12 characters. A tag shorter than that
// would make substr throw, and two tags with the same remainder would clash.
INSTANTIATE_TEST_SUITE_P(
    Ranged, Family,
    ::testing::Values(FamilyCase{R::BOW, false, false, -1}, FamilyCase{R::CROSSBOW, false, false, -1},
                      FamilyCase{R::PISTOL, false, false, 0}, FamilyCase{R::CANNON, false, false, 1},
                      FamilyCase{R::CATAPULT, true, true, -1}, FamilyCase{R::BALLISTA, true, true, -1},
                      FamilyCase{R::RANGED_HORSEMAN, true, true, -1}, FamilyCase{R::MAGE1, true, false, -1},
                      FamilyCase{R::NINJA, true, false, -1}, FamilyCase{R::ICE_DRAGON, true, false, -1},
                      FamilyCase{R::M16, false, false, 3}, FamilyCase{R::AXE, true, true, -1},
                      FamilyCase{R::GRENADE, true, true, -1}),
    [](const auto& info) { return std::string(WeaponRanged::PoolTag(info.param.family)).substr(12); });

// ---------------------------------------------------------------- voices

struct VoiceCase {
  FixtureKind kind;
  int voice;  // AudioBattleManager kind, -1 for none
  const char* name;
};

class ShotVoice : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(ShotVoice, EachShotPlaysItsFireSoundWhereTheShooterStands) {
  BattleFixture f;
  PlayerMovement& me = f.Spawn(GetParam().kind, "me", true, {2, 0, 0}, 0, Still);
  f.Spawn(FixtureKind::FootSoldier, "e", false, {2, 0, 12}, 180, Still);
  f.Frames(1);
  AudioBattleManager& audio = *f.gc->audioBattleManager;
  me.targetEnemy = f.Info("e");
  me.AttackRanged(false, true);
  me.AttackRanged(false, false);  // the silent variant
  // Each kind starts with four free voices. The one audible shot must take one from the expected
  // kind and none from the others, and the silent shot must take nothing; with -1 all kinds keep
  // four.
  for (int k = 0; k < AudioBattleManager::kKinds; ++k)
    EXPECT_EQ(audio.freeVoices(AudioBattleManager::Kind(k)), k == GetParam().voice ? 3u : 4u)
        << "voice kind " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Ranged, ShotVoice,
    ::testing::Values(VoiceCase{FixtureKind::Archer, AudioBattleManager::FireArrow, "Archer"},
                      VoiceCase{FixtureKind::PistolShooter, AudioBattleManager::FirePistol, "Pistol"},
                      VoiceCase{FixtureKind::Rifleman, AudioBattleManager::FireM16, "Rifle"},
                      VoiceCase{FixtureKind::CannonCrew, AudioBattleManager::FireCannon, "Cannon"},
                      VoiceCase{FixtureKind::CatapultCrew, AudioBattleManager::FireCatapult, "Catapult"},
                      VoiceCase{FixtureKind::BallistaCrew, AudioBattleManager::FireBallista, "Ballista"},
                      VoiceCase{FixtureKind::Mage, AudioBattleManager::FireMage, "Mage"},
                      VoiceCase{FixtureKind::Ninja, -1, "Ninja"},
                      VoiceCase{FixtureKind::Grenadier, -1, "Grenadier"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Voices, TheRifleVoiceIsCutWhenTheRiflemanStaggersButStaysBusy) {
  BattleFixture f;
  PlayerMovement& me = f.Spawn(FixtureKind::Rifleman, "me", true, {0, 0, 0}, 0, Still);
  f.Spawn(FixtureKind::FootSoldier, "e", false, {0, 0, 10}, 180, Still);
  f.Frames(1);
  me.targetEnemy = f.Info("e");
  me.AttackRanged(false, true);
  ASSERT_NE(me.audioToStop, nullptr);
  // Keeps the pointer, because the stagger clears the member and the voice could not be checked
  // afterwards.
  engine::AudioSource* voice = me.audioToStop;
  EXPECT_TRUE(voice->isPlaying());
  // One point of damage out of 100000 cannot kill, so it is the hit itself that cuts the sound.
  me.ReceiveDamage(1, false, false);
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_EQ(me.audioToStop, nullptr);
  // Cutting the sound does not hand the voice back at once: three of four are free although
  // nothing is playing.
  EXPECT_EQ(f.gc->audioBattleManager->freeVoices(AudioBattleManager::FireM16), 3u);
}

TEST(Voices, AMageBoltSoundsWhereItStrikes) {
  BattleFixture f;
  WeaponRanged& w = Gun(f, R::MAGE1, {0, 1, 0});
  PlayerMovement& e = f.Spawn(FixtureKind::FootSoldier, "e", false, {0, 0, 6}, 180, Still);
  AudioBattleManager& audio = *f.gc->audioBattleManager;
  w.StraightAttack(6, true, true);
  f.Run(0.5f);
  // The 10 is the weapon's own damage, which this test leaves unset; the first argument of the
  // shot was 6.
  EXPECT_EQ(Taken(e), 10);
  ASSERT_EQ(audio.freeVoices(AudioBattleManager::MageHit), 3u);
  // The shot left from z 0 and the enemy stands at z 6, so a sound beyond 4.5 was placed at the
  // strike and not at the muzzle.
  EXPECT_GT(audio.voices[AudioBattleManager::MageHit][0]->transform().position().z, 4.5f);
}

// ---------------------------------------------------------------- shot events

TEST(ShotEvents, AMageChargesThenCastsFromBothHands) {
  BattleFixture f;
  PlayerMovement& mage = f.Spawn(FixtureKind::Mage, "mage", true, {0, 0, 0}, 0, Still);
  f.Spawn(FixtureKind::FootSoldier, "e", false, {0, 0, 12}, 180, Still);
  f.Frames(1);
  mage.targetEnemy = f.Info("e");
  f.gc->canPlay = true;
  // From here the attack clip fires the shots through its events, so the test only lets time pass
  // and looks in at 0.3, 0.6 and 1.0 seconds.
  mage.animator->SetBool(AnimationHash::ATTACK, true);
  engine::ParticleSystem& charge = *mage.specialBot_Mage.chargeParticle;
  f.Run(0.3f);
  EXPECT_TRUE(charge.isEmitting()) << "charging";
  EXPECT_TRUE(Out(*f.Pool(R::MAGE1)).empty());
  f.Run(0.3f);
  EXPECT_FALSE(charge.isEmitting()) << "the first bolt ends the charge";
  EXPECT_EQ(Out(*f.Pool(R::MAGE1)).size(), 1u);
  f.Run(0.4f);
  EXPECT_EQ(Out(*f.Pool(R::MAGE1)).size(), 2u) << "the second hand casts too";
  // Both casts take a voice of their own, leaving two of four.
  EXPECT_EQ(f.gc->audioBattleManager->freeVoices(AudioBattleManager::FireMage), 2u);
}

TEST(ShotEvents, ACrewSetsItsMachineOffAndTheMachineFiresAlongItsBarrel) {
  BattleFixture f;
  PlayerMovement& crew = f.Spawn(FixtureKind::CannonCrew, "crew", true, {0, 0, 0}, 0, Still);
  // The enemy is atan(8 / 12), about 34 degrees, off the heading. That is inside the angle where a
  // unit's own shot would turn towards its target, so a ball flying straight shows that the
  // machine does not aim.
  f.Spawn(FixtureKind::FootSoldier, "e", false, {8, 0, 12}, 180, Still);
  f.Frames(1);
  crew.targetEnemy = f.Info("e");
  f.gc->canPlay = true;
  crew.animator->SetBool(AnimationHash::ATTACK, true);
  f.Run(0.35f);  // the crew's clip has pulled the machine's trigger; its own clip fires a little later
  BasicPoolManager& pool = *f.Pool(R::CANNON);
  EXPECT_TRUE(Out(pool).empty());
  f.Run(0.3f);
  const auto out = Out(pool);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LT(HeadingGap(out[0]->transform().forward(), crew.specialBot_Cannon.transform->forward()), 0.01f)
      << "straight along the barrel, not aimed";
}

// ---------------------------------------------------------------- giant dust

struct DustCase {
  int id;
  bool dust;
};

class GroundDust : public ::testing::TestWithParam<DustCase> {};

TEST_P(GroundDust, AGiantsGroundHitRaisesDustUnderItsFistAtHeightZero) {
  BattleFixture f;
  f.RangedScene();
  PlayerMovement& giant =
      f.Spawn(FixtureKind::Giant, "giant", true, {3, 0, 4}, 0, [](PlayerMovement& pm) { pm.stay = true; });
  f.Frames(1);
  giant.AnimationEvent_HitGround(GetParam().id);
  const auto& bank =
      f.world.FindWithTag(tags::kParticlesManager)->GetComponent<Particles_Manager>()->GiantParticlesValues;
  // Entry 0 is the first effect a fresh bank gives out, so it alone tells whether dust was raised.
  EXPECT_EQ(bank[0].thisParticle->isPlaying(), GetParam().dust);
  if (GetParam().dust) {
    Vec3 fist = giant.weaponMelee->transform().position();
    // Only the height is replaced; the dust lies on the ground directly below the fist, however
    // high the fist is at that moment.
    fist.y = 0;
    EXPECT_EQ(bank[0].thisTransform->position(), fist);
  }
}

// Id 2 is the first fist; id 1 the second, which the fixture giant lacks; other ids raise nothing.
INSTANTIATE_TEST_SUITE_P(Effects, GroundDust,
                         ::testing::Values(DustCase{2, true}, DustCase{1, false}, DustCase{0, false},
                                           DustCase{3, false}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
}  // namespace game::test
