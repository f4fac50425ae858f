// brannoch-levelgen: generates the campaign (POSIX: it plays its check battles in child processes). Budgets
// rise level by level, the three designs take turns, every 10th level is a boss level, and each level gets an
// enemy army and a reference army that spends no more than the level allows. Each level is played with the
// reference army on seeds 1..10; an enemy army that is not beaten every time is drawn again a little smaller.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Random.h"
#include "game/content/ArmyFile.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/GameContent.h"

namespace {

using game::Army;
using game::EnemyArmySetUp;
using game::QuadID;

constexpr int kLevels = 140;
constexpr uint64_t kSeed = 20240601;
constexpr int kVerifySeeds = 10;
constexpr int kWorkers = 2;  // the machines this runs on are shared

// The kinds the campaign fields, in the order they join it (one more every five levels): shooters
// and machines among the fighters, the heaviest last.
const std::vector<Army> kJoinOrder = {Army::Boxer,          Army::Axe,         Army::Bow,
                                      Army::Knight,         Army::Spear,       Army::Pistol,
                                      Army::Sword2H,        Army::Viking,      Army::Crossbow,
                                      Army::Commando,       Army::DualSwords,  Army::Ninja,
                                      Army::Shield,         Army::AxeThrower,  Army::Hammer,
                                      Army::Musketeer,      Army::DualAxes,    Army::Samurai,
                                      Army::GrenadeThrower, Army::HorseMan,    Army::M16,
                                      Army::RangedHorseMan, Army::Bomber,      Army::CannonMan,
                                      Army::GiantClub,      Army::CatapultMan, Army::Giant,
                                      Army::BallistaMan};
const std::vector<Army> kBosses = {Army::Guard, Army::Rider, Army::FireDragon, Army::Mage, Army::IceDragon};

// Cells nearest the middle of the field first, spread over both halves of the front.
std::vector<EnemyArmySetUp> Cells(bool isPlayer, int sides) {
  std::vector<EnemyArmySetUp> out;
  for (QuadID pair : {QuadID::FrontTop, QuadID::BackTop}) {
    const QuadID other = pair == QuadID::FrontTop ? QuadID::FrontBottom : QuadID::BackBottom;
    for (int step = 0; step < sides; ++step) {
      const int column = isPlayer ? sides - 1 - step : step;
      for (int row = 0; row < sides; ++row)
        for (QuadID q : {pair, other}) out.push_back({Army::None, q, column, row});
    }
  }
  return out;
}

struct Pick {
  std::vector<Army> kinds;
  int gold = 0;
};

// Kinds bought at random from `allowed` within gold, count and caps; a boss first when asked. A boss level's
// enemy always fields its boss, even where the boss alone costs more than its share of the gold.
Pick Buy(engine::Random& rng, const game::Roster& roster, const std::vector<Army>& allowed, int gold,
         int count, Army boss, bool bossOverGold = false) {
  Pick p;
  std::map<Army, int> n;
  auto price = [&](Army a) { return roster.Find(a)->price; };
  if (boss != Army::None && (bossOverGold || price(boss) <= gold) && count > 0) {
    p.kinds.push_back(boss);
    p.gold += price(boss);
  }
  for (int tries = 0; tries < 400 && static_cast<int>(p.kinds.size()) < count; ++tries) {
    const Army a = allowed[rng.Range(0, static_cast<int>(allowed.size()))];
    if (p.gold + price(a) > gold || n[a] >= roster.Find(a)->cap) continue;
    p.kinds.push_back(a);
    p.gold += price(a);
    n[a] += 1;
  }
  // Sturdy troops in front.
  std::stable_sort(p.kinds.begin(), p.kinds.end(),
                   [&](Army x, Army y) { return roster.Find(x)->health > roster.Find(y)->health; });
  return p;
}

std::vector<EnemyArmySetUp> Place(const std::vector<Army>& kinds, bool isPlayer, int sides) {
  std::vector<EnemyArmySetUp> cells = Cells(isPlayer, sides);
  cells.resize(std::min(cells.size(), kinds.size()));
  for (size_t i = 0; i < cells.size(); ++i) cells[i].armyValue = kinds[i];
  return cells;
}

// Plays level `level` of `content` with `reference` on seeds 1..kVerifySeeds, as verify-levels does,
// kWorkers battles at a time, each in a child process that reports a win by its exit status.
int Wins(const game::GameContent& content, int level, const std::vector<EnemyArmySetUp>& reference) {
  int wins = 0, running = 0;
  auto reap = [&] {
    int status = 0;
    if (wait(&status) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++wins;
    --running;
  };
  for (int s = 1; s <= kVerifySeeds; ++s) {
    if (running == kWorkers) reap();
    const pid_t pid = fork();
    if (pid == 0) {
      game::BattleScene scene(content, static_cast<uint64_t>(s));  // the authored pools, as the game has them
      scene.StartLevel(level, reference);
      _exit(scene.Run(600).result == "Win" ? 0 : 1);
    }
    if (pid < 0) {
      // No process to spare: play it here.
      game::BattleScene scene(content, static_cast<uint64_t>(s));
      scene.StartLevel(level, reference);
      wins += scene.Run(600).result == "Win" ? 1 : 0;
      continue;
    }
    ++running;
  }
  while (running > 0) reap();
  return wins;
}

nlohmann::ordered_json ToJson(const std::vector<EnemyArmySetUp>& list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const EnemyArmySetUp& p : list)
    a.push_back({{"kind", game::ArmyName(p.armyValue)},
                 {"quad", game::QuadName(p.quadID)},
                 {"column", p.column},
                 {"row", p.row}});
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = BRANNOCH_DATA_DIR, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--data") data = argv[i + 1];
    if (a == "--out") out = argv[i + 1];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: brannoch-levelgen --out FILE [--data DIR]\n");
    return 2;
  }
  auto content = std::make_unique<game::GameContent>();
  // The campaign file may be missing or stale while it is being made.
  if (auto r = content->animations.LoadDirectory(data + "/animation"); !r)
    return std::fprintf(stderr, "%s\n", r.error.c_str()), 1;
  if (auto r = content->roster.LoadFile(data + "/troops/roster.json", content->animations); !r)
    return std::fprintf(stderr, "%s\n", r.error.c_str()), 1;
  if (auto r = content->projectiles.LoadFile(data + "/troops/projectiles.json"); !r)
    return std::fprintf(stderr, "%s\n", r.error.c_str()), 1;
  if (auto r = content->settings.LoadFile(data + "/levels/settings.json"); !r)
    return std::fprintf(stderr, "%s\n", r.error.c_str()), 1;
  const int sides = content->settings.sides;
  const int slots = sides * sides * 4;
  engine::Random rng(kSeed);

  // All 140 records exist while levels are tried, so that a battle here is the very battle
  // verify-levels plays (the scene makes one object per level record).
  content->campaign.levels.assign(kLevels, game::LevelRecord{});
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (int i = 0; i < kLevels; ++i) {
    game::LevelRecord r;
    r.availableGold = 150 + 40 * i + static_cast<int>(0.1 * i * i);
    r.availableArmy = std::min(slots, 6 + (i * (slots - 6)) / (kLevels - 1));
    static const game::LevelDesign kDesigns[] = {game::LevelDesign::Ruins, game::LevelDesign::Icy,
                                                 game::LevelDesign::Lava};
    r.design = kDesigns[i % 3];
    r.isBossLevel = (i + 1) % 10 == 0;
    r.bossReward = r.isBossLevel ? 250 * ((i + 1) / 10) : 0;
    const size_t joined = std::min(kJoinOrder.size(), static_cast<size_t>(3 + i / 5));
    const std::vector<Army> allowed(kJoinOrder.begin(), kJoinOrder.begin() + static_cast<long>(joined));
    const Army boss =
        r.isBossLevel ? kBosses[static_cast<size_t>((i + 1) / 10 - 1) % kBosses.size()] : Army::None;
    // The player's legendary kinds arrive with the first boss level, and take turns (boss levels too).
    const Army playerBoss = i >= 9 ? kBosses[static_cast<size_t>(i + i / 10) % kBosses.size()] : Army::None;
    // A reference army that cannot beat even a small enemy every time is drawn again; the best draw stays.
    int wins = -1;
    Pick ref;
    game::LevelRecord best = r;
    for (int draw = 0; draw < 4 && wins < kVerifySeeds; ++draw) {
      const Pick candidate = Buy(rng, content->roster, allowed, r.availableGold, r.availableArmy, playerBoss);
      r.reference = Place(candidate.kinds, true, sides);
      float share = 0.8f;
      for (int attempt = 0; attempt < 10; ++attempt, share -= 0.06f) {
        const int enemyCount = std::max(1, static_cast<int>(share * static_cast<float>(r.availableArmy)));
        const Pick enemy =
            Buy(rng, content->roster, allowed, static_cast<int>(share * static_cast<float>(candidate.gold)),
                enemyCount, boss, true);
        r.enemy = Place(enemy.kinds, false, sides);
        content->campaign.levels[static_cast<size_t>(i)] = r;
        const int w = Wins(*content, i, r.reference);
        if (w > wins) {
          wins = w;
          best = r;
          ref = candidate;
        }
        if (w == kVerifySeeds) break;
      }
    }
    r = best;
    content->campaign.levels[static_cast<size_t>(i)] = r;
    std::fprintf(
        stderr,
        "level %3d: gold %5d troops %3d, reference %3zu troops for %5d gold, enemy %3zu, wins %d/%d\n", i + 1,
        r.availableGold, r.availableArmy, r.reference.size(), ref.gold, r.enemy.size(), wins, kVerifySeeds);
    levels.push_back({{"gold", r.availableGold},
                      {"troops", r.availableArmy},
                      {"design", game::DesignName(r.design)},
                      {"boss", r.isBossLevel},
                      {"bossReward", r.bossReward},
                      {"enemy", ToJson(r.enemy)},
                      {"reference", ToJson(r.reference)}});
  }
  // One level a line: the file stays small and a level's diff stays on its line.
  std::ofstream f(out);
  f << "{\"levels\": [\n";
  for (size_t i = 0; i < levels.size(); ++i)
    f << " " << levels[i].dump() << (i + 1 < levels.size() ? ",\n" : "\n");
  f << "]}\n";
  return f ? 0 : 1;
}
