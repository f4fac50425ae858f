/*
 * Reads battle armies and balance lists from JSON, and checks a player army against a level's
 * limits. The file loaders read the text and pass it on with the bare file name, which prefixes
 * error messages. Battle files are parsed into a temporary and committed as a whole, while balance
 * files fill their lists in place. CheckLevelArmy loads nothing: it returns at the first rule
 * broken.
 */
#include "game/content/ArmyFile.h"

#include <map>
#include <nlohmann/json.hpp>

#include "game/content/JsonFields.h"
#include "game/content/LevelCatalogue.h"
#include "game/content/Placement.h"
#include "game/content/Roster.h"

namespace game {

ContentResult ArmyFile::LoadFile(const std::string& path, int sides) {
  std::string text;
  if (auto r = ReadText(path, text); !r) return r;
  return LoadText(text, FileName(path), sides);
}

ContentResult ArmyFile::LoadText(std::string_view text, const std::string& source, int sides) {
  // The false argument turns off parse exceptions; bad text yields a discarded value, tested next.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return ContentResult::Fail(source + ": not valid JSON");
  std::string error;
  const JsonFields f(doc, source + ":", &error);
  // Filled apart from this object, so a failed load leaves the old contents alone. A successful
  // one replaces everything, including the balance lists, which become empty; load balance data
  // afterwards if both are wanted.
  ArmyFile out;
  if (f.Has("design")) {
    std::string d;
    f.String("design", d);
    if (f.ok()) {
      // A name that ParseDesign knows is still refused unless it is one of these three
      // battlefields.
      auto parsed = ParseDesign(d);
      if (!parsed ||
          (*parsed != LevelDesign::Ruins && *parsed != LevelDesign::Icy && *parsed != LevelDesign::Lava))
        f.Fail("design", "no battlefield \"" + d + "\" (Ruins, Icy or Lava)");
      else
        out.design = *parsed;
    }
  }
  out.player = ReadPlacements(f, "player", sides);
  out.enemy = ReadPlacements(f, "enemy", sides);
  // All readers above share this string, so one test covers the design and both armies.
  if (!error.empty()) return ContentResult::Fail(error);
  *this = std::move(out);
  return {};
}

ContentResult ArmyFile::LoadBalanceFile(const std::string& path) {
  std::string text;
  if (auto r = ReadText(path, text); !r) return r;
  return LoadBalanceText(text, FileName(path));
}

ContentResult ArmyFile::LoadBalanceText(std::string_view text, const std::string& source) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return ContentResult::Fail(source + ": not valid JSON");
  if (!doc.is_object()) return ContentResult::Fail(source + ": expected an object");
  for (const char* side : {"player", "enemy"}) {
    std::vector<Army>& out = side[0] == 'p' ? balancePlayer : balanceEnemy;
    // Cleared before the key is looked up, so a side absent from the file ends up empty instead of
    // keeping earlier kinds.
    out.clear();
    if (!doc.contains(side)) continue;
    const auto& list = doc[side];
    if (!list.is_array())
      return ContentResult::Fail(source + ": " + side + ": expected an array of troop kinds");
    for (size_t i = 0; i < list.size(); ++i) {
      // A non-string entry is passed on as its JSON text, so the number 3 reaches ParseArmy as
      // "3".
      const std::string s = list[i].is_string() ? list[i].get<std::string>() : list[i].dump();
      auto a = ParseArmy(s);
      if (!a)
        return ContentResult::Fail(source + ": " + side + "[" + std::to_string(i) + "]: no troop kind " +
                                   list[i].dump());
      out.push_back(*a);
    }
  }
  return {};
}

ContentResult CheckLevelArmy(const std::vector<EnemyArmySetUp>& army, const LevelRecord& level,
                             int levelNumber, const Roster& roster) {
  const std::string where = "level " + std::to_string(levelNumber) + ": ";
  int gold = 0;
  // Ordered by kind number, so with several kinds over their limit the lowest number is reported.
  std::map<int, int> counts;
  for (const EnemyArmySetUp& p : army) {
    const UnitTemplate* t = roster.Find(p.armyValue);
    if (!t)
      return ContentResult::Fail(where + "no troop kind " + std::to_string(static_cast<int>(p.armyValue)));
    gold += t->price;
    counts[static_cast<int>(p.armyValue)] += 1;
  }
  // Spending exactly the allowance passes: four troops at 50 cost 200, accepted at 200 and refused
  // at 199.
  if (gold > level.availableGold)
    return ContentResult::Fail(where + "gold: the army costs " + std::to_string(gold) +
                               ", the level allows " + std::to_string(level.availableGold));
  if (static_cast<int>(army.size()) > level.availableArmy)
    return ContentResult::Fail(where + "troop count: " + std::to_string(army.size()) +
                               " troops, the level allows " + std::to_string(level.availableArmy));
  for (const auto& [kind, n] : counts) {
    const Army a = static_cast<Army>(kind);
    if (IsBossKind(a) && n > 1)
      return ContentResult::Fail(where + "one of each legendary kind: " + std::to_string(n) + " x " +
                                 ArmyName(a));
    const UnitTemplate* t = roster.Find(a);
    // The first loop returned on any kind the roster lacks, so t is non-null for every counted
    // kind.
    if (n > t->cap)
      return ContentResult::Fail(where + "cap: " + std::to_string(n) + " x " + ArmyName(a) + ", at most " +
                                 std::to_string(t->cap));
  }
  return {};
}

}  // namespace game
