#pragma once
// The battle's shared vocabulary. The numbers are fixed: they are saved, sent between players and
// used as table indexes.
#include <cstdint>

namespace game {

enum class Army : int32_t {
  None = 0,
  Sword2H = 1,
  Bow = 2,
  Boxer = 3,
  Crossbow = 4,
  DualSwords = 5,
  Hammer = 6,
  Knight = 7,
  Spear = 8,
  Axe = 9,
  CannonMan = 10,
  Musketeer = 11,
  Pistol = 12,
  Giant = 13,
  Samurai = 14,
  Shield = 15,
  CatapultMan = 16,
  HorseMan = 17,
  Viking = 18,
  BallistaMan = 19,
  RangedHorseMan = 20,
  Ninja = 21,
  Bomber = 22,
  Commando = 23,
  M16 = 24,
  AxeThrower = 25,
  DualAxes = 26,
  GiantClub = 27,
  GrenadeThrower = 28,
  FireDragon = 1000,
  Guard = 1001,
  Mage = 1002,
  Rider = 1003,
  IceDragon = 1004,
};
constexpr bool IsBossKind(Army a) {
  return static_cast<int32_t>(a) >= 1000;
}

enum class SpecialBotType : int32_t {
  NOTHING = 0,
  CANNON = 1,
  SHIELD = 2,
  GIANT = 3,
  HORSE = 4,
  CATAPULT = 5,
  BALLISTA = 6,
  RANGED_HORSEMAN = 7,
  DRAGON = 8,
  MAGE = 9,
  DRAGON_PROJECTILE = 10,
};

enum class MovementState : int32_t {
  GET_HIT = 0,
  IDLE = 1,
  RUN = 2,
  ATTACK = 3,
  MOVE_FORWARD = 4,
  MOVE_BACKWARD = 5,
  START_FLYING = 6,
};

enum class BattleResult : int32_t { Win = 0, Draw = 1, Defeat = 2 };

enum class PlayAudioType : int32_t {
  NONE = 0,
  ARROW = 1,
  PISTOL = 2,
  MUSKET = 3,
  CANNON = 4,
  BATTLE = 5,
  GIANT = 6,
  CATAPULT = 7,
  BALLISTA = 8,
  DRAGON = 9,
  MAGE = 10,
  M16 = 11,
};

enum class RangedWeaponType : int32_t {
  BOW = 0,
  CROSSBOW = 1,
  PISTOL = 2,
  CANNON = 3,
  CATAPULT = 4,
  BALLISTA = 5,
  RANGED_HORSEMAN = 6,
  MAGE1 = 7,
  NINJA = 8,
  ICE_DRAGON = 9,
  M16 = 10,
  AXE = 11,
  GRENADE = 12,
};

enum class GameMode : int32_t { Levels = 0, Custom = 1, Multiplayer = 2 };

enum class FlyPath : int32_t { LEFT = 0, RIGHT = 1 };

// Tags and names the battle code looks up in scene data.
namespace tags {
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kShield = "Shield";
inline constexpr const char* kGameController = "GameController";
inline constexpr const char* kAudioBattleManager = "AudioBattleManager";
inline constexpr const char* kParticlesManager = "Particles_Manager";
inline constexpr const char* kUiManager = "Ui_Manager";
inline constexpr const char* kLevelManager = "Level_Manager";
inline constexpr const char* kTeamSprite = "TeamSprite";
}  // namespace tags

// Time stamps of `lastTime_` fields use this as "never"; it is compared exactly.
inline constexpr float kNever = -100.0f;

}  // namespace game
