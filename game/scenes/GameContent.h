#pragma once
#include <string>

#include "engine/animation/AnimationLibrary.h"
#include "game/content/ContentResult.h"
#include "game/content/LevelCatalogue.h"
#include "game/content/ProjectileLibrary.h"
#include "game/content/Roster.h"

namespace game {

// Everything authored that a battle needs, loaded once and then only read, so that several battle
// worlds (one per thread) can share it.
struct GameContent {
  engine::AnimationLibrary animations;
  Roster roster;
  ProjectileLibrary projectiles;
  LevelSettings settings;
  Campaign campaign;

  // dataDir holds animation/, troops/{roster,projectiles}.json and levels/{settings,campaign}.json.
  ContentResult Load(const std::string& dataDir);
};

}  // namespace game
