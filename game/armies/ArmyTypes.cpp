/*
 * Maps troop kinds, quads and battlefield designs between their fixed numbers, their names and,
 * for kinds, a dense array position. Kind numbers have a gap, 1 to 28 and then 1000 to 1004, so
 * KindIndex closes it and the kind lookups go through it. The parsers try the text as a number
 * first and compare names only when it is not one. Matching is exact and case-sensitive.
 */
#include "game/armies/ArmyTypes.h"

#include <charconv>
#include <string>

namespace game {

namespace {

// Indexed by KindIndex, so the order must follow AllKinds(): "FireDragon" at position 28 is kind
// 1000.
constexpr std::array<const char*, kKindCount> kKindNames = {
    "Sword2H",    "Bow",         "Boxer",     "Crossbow",   "DualSwords",  "Hammer",         "Knight",
    "Spear",      "Axe",         "CannonMan", "Musketeer",  "Pistol",      "Giant",          "Samurai",
    "Shield",     "CatapultMan", "HorseMan",  "Viking",     "BallistaMan", "RangedHorseMan", "Ninja",
    "Bomber",     "Commando",    "M16",       "AxeThrower", "DualAxes",    "GiantClub",      "GrenadeThrower",
    "FireDragon", "Guard",       "Mage",      "Rider",      "IceDragon"};
constexpr std::array<const char*, kQuadCount> kQuadNames = {"BackTop", "BackBottom", "FrontTop",
                                                            "FrontBottom"};
constexpr std::array<const char*, 5> kDesignNames = {"None", "Ruins", "Icy", "Lava", "Settings"};

// The whole text must be a number in int range: "7x", "+7", " 7" and an overflowing value all give
// nothing.
std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

const std::array<Army, kKindCount>& AllKinds() {
  static const std::array<Army, kKindCount> kinds = [] {
    std::array<Army, kKindCount> a{};
    for (int i = 0; i < kOrdinaryKindCount; ++i) a[i] = static_cast<Army>(i + 1);
    for (int i = 0; i < kBossKindCount; ++i) a[kOrdinaryKindCount + i] = static_cast<Army>(1000 + i);
    return a;
  }();
  return kinds;
}

// Kind 7 gives 6, "Knight"; kind 1002 gives 28 + 2 = 30, "Mage". Numbers between the two ranges
// give -1.
int KindIndex(Army a) {
  const int v = static_cast<int>(a);
  if (v >= 1 && v <= kOrdinaryKindCount) return v - 1;
  if (v >= 1000 && v < 1000 + kBossKindCount) return kOrdinaryKindCount + (v - 1000);
  return -1;
}

const char* ArmyName(Army a) {
  const int i = KindIndex(a);
  return i < 0 ? "None" : kKindNames[i];
}

const char* QuadName(QuadID q) {
  const int i = static_cast<int>(q);
  return i >= 0 && i < kQuadCount ? kQuadNames[i] : "?";
}

const char* DesignName(LevelDesign d) {
  const int i = static_cast<int>(d);
  return i >= 0 && i < static_cast<int>(kDesignNames.size()) ? kDesignNames[i] : "?";
}

// A number is the kind's value, not its position: "7" is Knight, at index 6. "None" and "0" are
// both refused, though ArmyName can return "None".
std::optional<Army> ParseArmy(std::string_view s) {
  if (auto n = ParseInt(s)) {
    const Army a = static_cast<Army>(*n);
    return KindIndex(a) >= 0 ? std::optional<Army>(a) : std::nullopt;
  }
  for (int i = 0; i < kKindCount; ++i)
    if (s == kKindNames[i]) return AllKinds()[i];
  return std::nullopt;
}

std::optional<QuadID> ParseQuad(std::string_view s) {
  if (auto n = ParseInt(s)) {
    return *n >= 0 && *n < kQuadCount ? std::optional<QuadID>(static_cast<QuadID>(*n)) : std::nullopt;
  }
  for (int i = 0; i < kQuadCount; ++i)
    if (s == kQuadNames[i]) return static_cast<QuadID>(i);
  return std::nullopt;
}

// Unlike ParseArmy, this accepts "None" and "0", since None is a listed design.
std::optional<LevelDesign> ParseDesign(std::string_view s) {
  if (auto n = ParseInt(s)) {
    return *n >= 0 && *n < static_cast<int>(kDesignNames.size())
               ? std::optional<LevelDesign>(static_cast<LevelDesign>(*n))
               : std::nullopt;
  }
  for (size_t i = 0; i < kDesignNames.size(); ++i)
    if (s == kDesignNames[i]) return static_cast<LevelDesign>(i);
  return std::nullopt;
}

}  // namespace game
