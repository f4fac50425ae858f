/*
 * Reads a JSON array of placements into records, checking kind, quad, cell range and repeated
 * cells entry by entry. Problems go to the error string behind the JsonFields, not into the return
 * value. After a failure the returned list is partial and may even hold the refused entry, so
 * callers must test for an error before using it. A missing key gives an empty list and no error.
 */
#include "game/content/Placement.h"

#include <set>
#include <tuple>

namespace game {

namespace {
// Strings are taken without quotes, since dump() would add them; the number 0 becomes "0".
std::string Text(const nlohmann::json& j) {
  return j.is_string() ? j.get<std::string>() : j.dump();
}
}  // namespace

std::vector<EnemyArmySetUp> ReadPlacements(const JsonFields& f, const char* key, int sides) {
  std::vector<EnemyArmySetUp> out;
  if (!f.ok() || !f.Has(key)) return out;
  const nlohmann::json& list = f.json()[key];
  if (!list.is_array()) {
    f.Fail(key, "expected an array of placements");
    return out;
  }
  std::set<std::tuple<int, int, int>> used;
  for (size_t i = 0; i < list.size() && f.ok(); ++i) {
    // Picks the separator from the parent path: "army.json: player[3]" at the top level, but
    // "levels[0] (level 1).enemy[3]" inside a level.
    const JsonFields e = f.Element(
        list[i], std::string(f.path().back() == ':' ? " " : ".") + key + "[" + std::to_string(i) + "]");
    e.Require("kind");
    e.Require("quad");
    e.Require("column");
    e.Require("row");
    // Stops before the lookups below, which need "kind" and "quad" to exist.
    if (!e.ok()) break;
    EnemyArmySetUp p;
    const nlohmann::json& kind = list[i]["kind"];
    const nlohmann::json& quad = list[i]["quad"];
    // Only strings and integers reach ParseArmy; 7.5, true or null go straight to the error.
    if (auto a = (kind.is_string() || kind.is_number_integer()) ? ParseArmy(Text(kind)) : std::nullopt)
      p.armyValue = *a;
    else
      e.Fail("kind", "no troop kind " + kind.dump());
    if (auto q = (quad.is_string() || quad.is_number_integer()) ? ParseQuad(Text(quad)) : std::nullopt)
      p.quadID = *q;
    else
      e.Fail("quad", "no quad " + quad.dump() + " (BackTop, BackBottom, FrontTop, FrontBottom or 0..3)");
    e.Int("column", p.column);
    e.Int("row", p.row);
    const std::string range = " is outside the quad (0.." + std::to_string(sides - 1) + ")";
    // Cells count from 0, so with `sides` 5 column 4 passes and 5 is refused.
    if (e.ok() && (p.column < 0 || p.column >= sides)) e.Fail("column", std::to_string(p.column) + range);
    if (e.ok() && (p.row < 0 || p.row >= sides)) e.Fail("row", std::to_string(p.row) + range);
    if (e.ok() && !used.insert({static_cast<int>(p.quadID), p.column, p.row}).second)
      e.Fail(nullptr, std::string("cell ") + QuadName(p.quadID) + " column " + std::to_string(p.column) +
                          " row " + std::to_string(p.row) + " is used twice");
    out.push_back(p);
  }
  return out;
}

}  // namespace game
