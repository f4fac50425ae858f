/*
 * Turns the level settings and the campaign, both JSON, into structs the game can use. LoadFile
 * reads the text and hands it to LoadText, which parses it without exceptions and reads it through
 * JsonFields objects that share one error string. The first problem stops further reading, and its
 * message becomes the returned result. Both loaders fill a local value and assign it to the object
 * last, so a failed load leaves the earlier contents in place.
 */
#include "game/content/LevelCatalogue.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "game/content/JsonFields.h"
#include "game/content/Placement.h"

namespace game {

namespace {

// A missing key leaves `out` as it was. The second ok() test keeps a failed string read from being
// reported again as an unknown design.
void Design(const JsonFields& f, const char* key, LevelDesign& out) {
  if (!f.Has(key)) return;
  std::string s;
  f.String(key, s);
  if (!f.ok()) return;
  if (auto d = ParseDesign(s))
    out = *d;
  else
    f.Fail(key, "no design \"" + s + "\" (None, Ruins, Icy, Lava, Settings)");
}

// A list that is present replaces the default kinds, so an empty array gives an empty list. Has
// must come first, because operator[] on a const json object needs an existing key. Entries that
// are not strings go to ParseArmy as their JSON text, for example 7 as "7".
void Kinds(const JsonFields& f, const char* key, std::vector<Army>& out) {
  if (!f.Has(key)) return;
  const nlohmann::json& list = f.json()[key];
  if (!list.is_array()) return f.Fail(key, "expected an array of troop kinds");
  out.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string s = list[i].is_string() ? list[i].get<std::string>() : list[i].dump();
    if (auto a = ParseArmy(s))
      out.push_back(*a);
    else
      return f.Fail(key, "entry " + std::to_string(i) + ": no troop kind " + list[i].dump());
  }
}

}  // namespace

// Only '/' separates directories: "data/levels/campaign.json" has its last one at 11, so the name
// starts at 12. A path without one comes back unchanged.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// When the file cannot be opened, `out` is not touched. An empty file counts as read and is
// refused later, when the empty text fails to parse.
ContentResult ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path);
  if (!in) return ContentResult::Fail(FileName(path) + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return {};
}

ContentResult LevelSettings::LoadFile(const std::string& path) {
  std::string text;
  if (auto r = ReadText(path, text); !r) return r;
  return LoadText(text, FileName(path));
}

ContentResult LevelSettings::LoadText(std::string_view text, const std::string& source) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return ContentResult::Fail(source + ": not valid JSON");
  std::string error;
  // The trailing colon makes Field join top-level keys with a space ("settings.json: sides")
  // instead of a dot.
  const JsonFields f(doc, source + ":", &error);
  // Starts from the struct's defaults, not from *this, so a field missing from a reload goes back
  // to its default.
  LevelSettings s;
  f.Int("sides", s.sides);
  if (f.ok() && s.sides < 2) f.Fail("sides", "must be at least 2");
  f.Float("offsetQuad", s.offsetQuad);
  f.Float("offsetButtons", s.offsetButtons);
  f.Int("troopsNumber", s.troopsNumber);
  f.Int("bossesNumber", s.bossesNumber);
  f.Int("userAvailableGold", s.userAvailableGold);
  f.Int("enemyAvailableGold", s.enemyAvailableGold);
  Design(f, "customDesign", s.customDesign);
  Design(f, "multiplayerDesign", s.multiplayerDesign);
  Design(f, "CreateDesign", s.CreateDesign);
  const JsonFields field = f.Child("battlefield");
  // The bounds pass through Vec3 with world z in the third place, and the y read is dropped.
  // Seeding them with the defaults keeps those when "min" or "max" is missing.
  engine::Vec3 lo{s.minBounds.x, 0, s.minBounds.y}, hi{s.maxBounds.x, 0, s.maxBounds.y};
  field.Vec3("min", lo);
  field.Vec3("max", hi);
  s.minBounds = {lo.x, lo.z};
  s.maxBounds = {hi.x, hi.z};

  std::set<std::pair<bool, int>> seen;
  // A missing "quads", or one that is no array, skips the loop and is caught by the count check
  // after it.
  if (f.ok() && doc.contains("quads") && doc["quads"].is_array()) {
    const auto& list = doc["quads"];
    for (size_t i = 0; i < list.size() && f.ok(); ++i) {
      const JsonFields q = f.Element(list[i], " quads[" + std::to_string(i) + "]");
      QuadDef d;
      std::string side, quad;
      q.Require("side");
      q.Require("quad");
      q.String("side", side);
      q.String("quad", quad);
      if (q.ok() && side != "player" && side != "enemy") q.Fail("side", "expected \"player\" or \"enemy\"");
      d.isPlayer = side == "player";
      if (q.ok()) {
        if (auto id = ParseQuad(quad))
          d.quad = *id;
        else
          q.Fail("quad", "no quad \"" + quad + "\"");
      }
      q.Vec3("center", d.center);
      engine::Vec3 size{d.size.x, 0, d.size.y};
      q.Vec3("size", size);
      d.size = {size.x, size.z};
      // insert() returns false in `second` when this side already has the quad. Only entries
      // without a problem get into the set.
      if (q.ok() && !seen.insert({d.isPlayer, static_cast<int>(d.quad)}).second)
        q.Fail("quad", "a second " + side + " quad " + quad);
      s.quads.push_back(d);
    }
  }
  // Duplicates were refused above, so the size of the set counts distinct side and quad pairs.
  if (f.ok() && seen.size() != 2 * kQuadCount) f.Fail("quads", "expected one quad per QuadID on each side");

  if (f.ok() && doc.contains("designs") && doc["designs"].is_array()) {
    const auto& list = doc["designs"];
    for (size_t i = 0; i < list.size() && f.ok(); ++i) {
      const JsonFields d = f.Element(list[i], " designs[" + std::to_string(i) + "]");
      LevelDesignValues v;
      Design(d, "design", v.design);
      d.String("thumbnail", v.levelDesignSR);
      d.Color("ambient", v.AmbientColor);
      d.Color("fog", v.FogColor);
      d.Float("fogDensity", v.FogDensity);
      d.String("sky", v.skyBox);
      // Ties the array position to the enum value, so designs[i] is the entry for LevelDesign i.
      if (d.ok() && static_cast<size_t>(v.design) != i)
        d.Fail("design", "the design at position " + std::to_string(i) + " must be " +
                             DesignName(static_cast<LevelDesign>(i)));
      s.designs.push_back(v);
    }
  }
  // Given the position check, four entries are exactly the first four designs; a fifth is
  // optional.
  if (f.ok() && s.designs.size() < 4) f.Fail("designs", "expected at least None, Ruins, Icy and Lava");

  const JsonFields p = f.Child("profile");
  Kinds(p, "Troops", s.profileTroops);
  p.Float("armyPecernt", s.armyPecernt);
  if (f.ok() && (s.armyPecernt < 0 || s.armyPecernt > 1)) p.Fail("armyPecernt", "must be within 0..1");
  const JsonFields b = f.Child("balance");
  b.Float("xBalance", s.xBalance);
  Kinds(b, "player", s.balancePlayer);
  Kinds(b, "enemy", s.balanceEnemy);
  if (!error.empty()) return ContentResult::Fail(error);
  *this = std::move(s);
  return {};
}

ContentResult Campaign::LoadFile(const std::string& path, int sides) {
  std::string text;
  if (auto r = ReadText(path, text); !r) return r;
  return LoadText(text, FileName(path), sides);
}

ContentResult Campaign::LoadText(std::string_view text, const std::string& source, int sides) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return ContentResult::Fail(source + ": not valid JSON");
  // Checked by hand because the const operator[] needs an object that has the key.
  if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array())
    return ContentResult::Fail(source + ": levels: expected an array");
  std::string error;
  const JsonFields top(doc, source + ":", &error);
  std::vector<LevelRecord> out;
  const auto& list = doc["levels"];
  for (size_t i = 0; i < list.size() && error.empty(); ++i) {
    // The path carries both the array index and the level number counted from 1, as in "levels[0]
    // (level 1)".
    const JsonFields l =
        top.Element(list[i], " levels[" + std::to_string(i) + "] (level " + std::to_string(i + 1) + ")");
    LevelRecord r;
    l.Require("gold");
    l.Require("troops");
    l.Int("gold", r.availableGold);
    l.Int("troops", r.availableArmy);
    Design(l, "design", r.design);
    l.Bool("boss", r.isBossLevel);
    l.Int("bossReward", r.bossReward);
    // A level without "enemy" or "reference" gets an empty list. `sides` limits the cells that
    // both lists may use.
    r.enemy = ReadPlacements(l, "enemy", sides);
    r.reference = ReadPlacements(l, "reference", sides);
    out.push_back(std::move(r));
  }
  // Nothing has been stored yet, so the levels loaded before survive an error. An empty array is
  // accepted and gives a campaign without levels.
  if (!error.empty()) return ContentResult::Fail(error);
  levels = std::move(out);
  return {};
}

}  // namespace game
