/*
 * Checks how much health blades, a dragon's breath and a bomber's bomb take from units that stand
 * still in a battle fixture. Units are spawned with a setup callback that freezes them, a blow is
 * started through the animator, an animation event or mere contact, time is stepped, and the
 * health lost is compared with the attacker's damage. The melee tests set the battle running by
 * its flag, while the bomb scene calls Begin in its constructor, so its battle is under way before
 * the test steps a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "game/battle/AnimationHash.h"
#include "game/battle/WeaponBomb.h"
#include "game/battle/WeaponMelee.h"
#include "tests/game/battle/BattleFixture.h"

namespace game::test {
namespace {

using fixtures::FixtureKind;

// Units that take no decisions and cannot die, so only the weapons act.
void Still(PlayerMovement& pm) {
  pm.stay = true;
  // High enough that ordinary blows leave a unit standing and a second one still shows in Taken;
  // the 1e6 damage in a bomb test below is ten times this and does kill.
  pm.health = 100000;
  pm.walkSpeed = pm.runSpeed = 0;
}

// Measures from the configured full health, so the result is the total loss so far, not the loss
// from the last blow.
float Taken(const PlayerMovement& pm) {
  return pm.health - pm.m_health;
}

// One swing of a still soldier at the origin facing +z: the animation, not the decision, swings the arm.
void Swing(BattleFixture& f, PlayerMovement& attacker) {
  // Set by hand because the tests that use Swing do not call Begin.
  f.gc->canPlay = true;
  attacker.animator->SetBool(AnimationHash::ATTACK, true);
  f.Frames(5);
  // Left set, the flag could start another swing and spoil the count of one hit per swing; the
  // sixty frames let this one play out.
  attacker.animator->SetBool(AnimationHash::ATTACK, false);
  f.Frames(60);
}

// The position is relative to an attacker at the origin facing +z. The name becomes part of the
// gtest name, so it must hold no spaces or punctuation.
struct SweepCase {
  const char* name;
  engine::Vec3 where;
  bool enemy;
  bool hit;
};

class Sweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(Sweep, TheBladeHitsWhatItPassesThrough) {
  BattleFixture f;
  PlayerMovement& me = f.Spawn(FixtureKind::FootSoldier, "me", true, {0, 0, 0}, 0, Still);
  // The attacker is a player unit, so an enemy of it is spawned with the player flag false.
  PlayerMovement& other =
      f.Spawn(FixtureKind::FootSoldier, "other", !GetParam().enemy, GetParam().where, 180, Still);
  Swing(f, me);
  EXPECT_EQ(Taken(other) > 0, GetParam().hit);
  EXPECT_EQ(Taken(me), 0) << "a blade never strikes its own body";
}

// The friend stands exactly where the enemy that is hit stands, so the side alone decides that
// case. Two others change z alone: from 1.6 to -1.6 for behind, and to 3.2 for out of reach.
INSTANTIATE_TEST_SUITE_P(Melee, Sweep,
                         ::testing::Values(SweepCase{"InFrontOfTheSwordArm", {0.3f, 0, 1.6f}, true, true},
                                           SweepCase{"AFriendInFront", {0.3f, 0, 1.6f}, false, false},
                                           SweepCase{"Behind", {0.3f, 0, -1.6f}, true, false},
                                           SweepCase{"OnTheOtherSide", {-1.8f, 0, 0}, true, false},
                                           SweepCase{"BeyondTheBlade", {0.3f, 0, 3.2f}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class Penetration : public ::testing::TestWithParam<int> {};

TEST_P(Penetration, OneSwingHitsAtMostPenetrationEnemies) {
  BattleFixture f;
  const int penetration = GetParam();
  PlayerMovement& me = f.Spawn(FixtureKind::FootSoldier, "me", true, {0, 0, 0}, 0, [&](PlayerMovement& pm) {
    Still(pm);
    pm.weaponMelee->penetration = penetration;
  });
  // Two bodies along the blade's path, touching but not pressed into each other.
  std::vector<PlayerMovement*> row;
  for (int i = 0; i < 2; ++i)
    row.push_back(&f.Spawn(FixtureKind::FootSoldier, std::string("e").append(std::to_string(i)), false,
                           {0.3f, 0, 1.0f + float(i)}, 180, Still));
  Swing(f, me);
  int struck = 0;
  for (PlayerMovement* e : row) {
    if (Taken(*e) == 0) continue;
    ++struck;
    EXPECT_EQ(Taken(*e), me.damage) << "each enemy is hit once per swing";
  }
  // With two bodies in the path, penetration 1 strikes 1, 2 strikes 2, and 3 still strikes 2.
  EXPECT_EQ(struck, std::min(penetration, 2));
}

INSTANTIATE_TEST_SUITE_P(Melee, Penetration, ::testing::Values(1, 2, 3));

struct BreathCase {
  int penetration;
  int enemies;  // in a row in front of the dragon
  int burning;  // enemies struck
  bool ticks;   // continuous damage after the first hit
};

class Breath : public ::testing::TestWithParam<BreathCase> {};

// A dragon's breath grows into three enemies in a row and burns them until the swing ends.
TEST_P(Breath, BurnsUpToPenetrationEnemiesEveryHalfSecond) {
  BattleFixture f;
  PlayerMovement& dragon =
      f.Spawn(FixtureKind::FireDragon, "dragon", true, {0, 0, 0}, 0, [](PlayerMovement& pm) {
        Still(pm);
        pm.weaponMelee->penetration = GetParam().penetration;
      });
  std::vector<PlayerMovement*> row;
  for (int i = 0; i < GetParam().enemies; ++i)
    row.push_back(&f.Spawn(FixtureKind::FootSoldier, std::string("e").append(std::to_string(i)), false,
                           {0, 0, 2.0f + float(i)}, 180, Still));
  f.gc->canPlay = true;
  f.Frames(1);
  // Called directly, without the attack flag, so the two Run calls and the reset event set how
  // long the breath burns.
  dragon.AnimationEvent_AttackMelee();
  f.Run(1.2f);
  dragon.AnimationEvent_Reset();
  f.Run(1.0f);  // nothing after the swing ends
  int struck = 0;
  for (PlayerMovement* e : row) {
    const float t = Taken(*e);
    if (t == 0) continue;
    ++struck;
    // A loss above one full hit means that at least one tick followed it.
    EXPECT_EQ(t > dragon.damage, GetParam().ticks) << e->gameObject().name() << " took " << t;
    // For a damage of 20, a hit and two ticks take 40; less the hit, 20 is a whole number of ticks
    // of 10, so the remainder is 0.
    EXPECT_FLOAT_EQ(std::fmod(t - dragon.damage, dragon.damage * 0.5f), 0.0f) << "half damage per tick";
  }
  EXPECT_EQ(struck, GetParam().burning);
}

// The hit that reaches `penetration` disarms the breath, so every burn then ends at its first tick.
INSTANTIATE_TEST_SUITE_P(Melee, Breath,
                         ::testing::Values(BreathCase{1, 3, 1, false}, BreathCase{3, 2, 2, true},
                                           BreathCase{3, 3, 3, false}));

// ---------------------------------------------------------------- the bomber

struct BombScene {
  BattleFixture f;
  PlayerMovement* bomber = nullptr;
  std::vector<PlayerMovement*> around;
  // The bool of each pair is true for an enemy. The others are named u0, u1 and so on in list
  // order, so Info("u0") belongs to around[0].
  explicit BombScene(const std::vector<std::pair<engine::Vec3, bool>>& others) {
    bomber = &f.Spawn(FixtureKind::Bomber, "bomber", true, {0, 0, 0}, 0, Still);
    int i = 0;
    for (const auto& [where, enemy] : others)
      around.push_back(&f.Spawn(FixtureKind::FootSoldier, std::string("u").append(std::to_string(i++)),
                                !enemy, where, 180, Still));
    f.gc->Begin();
  }
};

TEST(Bomb, TouchLightsTheFuseAndTheBlastHitsEveryEnemyInsideFully) {
  BombScene s({{{0, 0, 1.5f}, true},     // touches the bomb
               {{2.0f, 0, 1.0f}, true},  // inside the blast
               {{0, 0, 5.5f}, true},     // outside
               {{-1.5f, 0, 0.5f}, false}});
  WeaponBomb& bomb = *s.bomber->weaponBomb;
  s.f.Frames(2);
  EXPECT_TRUE(bomb.isAttacking);
  // Counted from a touch in the first two frames, 1.9 s is still short of the fuse and the next
  // 0.2 s carries it past.
  s.f.Run(1.9f);
  EXPECT_FALSE(bomb.exploded) << "the fuse burns 2 s";
  s.f.Run(0.2f);
  EXPECT_TRUE(bomb.exploded);
  EXPECT_FALSE(bomb.gameObject().activeSelf()) << "the spent bomb is hidden";
  EXPECT_EQ(Taken(*s.around[0]), s.bomber->damage);
  EXPECT_EQ(Taken(*s.around[1]), s.bomber->damage) << "no fall-off inside the radius";
  EXPECT_EQ(Taken(*s.around[2]), 0);
  EXPECT_EQ(Taken(*s.around[3]), 0) << "friends are spared";
  EXPECT_TRUE(s.bomber->isDead);
  EXPECT_EQ(s.f.gc->playerBotsDied, 1);
}

TEST(Bomb, ASecondTouchDoesNotRestartTheFuse) {
  BombScene s({{{0, 0, 1.5f}, true}});
  s.f.Frames(2);
  s.f.Run(1.0f);
  // A second enemy walks into the bomb a second later.
  PlayerMovement& late = s.f.Spawn(FixtureKind::FootSoldier, "late", false, {1.0f, 0, 1.2f}, 180, Still);
  // This makes 2.05 s since the first touch but only 1.05 s since the second, so a restarted fuse
  // would not have gone off yet.
  s.f.Run(1.05f);
  EXPECT_TRUE(s.bomber->weaponBomb->exploded);
  EXPECT_GT(Taken(late), 0);
}

TEST(Bomb, KillingTheBomberSetsItOffAtOnceAndItDiesOnce) {
  BombScene s({{{0, 0, 1.5f}, true}});
  s.f.Frames(2);
  ASSERT_TRUE(s.bomber->weaponBomb->isAttacking);
  s.bomber->ReceiveDamage(1e6f, false, s.f.Info("u0"));
  EXPECT_FALSE(s.bomber->weaponBomb->gameObject().activeSelf()) << "it went off and is hidden";
  EXPECT_FALSE(s.bomber->weaponBomb->isAttacking) << "and its fuse is out";
  EXPECT_EQ(Taken(*s.around[0]), s.bomber->damage);
  // Longer than the 2 s fuse, so one left burning would show as a second loss on the neighbour or
  // a second death.
  s.f.Run(3.0f);  // the fuse must not go off again
  EXPECT_EQ(Taken(*s.around[0]), s.bomber->damage);
  EXPECT_EQ(s.f.gc->playerBotsDied, 1);
}

TEST(Bomb, APooledBomberExplodesAgainInItsNextBattle) {
  BombScene s({{{0, 0, 1.5f}, true}});
  s.f.Frames(2);
  s.f.Run(2.1f);
  ASSERT_TRUE(s.bomber->weaponBomb->exploded);
  s.f.gc->Reset();
  // The units are switched on here, after Reset and before Begin, so that the second battle starts
  // with active objects.
  for (BotInfo& info : s.f.infos) info.gameObject->SetActive(true);
  s.f.gc->Begin();
  WeaponBomb& bomb = *s.bomber->weaponBomb;
  EXPECT_TRUE(bomb.gameObject().activeSelf());
  s.f.Frames(2);
  EXPECT_TRUE(bomb.isAttacking) << "the same touch lights it again";
  s.f.Run(2.1f);
  EXPECT_TRUE(bomb.exploded);
}

}  // namespace
}  // namespace game::test
