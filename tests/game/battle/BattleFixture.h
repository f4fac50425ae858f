#pragma once
// A small battle in three lines: BattleFixture f; f.Unit("a", true, {0,0,0}); f.Begin();
#include <deque>
#include <functional>
#include <string>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/AudioBattleManager.h"
#include "game/battle/BasicPoolManager.h"
#include "game/battle/BotInfo.h"
#include "game/battle/GameController.h"
#include "game/battle/HeadlessBattleScreens.h"
#include "game/battle/PlayerMovement.h"
#include "game/battle/WeaponRanged.h"
#include "tests/fixtures/FixtureUnits.h"

namespace game::test {

struct BattleFixture {
  engine::World world{7};
  HeadlessBattleScreens screens;
  GameController* gc = nullptr;
  std::deque<BotInfo> infos;  // stable addresses, as the level manager keeps them
  bool rangedScene = false;   // pools, effect banks and voices, made with the first ranged troop

  BattleFixture() {
    auto& go = world.CreateObject("GameController");
    go.SetTag(tags::kGameController);
    gc = &go.AddComponent<GameController>();
    gc->ui_Manager = &screens;
  }

  // A foot unit facing +z (or `yaw`), registered and given its side. `shape` adjusts the template
  // before the unit wakes.
  PlayerMovement& Unit(const std::string& name, bool isPlayer, engine::Vec3 pos, float yaw = 0.0f,
                       const std::function<void(PlayerMovement&)>& shape = {}) {
    auto& go = world.CreateObject(name);
    go.SetActive(false);
    go.SetTag(tags::kPlayer);
    auto& body = go.AddComponent<engine::CapsuleCollider>();
    body.SetRadius(0.5f);
    body.SetHeight(2.0f);
    body.SetCenter({0, 1, 0});
    go.AddComponent<engine::Rigidbody>();
    go.AddComponent<PlayerMovement>();
    return Register(go, isPlayer, pos, yaw, shape);
  }

  // A fixture troop, registered and shown like a spawned one.
  PlayerMovement& Spawn(fixtures::FixtureKind kind, const std::string& name, bool isPlayer, engine::Vec3 pos,
                        float yaw = 0.0f, const std::function<void(PlayerMovement&)>& shape = {}) {
    if (fixtures::IsRanged(kind)) RangedScene();
    return Register(fixtures::BuildFixtureUnit(world, kind, name), isPlayer, pos, yaw, shape);
  }

  PlayerMovement& Register(engine::GameObject& go, bool isPlayer, engine::Vec3 pos, float yaw,
                           const std::function<void(PlayerMovement&)>& shape) {
    if (shape) shape(*go.GetComponent<PlayerMovement>());
    go.SetActive(true);
    infos.emplace_back(go);
    BotInfo& info = infos.back();
    gc->bots->Add(go.name(), &info);
    info.Setup(isPlayer);
    go.transform().SetPositionAndRotation(pos, engine::EulerToQuat({0, yaw, 0}));
    return *go.GetComponent<PlayerMovement>();
  }

  // The pools, effect banks and voices ranged troops need; made once, before the first of them.
  void RangedScene(int startNumber = 4) {
    if (rangedScene) return;
    rangedScene = true;
    fixtures::BuildRangedScene(world, startNumber);
    gc->poolManager_ArrowBow = Pool(RangedWeaponType::BOW);
    gc->poolManager_ArrowCrossbow = Pool(RangedWeaponType::CROSSBOW);
    if (engine::GameObject* go = world.FindWithTag(tags::kAudioBattleManager))
      gc->audioBattleManager = go->GetComponent<AudioBattleManager>();
  }

  void Begin() { gc->Begin(); }
  void Run(float seconds) { engine::HeadlessDriver(world, 0.02f).RunFor(seconds); }
  void Frames(int n) { engine::HeadlessDriver(world, 0.02f).Step(n); }
  BotInfo* Info(const std::string& name) { return gc->bots->Find(name); }
  BasicPoolManager* Pool(RangedWeaponType t) {
    engine::GameObject* go = world.FindWithTag(WeaponRanged::PoolTag(t));
    return go ? go->GetComponent<BasicPoolManager>() : nullptr;
  }
};

}  // namespace game::test
