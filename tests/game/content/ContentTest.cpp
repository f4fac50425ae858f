/*
 * Checks the shipped troop, projectile and campaign data from two directions. The loaders are
 * given damaged copies of the JSON and must answer with an exact message naming the file, the
 * entry and the field. The valid data is turned into battle scenes, which must contain the
 * weapons, pools, effects and voices it describes, and which are then run to see that projectiles
 * wound enemies, that battles end and that a seed repeats. The tests share one constant set of
 * loaded content, while scenes and edited JSON are made afresh for each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/Arrow.h"
#include "game/battle/BasicPoolManager.h"
#include "game/battle/Bullet.h"
#include "game/battle/Bullet_Cannon.h"
#include "game/battle/Bullet_Explosion.h"
#include "game/battle/FlyAnimation.h"
#include "game/battle/Particles_Manager.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/WeaponBomb.h"
#include "game/battle/WeaponMelee.h"
#include "game/battle/WeaponRanged.h"
#include "game/content/ArmyFile.h"
#include "game/content/ProjectileLibrary.h"
#include "game/scenes/BattleScene.h"
#include "tests/fixtures/ShippedContent.h"

namespace game {
namespace {

// Tests take this by reference and do not change it; a case that needs broken data edits its own
// JSON copy instead.
const GameContent& Content() {
  return test::ShippedContent();
}

// Reads the file again on each call, so an edit made for one case cannot leak into the next. If
// the file cannot be opened the text is empty and parse throws, which fails the test.
nlohmann::json RosterJson() {
  std::ifstream in(BRANNOCH_DATA_DIR "/troops/roster.json");
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

TEST(Roster, EveryKindSpawnsOnBothSidesWithTheWeaponsItsTemplateNames) {
  BattleScene s(Content(), 1, 0);
  int cell = 0;
  std::vector<EnemyArmySetUp> enemy;
  for (Army a : AllKinds()) {
    // Fills the quads one after another, 25 cells to a quad: cell 38 gives quad 1, then 13 / 5 = 2
    // and 38 % 5 = 3. Both sides use the same cells, as each has its own half of the field.
    const EnemyArmySetUp p{a, static_cast<QuadID>(cell / 25), (cell % 25) / 5, cell % 5};
    s.PlacePlayer(p);
    enemy.push_back(p);
    ++cell;
  }
  s.Start(enemy);
  // One unit of each kind on each side.
  ASSERT_EQ(s.gc->bots->size(), size_t(2 * kKindCount));
  for (const BotInfo* b : *s.gc->bots) {
    const std::string name = b->gameObject->name();
    // The object's name begins with the kind's name, up to the first space, and this is the only
    // link back to the template. A name without a space is used whole, since find then returns
    // npos.
    const UnitTemplate* t = Content().roster.Find(*ParseArmy(name.substr(0, name.find(' '))));
    ASSERT_NE(t, nullptr) << name;
    const PlayerMovement* pm = b->playerMovement.get();
    ASSERT_NE(pm, nullptr) << name;
    EXPECT_TRUE(b->gameObject->activeInHierarchy());
    EXPECT_EQ(pm->health, t->health) << name;
    EXPECT_EQ(pm->specialBotType, t->special) << name;
    // A DRAGON carries a melee weapon even when its template has no melee entry, which is why this
    // check has a second condition.
    EXPECT_EQ(bool(pm->weaponMelee), t->melee.has_value() || t->special == SpecialBotType::DRAGON) << name;
    EXPECT_EQ(bool(pm->weaponMelee2), t->melee2.has_value()) << name;
    EXPECT_EQ(b->isRanged, t->ranged.has_value()) << name;
    EXPECT_EQ(bool(pm->weaponBomb), t->bomb.has_value()) << name;
    EXPECT_EQ(bool(pm->flyAnimation), t->dragon.has_value()) << name;
    EXPECT_NE(pm->animator, nullptr) << name;
    EXPECT_NE(pm->teamSprite, nullptr) << name;
    EXPECT_EQ(bool(pm->specialBot_Shield.shield), t->shield.has_value()) << name;
    EXPECT_EQ(pm->IsMachine(), t->machine.has_value()) << name;
    // The ranged weapon is dereferenced only for templates that have a ranged entry.
    if (t->ranged) {
      EXPECT_EQ(pm->weaponRanged->rangedWeaponType, t->ranged->type) << name;
    }
  }
  // A few seconds of everyone fighting everyone: nothing falls over.
  const BattleReport r = s.Run(5);
  // Counts the units placed, not those still standing, so losses during the five seconds do not
  // change it.
  EXPECT_EQ(r.playerPlaced, kKindCount);
}

TEST(Roster, ProblemsNameTheFileTheEntryAndTheField) {
  // The edit is a plain function pointer, which works because the lambdas capture nothing. The
  // message is compared whole, so any change to a loader's wording must be made here too.
  struct Case {
    const char* what;
    void (*edit)(nlohmann::json&);
    const char* message;
  };
  // The edits reach units by position, and the expected messages show which unit each position
  // must hold: 1 is Bow, 2 Boxer, 6 Knight, 14 Shield, 29 Guard, and the last one IceDragon.
  // Reordering the roster file breaks these cases. In the duplicate case unit 7 is renamed to
  // Knight and is then reported under that new name.
  const Case cases[] = {
      {"unknown kind", [](nlohmann::json& j) { j["units"][6]["army"] = "Paladin"; },
       "roster.json: units[\"Knight\"].army: no troop kind \"Paladin\""},
      {"wrong type", [](nlohmann::json& j) { j["units"][6]["body"]["radius"] = "wide"; },
       "roster.json: units[\"Knight\"].body.radius: expected a number"},
      {"missing price", [](nlohmann::json& j) { j["units"][2].erase("price"); },
       "roster.json: units[\"Boxer\"].price: missing"},
      {"unknown bone", [](nlohmann::json& j) { j["units"][6]["melee"]["bone"] = "Tail"; },
       "roster.json: units[\"Knight\"].melee.bone: no bone \"Tail\" in the rig"},
      {"bad vector",
       [](nlohmann::json& j) {
         // A braced list of two numbers becomes a JSON array, so the value has the right type and
         // only its length is wrong.
         j["units"][6]["melee"]["size"] = {1, 2};
       },
       "roster.json: units[\"Knight\"].melee.size: expected an array of 3 numbers"},
      {"unknown controller", [](nlohmann::json& j) { j["units"][1]["controller"] = "Archer"; },
       "roster.json: units[\"Bow\"].controller: no animation controller \"Archer\""},
      {"duplicate name", [](nlohmann::json& j) { j["units"][7]["name"] = "Knight"; },
       "roster.json: units[\"Knight\"].name: another troop already has this name"},
      {"missing kind", [](nlohmann::json& j) { j["units"].erase(j["units"].size() - 1); },
       "roster.json: units: no template for IceDragon"},
      {"special without its part", [](nlohmann::json& j) { j["units"][14].erase("shield"); },
       "roster.json: units[\"Shield\"].special: this type needs a \"shield\" entry"},
      {"boss flag", [](nlohmann::json& j) { j["units"][29]["stats"]["isBoss"] = false; },
       "roster.json: units[\"Guard\"].stats.isBoss: a legendary kind is a boss"},
      {"rig", [](nlohmann::json& j) { j["rig"]["bones"][1]["parent"] = "Pelvis"; },
       "roster.json: rig.bones[1].parent: no earlier bone \"Pelvis\""},
      {"ranged family", [](nlohmann::json& j) { j["units"][1]["ranged"]["type"] = "SLING"; },
       "roster.json: units[\"Bow\"].ranged.type: unknown value \"SLING\""},
      {"reversed range", [](nlohmann::json& j) { j["units"][1]["ranged"]["maxDist"] = 10; },
       "roster.json: units[\"Bow\"].ranged.maxDist: must not be below minDist"},
      {"still projectile", [](nlohmann::json& j) { j["units"][1]["ranged"]["minSpeed"] = 0; },
       "roster.json: units[\"Bow\"].ranged.minSpeed: must be positive"},
      {"pitch", [](nlohmann::json& j) { j["units"][1]["ranged"]["maxRot"] = -95; },
       "roster.json: units[\"Bow\"].ranged.maxRot: must lie between -90 and 90 degrees"},
      {"hand item", [](nlohmann::json& j) { j["units"][1]["ranged"]["item"]["shape"] = "Star"; },
       "roster.json: units[\"Bow\"].ranged.item.shape: unknown value \"Star\""},
      {"muzzle without a machine", [](nlohmann::json& j) { j["units"][1]["ranged"]["onMachine"] = true; },
       "roster.json: units[\"Bow\"].ranged.onMachine: this troop has no \"machine\" entry"},
      {"second hand", [](nlohmann::json& j) { j["units"][1]["ranged2"] = j["units"][1]["ranged"]; },
       "roster.json: units[\"Bow\"].ranged2: only a mage fires a second ranged weapon"},
  };
  for (const Case& c : cases) {
    nlohmann::json j = RosterJson();
    c.edit(j);
    Roster r;
    // The animations come from the shipped content, because a controller's name is looked up among
    // them; only the roster text is damaged.
    const ContentResult res = r.LoadText(j.dump(), "roster.json", Content().animations);
    EXPECT_FALSE(res.ok) << c.what;
    EXPECT_EQ(res.error, c.message) << c.what;
  }
  Roster r;
  // Text that does not parse has no entry or field to name, so the message stops at the file.
  EXPECT_EQ(r.LoadText("{", "roster.json", Content().animations).error, "roster.json: not valid JSON");
}

// Returns the raw text, which each case parses into a copy of its own. A file that cannot be
// opened gives an empty string, and the parse then throws.
std::string ProjectilesText() {
  std::ifstream in(BRANNOCH_DATA_DIR "/troops/projectiles.json");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Projectiles, ProblemsNameTheFileTheFamilyAndTheField) {
  struct Case {
    const char* what;
    void (*edit)(nlohmann::json&);
    const char* message;
  };
  // Entries are reached by family or effect name, so their order in the file does not matter here.
  // The unknown family is a copy of the valid BOW entry, which leaves its name as the one thing
  // wrong. The numeric cases cover zero, negative and too large values, such as a spread of 270
  // where 180 is the most allowed.
  const Case cases[] = {
      {"missing family", [](nlohmann::json& j) { j["projectiles"].erase("GRENADE"); },
       "projectiles.json: projectiles.GRENADE: missing"},
      {"unknown family", [](nlohmann::json& j) { j["projectiles"]["SLING"] = j["projectiles"]["BOW"]; },
       "projectiles.json: projectiles.SLING: no ranged weapon family of this name"},
      {"flight", [](nlohmann::json& j) { j["projectiles"]["BOW"]["flight"] = "Float"; },
       "projectiles.json: projectiles.BOW.flight: unknown value \"Float\""},
      {"collider", [](nlohmann::json& j) { j["projectiles"]["CANNON"]["colliderRadius"] = 0; },
       "projectiles.json: projectiles.CANNON.colliderRadius: must be positive"},
      {"burst radius", [](nlohmann::json& j) { j["projectiles"]["GRENADE"]["radius"] = -1; },
       "projectiles.json: projectiles.GRENADE.radius: must be positive"},
      {"pool size", [](nlohmann::json& j) { j["projectiles"]["BOW"]["startNumber"] = -2; },
       "projectiles.json: projectiles.BOW.startNumber: must not be negative"},
      {"sound", [](nlohmann::json& j) { j["projectiles"]["MAGE1"]["explosionAudioType"] = "BANG"; },
       "projectiles.json: projectiles.MAGE1.explosionAudioType: unknown value \"BANG\""},
      {"empty bank", [](nlohmann::json& j) { j["effects"]["GiantDust"]["count"] = 0; },
       "projectiles.json: effects.GiantDust.count: must be at least 1"},
      {"missing bank", [](nlohmann::json& j) { j["effects"].erase("RifleFlash"); },
       "projectiles.json: effects.RifleFlash: missing"},
      {"voices", [](nlohmann::json& j) { j["voices"]["length"] = "long"; },
       "projectiles.json: voices.length: expected a number"},
      {"effect size", [](nlohmann::json& j) { j["effects"]["CannonBlast"]["look"]["size"] = 0; },
       "projectiles.json: effects.CannonBlast.look.size: must be greater than 0"},
      {"effect spread", [](nlohmann::json& j) { j["unitEffects"]["dragonFire"]["spread"] = 270; },
       "projectiles.json: unitEffects.dragonFire.spread: expected 0 to 180 degrees"},
  };
  for (const Case& c : cases) {
    nlohmann::json j = nlohmann::json::parse(ProjectilesText());
    c.edit(j);
    // A new library for each case, so nothing loaded by an earlier one can hide a missing entry.
    ProjectileLibrary lib;
    const ContentResult res = lib.LoadText(j.dump(), "projectiles.json");
    EXPECT_FALSE(res.ok) << c.what;
    EXPECT_EQ(res.error, c.message) << c.what;
  }
}

// The scene is built but not started, so what is checked here is the state before a shot, a sound
// or an effect has been used.
TEST(Projectiles, TheBattleSceneHasEveryPoolBankAndVoiceTheDataNames) {
  BattleScene s(Content(), 1, 0);
  const RangedSceneDef& def = Content().projectiles.def();
  using Flight = ProjectileFlight;
  for (int i = 0; i < WeaponRanged::kFamilies; ++i) {
    // The family's enum value doubles as its index into the definitions, so the two orders must
    // agree.
    const auto type = static_cast<RangedWeaponType>(i);
    const ProjectileDef& p = def.projectiles[static_cast<size_t>(i)];
    const engine::GameObject* go = s.world.FindWithTag(WeaponRanged::PoolTag(type));
    ASSERT_NE(go, nullptr) << WeaponRanged::PoolTag(type);
    const BasicPoolManager* pool = go->GetComponent<BasicPoolManager>();
    // The whole starting stock is made while the scene is built, not at the first shot.
    ASSERT_EQ(pool->list.size(), static_cast<size_t>(p.startNumber)) << WeaponRanged::PoolTag(type);
    for (const PoolData& pd : pool->list) {
      // A copy waiting in the pool is inactive; ProjectileHits below relies on this to tell which
      // copies are in flight.
      EXPECT_FALSE(pd.go->activeSelf());
      // The flight kind decides which component a copy carries: the matching pointer is set and
      // the other three are empty. A grenade-like Burst copy, for instance, has bulletExplosion
      // and no arrow, bullet or bulletCannon.
      EXPECT_EQ(bool(pd.arrow), p.flight == Flight::Arc);
      EXPECT_EQ(bool(pd.bullet), p.flight == Flight::Straight);
      EXPECT_EQ(bool(pd.bulletCannon), p.flight == Flight::Heavy);
      EXPECT_EQ(bool(pd.bulletExplosion), p.flight == Flight::Burst);
    }
  }
  const engine::GameObject* fx = s.world.FindWithTag(tags::kParticlesManager);
  ASSERT_NE(fx, nullptr);
  const Particles_Manager* banks = fx->GetComponent<Particles_Manager>();
  // The banks are told apart by index alone: 0 rifle, 1 cannon, 2 giant, 3 muzzle. The colours
  // below use the same indices.
  EXPECT_EQ(banks->RifleParticlesValues.size(), static_cast<size_t>(def.banks[0].count));
  EXPECT_EQ(banks->CannonParticleValues.size(), static_cast<size_t>(def.banks[1].count));
  EXPECT_EQ(banks->GiantParticlesValues.size(), static_cast<size_t>(def.banks[2].count));
  EXPECT_EQ(banks->MuzzleParticlesValues.size(), static_cast<size_t>(def.banks[3].count));
  // Each effect looks as authored: the banks' flashes, blast and dust, and the effects troops carry.
  EXPECT_EQ(banks->CannonParticleValues[0].thisParticle->startColor, def.banks[1].look.color);
  EXPECT_EQ(banks->GiantParticlesValues[0].thisParticle->startColor, def.banks[2].look.color);
  int carried = 0;
  for (const ArmyInspector& a : s.lm->armyInspectors) {
    // An inspector may have no object, and an object may have no PlayerMovement; both are skipped.
    // The effects are read from these objects, since no troop has been placed.
    const PlayerMovement* pm = a.GO ? a.GO->GetComponent<PlayerMovement>() : nullptr;
    if (!pm) continue;
    if (const WeaponBomb* b = pm->weaponBomb.get()) {
      EXPECT_EQ(b->explosionParticle->startColor, def.unitEffects.explosion.color);
      ++carried;
    }
    if (const engine::ParticleSystem* p = pm->specialBot_Dragon.particle.get()) {
      EXPECT_EQ(p->startColor, def.unitEffects.dragonFire.color);
      ++carried;
    }
    if (const engine::ParticleSystem* p = pm->specialBot_Mage.chargeParticle.get()) {
      EXPECT_EQ(p->startColor, def.unitEffects.mageCharge.color);
      ++carried;
    }
  }
  // Without this count the loop would pass even if it found no effect to compare.
  EXPECT_GE(carried, 3) << "a bomber, a dragon and a mage";
  const engine::GameObject* audio = s.world.FindWithTag(tags::kAudioBattleManager);
  ASSERT_NE(audio, nullptr);
  const AudioBattleManager* voices = audio->GetComponent<AudioBattleManager>();
  // Nothing has played yet, so the free voices of a kind are its full number.
  for (int k = 0; k < AudioBattleManager::kKinds; ++k)
    EXPECT_EQ(voices->freeVoices(static_cast<AudioBattleManager::Kind>(k)),
              static_cast<size_t>(def.voicesPerKind));
}

// Counts enemy wounds that a projectile of one family caused: an enemy loses health in a frame after
// which a copy from that family's pool, in flight the frame before, was hidden or stopped near it.
class ProjectileHits {
 public:
  // Keeps a bare pointer to the pool, so the scene must have a pool for this family and must
  // outlive this object.
  ProjectileHits(const BattleScene& s, RangedWeaponType family)
      : pool_(s.world.FindWithTag(WeaponRanged::PoolTag(family))->GetComponent<BasicPoolManager>()) {}

  // Must be called once per frame, because it compares the health now with the health, and the
  // shots, stored by the call before. The order matters: wounds are judged against the old shot
  // positions first, and only then are the positions refreshed. Refreshing first would lose a shot
  // that was hidden by the very hit being counted.
  void Frame(const BattleScene& s) {
    const auto& bots = s.gc->bots->entries();
    // Units seen for the first time get -1, which the check on health_[i] >= 0 below skips, so
    // their first frame cannot count as a wound.
    health_.resize(bots.size(), -1);
    // True when at least one player unit is in the air, whichever it is; a wound is then also
    // counted as made in flight.
    bool flying = false;
    for (const BotInfo* b : bots)
      flying =
          flying || (b->isPlayer && b->playerMovement->currentMovementState == MovementState::START_FLYING);
    for (size_t i = 0; i < bots.size(); ++i) {
      const float h = bots[i]->playerMovement->m_health;
      // An enemy that goes from 50 to 40 health with a shot 3 m away the frame before counts as
      // one hit; with the nearest shot 5 m away it does not.
      if (!bots[i]->isPlayer && health_[i] >= 0 && h < health_[i] &&
          NearShot(bots[i]->transform->position())) {
        ++hits;
        hitsWhileFlying += flying ? 1 : 0;
      }
      // Stored for both sides and after the comparison, ready for the next frame.
      health_[i] = h;
    }
    inFlight_.clear();
    for (const PoolData& pd : pool_->list)
      if (pd.go->activeInHierarchy()) inFlight_.push_back(pd.trans->position());
  }

  int hits = 0, hitsWhileFlying = 0;

 private:
  // Measures over the ground and ignores height, so a shot coming down from above still counts. A
  // shot at (0, 9, 0) and an enemy at (3, 0, 2) are about 3.6 m apart here, which is under the 4 m
  // limit.
  bool NearShot(const engine::Vec3& at) const {
    for (const engine::Vec3& p : inFlight_)
      if (glm::distance(engine::Vec3(p.x, 0, p.z), engine::Vec3(at.x, 0, at.z)) < 4.0f) return true;
    return false;
  }
  const BasicPoolManager* pool_;
  std::vector<float> health_;
  std::vector<engine::Vec3> inFlight_;
};

TEST(RangedRoster, EveryShootingKindHitsEnemiesWithItsProjectiles) {
  for (const UnitTemplate& t : Content().roster.units()) {
    if (!t.ranged) continue;
    SCOPED_TRACE(t.name);
    BattleScene s(Content(), 3, 1);
    // A boss kind is placed once and other kinds twice, in places 1 and 3.
    const int shooters = IsBossKind(t.army) ? 1 : 2;
    for (int i = 0; i < shooters; ++i) s.PlacePlayer({t.army, QuadID::FrontTop, 4, 1 + 2 * i});
    // Enemies that charge; for a dragon, also cannon crews that stay under its flight path, and an army
    // of its own behind it (a dragon takes off only with one).
    std::vector<EnemyArmySetUp> enemy;
    // Five enemies side by side: axemen in the first line, or cannon crews further along for a
    // dragon.
    for (int i = 0; i < 5; ++i)
      enemy.push_back({t.dragon ? Army::CannonMan : Army::Axe, QuadID::FrontTop, t.dragon ? 3 : 0, i});
    if (t.dragon)
      for (int i = 0; i < 10; ++i) {
        // Ten units a side fill two lines of five: i = 7 gives 1 and 2.
        s.PlacePlayer({Army::Shield, QuadID::BackBottom, i / 5, i % 5});
        enemy.push_back({Army::Axe, QuadID::FrontBottom, i / 5, i % 5});
      }
    s.Start(enemy);
    ProjectileHits hits(s, t.ranged->type);
    // The callback gives the counter its call per frame, from the start of the run.
    s.Run(25, [&](const BattleScene& scene) { hits.Frame(scene); });
    EXPECT_GE(hits.hits, 2);
    for (const BotInfo* b : *s.gc->bots) {
      const PlayerMovement* pm = b->playerMovement.get();
      // The list holds both sides, and a dragon's cannon-crew enemies and shield-bearing
      // companions are in it too; only player units with a ranged weapon are asked whether they
      // fired.
      if (!b->isPlayer || !pm->weaponRanged) continue;
      EXPECT_GT(pm->weaponRanged->speed, 0.0f) << "never fired";
      if (t.ranged2) {
        EXPECT_GT(pm->weaponRanged2->speed, 0.0f) << "the second hand never fired";
      }
    }
    // A wound while standing is not enough for this type: at least one must fall in a frame when a
    // player unit was flying.
    if (t.special == SpecialBotType::DRAGON_PROJECTILE) {
      EXPECT_GE(hits.hitsWhileFlying, 1);
    }
  }
}

TEST(RangedRoster, ABattleOfEveryKindAgainstEveryKindEnds) {
  BattleScene s(Content(), 5, 1);
  std::vector<EnemyArmySetUp> enemy;
  int cell = 0;
  for (Army a : AllKinds()) {
    // The same cell numbering as in the spawn test: cell 38 becomes quad 1, then 2 and 3.
    const EnemyArmySetUp p{a, static_cast<QuadID>(cell / 25), (cell % 25) / 5, cell % 5};
    s.PlacePlayer(p);
    enemy.push_back(p);
    ++cell;
  }
  s.Start(enemy);
  // The 600 s are a limit, not a length; a battle still undecided by then is reported as
  // Unfinished.
  const BattleReport r = s.Run(600);
  EXPECT_NE(r.result, "Unfinished");
  // The survivors of both sides together must be fewer than one side's starting number, so more
  // than half of all units have fallen.
  EXPECT_LT(r.playerAlive + r.enemyAlive, r.playerPlaced);
}

TEST(Campaign, OneHundredFortyLevelsWithRisingBudgetsDesignsInTurnAndBossesEveryTenth) {
  const auto& levels = Content().campaign.levels;
  ASSERT_EQ(levels.size(), 140u);
  const LevelDesign designs[] = {LevelDesign::Ruins, LevelDesign::Icy, LevelDesign::Lava};
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelRecord& l = levels[i];
    // Levels are numbered from 1 while the list starts at 0, so the first boss level, 10, sits at
    // index 9. The designs follow the index: levels 1, 2 and 3 are Ruins, Icy and Lava, and level
    // 4 is Ruins again.
    const int number = static_cast<int>(i) + 1;
    EXPECT_EQ(l.design, designs[i % 3]) << number;
    EXPECT_EQ(l.isBossLevel, number % 10 == 0) << number;
    // A reward for a boss is present exactly on the boss levels.
    EXPECT_EQ(l.bossReward > 0, l.isBossLevel) << number;
    if (i > 0) {
      // Gold must grow at every level, while the allowed number of troops may stay the same from
      // one level to the next.
      EXPECT_GT(l.availableGold, levels[i - 1].availableGold) << number;
      EXPECT_GE(l.availableArmy, levels[i - 1].availableArmy) << number;
    }
    EXPECT_FALSE(l.enemy.empty()) << number;
    // A boss level is fought against its boss, whatever the boss costs.
    const bool enemyBoss = std::any_of(l.enemy.begin(), l.enemy.end(), [](const EnemyArmySetUp& p) {
      // Legendary kinds are numbered from 1000, as the army file test below shows with 1004 for
      // IceDragon.
      return static_cast<int>(p.armyValue) >= 1000;
    });
    EXPECT_EQ(enemyBoss, l.isBossLevel) << number;
    EXPECT_FALSE(l.reference.empty()) << number;
    // The army stored with a level must itself keep that level's rules, so the budget is known to
    // allow at least one army.
    const ContentResult r = CheckLevelArmy(l.reference, l, number, Content().roster);
    EXPECT_TRUE(r.ok) << r.error;
  }
}

TEST(ArmyFiles, BadEntriesAreRefusedByName) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Kinds and quads may be given by number or by name, and the cases mix them on purpose. In the
  // cell used twice, quad 1 and BackBottom are the same quad, so the clash is found only after
  // both are resolved. In the second case the first entry is valid, which shows that the message
  // carries the index of the bad one.
  const Case cases[] = {
      {R"({"player": [{"kind": "Knigt", "quad": "BackTop", "column": 0, "row": 0}]})",
       "army.json: player[0].kind: no troop kind \"Knigt\""},
      {R"({"enemy": [{"kind": 7, "quad": "BackTop", "column": 0, "row": 0},
                     {"kind": 7, "quad": "Middle", "column": 0, "row": 0}]})",
       "army.json: enemy[1].quad: no quad \"Middle\" (BackTop, BackBottom, FrontTop, FrontBottom or 0..3)"},
      {R"({"player": [{"kind": "Knight", "quad": 1, "column": 5, "row": 0}]})",
       "army.json: player[0].column: 5 is outside the quad (0..4)"},
      {R"({"player": [{"kind": "Knight", "quad": 1, "column": 0, "row": -1}]})",
       "army.json: player[0].row: -1 is outside the quad (0..4)"},
      {R"({"player": [{"kind": "Knight", "quad": 1, "column": 0, "row": 0},
                      {"kind": "Axe", "quad": "BackBottom", "column": 0, "row": 0}]})",
       "army.json: player[1]: cell BackBottom column 0 row 0 is used twice"},
      {R"({"player": [{"kind": "Knight", "quad": 1, "row": 0}]})", "army.json: player[0].column: missing"},
      {R"({"design": "Moon", "player": []})",
       "army.json: design: no battlefield \"Moon\" (Ruins, Icy or Lava)"},
      {R"({"player": {}})", "army.json: player: expected an array of placements"},
      {R"([1, 2])", "army.json:: expected an object"},
  };
  for (const Case& c : cases) {
    ArmyFile f;
    const ContentResult r = f.LoadText(c.text, "army.json", 5);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.message);
  }
  ArmyFile f;
  // The valid file goes to the edges of what is accepted: numbers written as strings, and 4 as the
  // highest column and row.
  ASSERT_TRUE(
      f.LoadText(R"({"design": "Icy", "player": [{"kind": "1004", "quad": "3", "column": 4, "row": 4}],
                             "enemy": [{"kind": "Knight", "quad": "BackTop", "column": 4, "row": 4}]})",
                 "army.json", 5));
  EXPECT_EQ(f.design, LevelDesign::Icy);
  EXPECT_EQ(f.player[0], (EnemyArmySetUp{Army::IceDragon, QuadID::FrontBottom, 4, 4}));
  EXPECT_EQ(f.enemy.size(), 1u);
}

TEST(ArmyFiles, LevelRulesNameTheRuleBroken) {
  LevelRecord level;
  level.availableGold = 1000;
  level.availableArmy = 6;
  // Prices are read from the roster, so the gold cases stay right when a price in the data
  // changes.
  const int knight = Content().roster.Find(Army::Knight)->price;
  const int guard = Content().roster.Find(Army::Guard)->price;
  // Gives the troops successive cells of one quad, the sixth starting a new line, so no two share
  // a cell and a refusal comes from the rule under test.
  auto army = [](std::vector<Army> kinds) {
    std::vector<EnemyArmySetUp> out;
    for (size_t i = 0; i < kinds.size(); ++i)
      out.push_back({kinds[i], QuadID::BackTop, int(i) / 5, int(i) % 5});
    return out;
  };
  struct Case {
    int gold, troops;
    std::vector<Army> kinds;
    std::string message;  // empty: allowed
  };
  // Each refused case leaves room under the other limits, so one rule alone is broken. Two Guards,
  // for instance, get exactly the gold they cost and six places, and fail only for being two of a
  // legendary kind. With gold for one Knight, two of them cost twice what is allowed.
  const Case cases[] = {
      {1000, 6, {Army::Knight, Army::Knight}, ""},
      {knight,
       6,
       {Army::Knight, Army::Knight},
       "level 3: gold: the army costs " + std::to_string(2 * knight) + ", the level allows " +
           std::to_string(knight)},
      {1000, 1, {Army::Knight, Army::Knight}, "level 3: troop count: 2 troops, the level allows 1"},
      {2 * guard, 6, {Army::Guard, Army::Guard}, "level 3: one of each legendary kind: 2 x Guard"},
      {100000, 100, std::vector<Army>(9, Army::Giant), "level 3: cap: 9 x Giant, at most 5"},
  };
  for (const Case& c : cases) {
    // One level record serves all cases; just these two limits change between them.
    level.availableGold = c.gold;
    level.availableArmy = c.troops;
    const ContentResult r = CheckLevelArmy(army(c.kinds), level, 3, Content().roster);
    EXPECT_EQ(r.ok, c.message.empty()) << c.message;
    EXPECT_EQ(r.error, c.message);
  }
}

TEST(BattleRunner, TheSameSeedGivesTheSameReportAndTheLimitLeavesItUnfinished) {
  // Each run builds its own scene, so two runs share nothing but the constant content, and equal
  // reports come from the equal seed.
  auto run = [](uint64_t seed, float limit) {
    BattleScene s(Content(), seed, 0);
    s.StartLevel(4, Content().campaign.levels[4].reference);
    return s.Run(limit).ToJson();
  };
  const std::string a = run(11, 600), b = run(11, 600);
  // The reports are compared as whole text, so a difference in any reported field fails.
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("\"result\": \"Win\""), std::string::npos) << a;
  // The same seed and armies stopped after one second, before anyone has died.
  const std::string cut = run(11, 1.0f);
  EXPECT_NE(cut.find("\"result\": \"Unfinished\", \"seconds\": 1.00"), std::string::npos) << cut;
  EXPECT_NE(cut.find("\"deaths\": []"), std::string::npos) << cut;
}

}  // namespace
}  // namespace game
