#pragma once
// The army catalogue's small enumerations and the kind roster order. The numbers are fixed: they are
// saved, sent between players and used in level files.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/battle/BattleTypes.h"

namespace game {

enum class QuadID : int32_t { BackTop = 0, BackBottom = 1, FrontTop = 2, FrontBottom = 3 };
inline constexpr int kQuadCount = 4;

enum class LevelDesign : int32_t { None = 0, Ruins = 1, Icy = 2, Lava = 3, Settings = 4 };

// The outcome of one touch on a placement slot; None until something happened during the touch.
enum class EventResultTroop : int32_t { None = 0, AddTroop = 1, RemoveTroop = 2, FailAddTroop = 3 };

inline constexpr int kOrdinaryKindCount = 28;
inline constexpr int kBossKindCount = 5;
inline constexpr int kKindCount = kOrdinaryKindCount + kBossKindCount;

// The 33 kinds in `Army` order: the 28 ordinary kinds, then the five legendary ones.
const std::array<Army, kKindCount>& AllKinds();
// Position of a kind in AllKinds(), or -1 for None and any value that is no kind.
int KindIndex(Army a);

const char* ArmyName(Army a);  // "None" for values that are no kind
const char* QuadName(QuadID q);
const char* DesignName(LevelDesign d);
// By name ("Knight") or by number ("7"); nothing for anything else.
std::optional<Army> ParseArmy(std::string_view s);
std::optional<QuadID> ParseQuad(std::string_view s);
std::optional<LevelDesign> ParseDesign(std::string_view s);

}  // namespace game
