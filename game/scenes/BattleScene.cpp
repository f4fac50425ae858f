/*
 * Builds a headless battle from authored content, steps it frame by frame and sums up the outcome
 * as a report, a state hash and JSON. The constructor creates the pools, the controller, the level
 * manager and the templates in a fixed order. A start method then puts the armies in place, and
 * Run steps the world until a result, the time limit or a quit request. The controller writes into
 * the scene's own screens member, which is how Run learns of a result. Run copies the unit list on
 * entry, so the armies must be spawned before it is called.
 */
#include "game/scenes/BattleScene.h"

#include <cstdio>
#include <cstring>

#include "engine/core/HeadlessDriver.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/battle/BotInfo.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/RangedSceneBuilder.h"
#include "game/battle/WeaponBomb.h"
#include "game/content/UnitBuilder.h"

namespace game {

namespace {

// Folds v into h a byte at a time, lowest byte first, with the xor-then-multiply step of FNV-1a.
// All eight bytes are fed even for small values: 0x0102 mixes 0x02, 0x01 and then six zeros.
// Shifting instead of reading memory keeps the result independent of the machine's byte order.
void Mix(uint64_t& h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
}
// Hashes the exact bit pattern, so a difference in the last bit of a float shows in the hash, and
// 0.0 and -0.0 count as different.
void MixFloat(uint64_t& h, float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  Mix(h, bits);
}

// Puts a backslash before quotes and backslashes, so that a unit name holding a quote cannot end
// its JSON string early: a"b becomes a\"b.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

// The scene keeps a reference to the content, not a copy, so the content must outlive it.
BattleScene::BattleScene(const GameContent& content, uint64_t seed, int troopsNumber)
    : world(seed), content_(content) {
  const LevelSettings& s = content.settings;
  // Pools, effect banks and voices first: the controller, the troops and the projectiles find them by
  // tag when they wake.
  RangedSceneDef ranged = content.projectiles.def();
  // ranged is a copy, so the layers are filled in without touching content that other battle
  // worlds may be reading.
  ranged.bodyLayer = UnitBuilder::kBodyLayer;
  ranged.weaponLayer = UnitBuilder::kWeaponLayer;
  RangedSceneBuilder::Build(world, ranged);
  engine::GameObject& gcGo = world.CreateObject("GameController");
  gcGo.SetTag(tags::kGameController);
  gc = &gcGo.AddComponent<GameController>();
  gc->ui_Manager = &screens;
  gc->minBounds = s.minBounds;
  gc->maxBounds = s.maxBounds;

  engine::GameObject& lmGo = world.CreateObject("Level_Manager");
  lmGo.SetTag(tags::kLevelManager);
  lm = &lmGo.AddComponent<Level_Manager>();
  gc->level_Manager = lm;
  lm->sides = s.sides;
  lm->offsetQuad = s.offsetQuad;
  lm->offsetButtons = s.offsetButtons;
  // Zero is a real pool size, which RunScale passes; just a negative number falls back to the
  // authored one.
  lm->troopsNumber = troopsNumber >= 0 ? troopsNumber : s.troopsNumber;
  lm->bossesNumber = s.bossesNumber;
  lm->userAvailableGold = s.userAvailableGold;
  lm->enemyAvailableGold = s.enemyAvailableGold;
  lm->customDesign = s.customDesign;
  lm->multiplayerDesign = s.multiplayerDesign;
  lm->CreateDesign = s.CreateDesign;
  lm->LevelsDesignValues = s.designs;
  lm->Troops = s.profileTroops;
  lm->armyPecernt = s.armyPecernt;
  lm->xBalance = s.xBalance;
  lm->ButtonsPlayerValuesBalance = s.balancePlayer;
  lm->EnemyArmySetUpBalance = s.balanceEnemy;

  // The eight ground patches.
  engine::GameObject& field = world.CreateObject("Battlefield");
  for (const QuadDef& q : s.quads) {
    engine::GameObject& patch = world.CreateObject(
        std::string(q.isPlayer ? "Player " : "Enemy ") + QuadName(q.quad), &field.transform());
    patch.transform().SetPosition(q.center);
    // The division takes the plane as ten units wide at scale 1: a quad of 30 by 20 gets a scale
    // of 3 by 2.
    patch.transform().SetLocalScale({q.size.x / 10.0f, 1.0f, q.size.y / 10.0f});
    patch.AddComponent<engine::MeshRenderer>(
        engine::Shape::Plane,
        q.isPlayer ? engine::Color(0.35f, 0.45f, 0.7f, 1.0f) : engine::Color(0.7f, 0.35f, 0.35f, 1.0f));
    // BattleSnapshot finds the patch's renderer through this record and takes the quad's bounds
    // from it.
    QuadValues v;
    v.Quad = patch;
    v.quadID = q.quad;
    (q.isPlayer ? lm->PlayerQuadsValues : lm->EnemyQuadsValues).push_back(v);
  }

  // The level records, each with its enemy army on an object of its own.
  engine::GameObject& levels = world.CreateObject("Levels");
  // LevelsValues keeps the campaign's order, and StartLevel indexes it directly: index 0 is the
  // object named "Level 1".
  for (size_t i = 0; i < content.campaign.levels.size(); ++i) {
    const LevelRecord& r = content.campaign.levels[i];
    engine::GameObject& go = world.CreateObject("Level " + std::to_string(i + 1), &levels.transform());
    LevelSetUp& setUp = go.AddComponent<LevelSetUp>();
    setUp.ArmySetUp = r.enemy;
    LevelValues v;
    v.levelSetUp = setUp;
    v.availableGold = r.availableGold;
    v.availableArmy = r.availableArmy;
    v.design = r.design;
    v.isBossLevel = r.isBossLevel;
    v.bossReward = r.bossReward;
    lm->LevelsValues.push_back(v);
  }

  // The templates, inactive, then the catalogue records that point at them.
  engine::GameObject& templates = world.CreateObject("Templates");
  // Switched off before the first template is built, so that each one is created under an inactive
  // parent.
  templates.SetActive(false);
  for (const UnitTemplate& u : content.roster.units()) {
    const int k = KindIndex(u.army);
    // The record's place comes from the kind, not from the roster's order, so two roster entries
    // of one kind would write to the same record.
    ArmyInspector& a = lm->armyInspectors[k];
    engine::GameObject& go =
        UnitBuilder::Build(world, content.roster.rig(), u, content.animations, &templates.transform());
    a.GO = go;
    // The effects a troop carries take their authored look; copies inherit it.
    if (PlayerMovement* pm = go.GetComponent<PlayerMovement>()) {
      const UnitEffectsDef& fx = ranged.unitEffects;
      // A kind without a bomb, or without one of the particle systems below, has an empty
      // reference there and is passed over.
      if (WeaponBomb* b = pm->weaponBomb.get())
        if (engine::ParticleSystem* p = b->explosionParticle.get())
          RangedSceneBuilder::ApplyLook(fx.explosion, *p);
      if (engine::ParticleSystem* p = pm->specialBot_Dragon.particle.get())
        RangedSceneBuilder::ApplyLook(fx.dragonFire, *p);
      if (engine::ParticleSystem* p = pm->specialBot_Mage.chargeParticle.get())
        RangedSceneBuilder::ApplyLook(fx.mageCharge, *p);
    }
    a.SP = u.icon;
    a.army = u.army;
    a.price = u.price;
    a.counterMax = u.cap;
  }

  // Start-up order of the level manager.
  lm->CreateRoots();
  lm->InstantiateArmyTroops();
  lm->InstantiateArmyBosses();
  lm->SetQuadValues();
  lm->InitArmyInspectorValues();
  lm->CreateSlots();
  if (ArmyInspector* boxer = lm->FindArmyInspector(Army::Boxer)) lm->SetValuesArmyInspector(*boxer);
}

// Searches the slots for the same quad, column and row. A slot that is already occupied takes the
// new kind in place of the old one. No gold is checked or spent here; the price is just noted as
// the money to give back.
bool BattleScene::PlacePlayer(const EnemyArmySetUp& p) {
  for (ButtonArmyValues& slot : lm->ButtonsPlayerValues)
    if (slot.quadID == p.quadID && slot.column == p.column && slot.row == p.row) {
      slot.armyValue = p.armyValue;
      if (const ArmyInspector* a = lm->FindArmyInspector(p.armyValue)) slot.returnMoney = a->price;
      slot.armyImage->SetActive(true);
      return true;
    }
  return false;
}

// Undoes the three things PlacePlayer sets, in each slot, so that nothing from an earlier line-up
// is spawned.
void BattleScene::ClearPlayerSlots() {
  for (ButtonArmyValues& slot : lm->ButtonsPlayerValues) {
    slot.armyValue = Army::None;
    slot.returnMoney = 0;
    slot.armyImage->SetActive(false);
  }
}

void BattleScene::Start(const std::vector<EnemyArmySetUp>& enemy) {
  lm->SpawnEnemyArmy(enemy);
  lm->SpawnPlayerArmy();
  gc->Begin();
}

// levelIndex counts from zero and must be below the size of LevelsValues; it is not checked here.
void BattleScene::StartLevel(int levelIndex, const std::vector<EnemyArmySetUp>& player) {
  lm->SetLevelIndex(levelIndex);
  ClearPlayerSlots();
  // The return value is dropped, so an entry that matches no slot is left out of the battle
  // without a message.
  for (const EnemyArmySetUp& p : player) PlacePlayer(p);
  Start(lm->LevelsValues[static_cast<size_t>(levelIndex)].levelSetUp->ArmySetUp);
}

void BattleScene::StartCustom(const std::vector<EnemyArmySetUp>& player,
                              const std::vector<EnemyArmySetUp>& enemy) {
  ClearPlayerSlots();
  for (const EnemyArmySetUp& p : player) PlacePlayer(p);
  Start(enemy);
}

// Sets the profile flag that Run reads to treat this as a development battle, which ends on a
// wipe-out instead of a controller result.
void BattleScene::StartProfile() {
  lm->SetProfile(true);
  lm->ProfileArmy();
}

void BattleScene::StartBalance() {
  lm->SetBalance(true);
  lm->SpawnEnemyArmyBalance();
  lm->SpawnPlayerArmyBalance();
}

// The order of units matters, as each value is mixed into the running hash. A unit without a
// PlayerMovement adds just its name and position.
uint64_t BattleScene::StateHash(const std::vector<BotInfo*>& units, float seconds) {
  uint64_t h = 1469598103934665603ull;
  for (const BotInfo* e : units) {
    const PlayerMovement* pm = e->playerMovement.get();
    const engine::Vec3 p = e->transform->position();
    for (char c : e->gameObject->name()) Mix(h, static_cast<uint8_t>(c));
    MixFloat(h, p.x);
    MixFloat(h, p.y);
    MixFloat(h, p.z);
    if (pm) {
      MixFloat(h, pm->m_health);
      Mix(h, pm->isDead ? 1 : 0);
    }
  }
  MixFloat(h, seconds);
  return h;
}

BattleReport BattleScene::Run(float maxSeconds, const std::function<void(const BattleScene&)>& everyFrame) {
  BattleReport rep;
  // A copy, so that units[i] and dead[i] stay paired for the whole run even if the registry
  // changes.
  const std::vector<BotInfo*> units = gc->bots->entries();
  for (const BotInfo* e : units) (e->isPlayer ? rep.playerPlaced : rep.enemyPlaced) += 1;
  std::vector<char> dead(units.size(), 0);
  engine::HeadlessDriver driver(world, kFrame);
  const bool development = lm->IsProfile() || lm->IsBalance();
  // Negative means that neither side has been wiped out yet.
  float wipedAt = -1;
  const float start = world.time().time();
  int deathsSeen = gc->playerBotsDied + gc->enemyBotsDied;
  // The time is tested before each step, so the last frame can pass the limit: with 0.05 s, frames
  // start at 0, 0.02 and 0.04 and the run ends near 0.06. The limit counts from this call, not
  // from the world's birth.
  while (!screens.result && world.time().time() - start < maxSeconds && !world.quitRequested()) {
    driver.Step();
    // Every fall is counted by the controller (a unit's death reports itself there): only a frame
    // that added to the count has falls to find.
    const int died = gc->playerBotsDied + gc->enemyBotsDied;
    if (died != deathsSeen) {
      deathsSeen = died;
      for (size_t i = 0; i < units.size(); ++i) {
        const PlayerMovement* pm = units[i]->playerMovement.get();
        // The flag makes each fall enter the report once. Falls found in the same frame share one
        // time and are listed in registry order.
        if (!dead[i] && pm && pm->isDead) {
          dead[i] = 1;
          rep.deaths.push_back(
              {world.time().time() - start, units[i]->gameObject->name(), units[i]->isPlayer});
        }
      }
    }
    if (everyFrame) everyFrame(*this);
    if (development) {
      const bool wiped = gc->GetRemainingBots(true) == 0 || gc->GetRemainingBots(false) == 0;
      // Just the first wiped frame sets the time; setting it again each frame would keep pushing
      // the end of the wait away.
      if (wiped && wipedAt < 0) wipedAt = world.time().time();
      if (wipedAt >= 0 && world.time().time() - wipedAt >= GameController::kEndWait) break;
    }
  }
  rep.seconds = world.time().time() - start;
  const int playerLeft = gc->GetRemainingBots(true), enemyLeft = gc->GetRemainingBots(false);
  if (screens.result) {
    rep.result = ToString(*screens.result);
  } else if (development && wipedAt >= 0) {
    // The counts are taken after the wait, so a last survivor who falls during it turns a win into
    // a draw.
    rep.result = enemyLeft == 0 ? (playerLeft == 0 ? "Draw" : "Win") : "Defeat";
  } else {
    rep.result = "Unfinished";
  }
  // A unit without a PlayerMovement counts as placed but not as alive.
  for (const BotInfo* e : units) {
    const PlayerMovement* pm = e->playerMovement.get();
    (e->isPlayer ? rep.playerAlive : rep.enemyAlive) += pm && !pm->isDead ? 1 : 0;
  }
  rep.hash = StateHash(units, rep.seconds);
  return rep;
}

// The fixed buffer holds just the short formatted pieces; unit names are appended straight to the
// string, so their length is not bounded by it.
std::string BattleReport::ToJson() const {
  std::string out;
  char buf[128];
  std::snprintf(buf, sizeof buf, "{\"result\": \"%s\", \"seconds\": %.2f, ", result.c_str(), seconds);
  out += buf;
  std::snprintf(buf, sizeof buf, "\"player\": {\"placed\": %d, \"alive\": %d}, ", playerPlaced, playerAlive);
  out += buf;
  std::snprintf(buf, sizeof buf, "\"enemy\": {\"placed\": %d, \"alive\": %d}, \"deaths\": [", enemyPlaced,
                enemyAlive);
  out += buf;
  for (size_t i = 0; i < deaths.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s{\"t\": %.2f, \"unit\": \"", i ? ", " : "", deaths[i].t);
    out += buf;
    out += Escape(deaths[i].unit);
    out += deaths[i].isPlayer ? "\", \"side\": \"player\"}" : "\", \"side\": \"enemy\"}";
  }
  // Written as a string of 16 hex digits, because a JSON reader that keeps numbers as doubles
  // would lose bits above 2^53.
  std::snprintf(buf, sizeof buf, "], \"hash\": \"%016llx\"}", static_cast<unsigned long long>(hash));
  out += buf;
  return out;
}

}  // namespace game
