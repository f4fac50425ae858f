// brannoch-sim: headless battles of the real game, from the command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/content/ArmyFile.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/GameContent.h"

namespace {

constexpr const char* kUsage =
    "usage: brannoch-sim <command> [options]\n"
    "\n"
    "commands:\n"
    "  level <number> [--army FILE]  play campaign level <number> (1-based) with the army from FILE\n"
    "                                or the level's reference army\n"
    "  battle FILE                   a custom battle with both armies from FILE\n"
    "  profile [--percent P]         the profiling battle: P of the player's slots (default from the\n"
    "                                settings) filled at random, mirrored on the enemy side\n"
    "  balance FILE                  the balance battle: two lines of the kinds FILE lists\n"
    "  verify-levels [--seeds K]     play every level's reference army K times (default 3)\n"
    "\n"
    "options:\n"
    "  --seed N          random seed (default 1); the same seed gives the same battle\n"
    "  --json            print one JSON object instead of the summary\n"
    "  --max-seconds S   stop a battle after S game seconds (default 600): result Unfinished\n"
    "  --data DIR        the content folder (default: the game's data folder)\n"
    "  --help            this text\n"
    "\n"
    "army file: {\"design\": \"Ruins\", \"player\": [{\"kind\": \"Knight\", \"quad\": \"BackTop\", "
    "\"column\": 0,\n"
    "            \"row\": 0}, ...], \"enemy\": [...]}; kinds and quads by name or number\n"
    "balance file: {\"player\": [\"Knight\", ...], \"enemy\": [\"Axe\", ...]}\n";

struct Options {
  std::string command;
  std::vector<std::string> args;
  uint64_t seed = 1;
  bool json = false;
  float maxSeconds = 600;
  std::string data = BRANNOCH_DATA_DIR;
  std::string army;
  std::optional<float> percent;
  int seeds = 3;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "brannoch-sim: %s\n", message.c_str());
  return 2;
}

bool ParseNumber(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end != s && *end == '\0';
}

std::optional<std::string> Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    double n = 0;
    if (a == "--help" || a == "-h") {
      o.command = "help";
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--seed" || a == "--max-seconds" || a == "--percent" || a == "--seeds") {
      const char* v = value(a.c_str());
      if (!v || !ParseNumber(v, n) || n < 0) return a + " needs a non-negative number";
      if (a == "--seed") o.seed = static_cast<uint64_t>(n);
      if (a == "--max-seconds") o.maxSeconds = static_cast<float>(n);
      if (a == "--percent") o.percent = static_cast<float>(n);
      if (a == "--seeds") o.seeds = static_cast<int>(n);
      if (a == "--percent" && n > 1) return "--percent is a share of the slots, 0..1";
    } else if (a == "--army" || a == "--data") {
      const char* v = value(a.c_str());
      if (!v) return a + " needs a value";
      (a == "--army" ? o.army : o.data) = v;
    } else if (a.rfind("--", 0) == 0) {
      return "unknown option " + a;
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.args.push_back(a);
    }
  }
  return std::nullopt;
}

void PrintSummary(const game::BattleReport& r, const std::string& title) {
  std::printf("%s\n", title.c_str());
  std::printf("result %s after %.2f s\n", r.result.c_str(), r.seconds);
  std::printf("player %d placed, %d alive; enemy %d placed, %d alive\n", r.playerPlaced, r.playerAlive,
              r.enemyPlaced, r.enemyAlive);
  if (!r.deaths.empty()) {
    std::printf("deaths:\n");
    for (const auto& d : r.deaths)
      std::printf("  %7.2f  %-6s %s\n", d.t, d.isPlayer ? "player" : "enemy", d.unit.c_str());
  }
  std::printf("hash %016llx\n", static_cast<unsigned long long>(r.hash));
}

int Report(const Options& o, const game::BattleReport& r, const std::string& title) {
  if (o.json)
    std::printf("%s\n", r.ToJson().c_str());
  else
    PrintSummary(r, title);
  return 0;
}

int Level(const Options& o, const game::GameContent& c) {
  if (o.args.size() != 1) return Fail("level needs one level number");
  double n = 0;
  const int count = static_cast<int>(c.campaign.levels.size());
  if (!ParseNumber(o.args[0].c_str(), n) || n < 1 || n > count || n != static_cast<int>(n))
    return Fail("no level " + o.args[0] + " (levels 1.." + std::to_string(count) + ")");
  const int index = static_cast<int>(n) - 1;
  const game::LevelRecord& level = c.campaign.levels[index];
  std::vector<game::EnemyArmySetUp> player = level.reference;
  if (!o.army.empty()) {
    game::ArmyFile f;
    if (auto r = f.LoadFile(o.army, c.settings.sides); !r) return Fail(r.error);
    player = f.player;
  }
  if (auto r = game::CheckLevelArmy(player, level, index + 1, c.roster); !r)
    return Fail("refused: " + r.error);
  game::BattleScene scene(c, o.seed);
  scene.StartLevel(index, player);
  return Report(o, scene.Run(o.maxSeconds),
                "level " + std::to_string(index + 1) + " (" + game::DesignName(level.design) + ")");
}

int Battle(const Options& o, const game::GameContent& c) {
  if (o.args.size() != 1) return Fail("battle needs one army file");
  game::ArmyFile f;
  if (auto r = f.LoadFile(o.args[0], c.settings.sides); !r) return Fail(r.error);
  game::BattleScene scene(c, o.seed);
  scene.StartCustom(f.player, f.enemy);
  return Report(o, scene.Run(o.maxSeconds),
                std::string("custom battle (") + game::DesignName(f.design) + ")");
}

int Profile(const Options& o, const game::GameContent& c) {
  game::BattleScene scene(c, o.seed);
  if (o.percent) scene.lm->armyPecernt = *o.percent;
  scene.StartProfile();
  return Report(o, scene.Run(o.maxSeconds), "profiling battle");
}

int Balance(const Options& o, const game::GameContent& c) {
  if (o.args.size() != 1) return Fail("balance needs one file of kinds");
  game::ArmyFile f;
  if (auto r = f.LoadBalanceFile(o.args[0]); !r) return Fail(r.error);
  game::BattleScene scene(c, o.seed);
  scene.lm->ButtonsPlayerValuesBalance = f.balancePlayer;
  scene.lm->EnemyArmySetUpBalance = f.balanceEnemy;
  scene.StartBalance();
  return Report(o, scene.Run(o.maxSeconds), "balance battle");
}

int VerifyLevels(const Options& o, const game::GameContent& c) {
  const auto t0 = std::chrono::steady_clock::now();
  int failing = 0;
  const int count = static_cast<int>(c.campaign.levels.size());
  if (o.json) std::printf("{\"levels\": [");
  for (int i = 0; i < count; ++i) {
    const game::LevelRecord& level = c.campaign.levels[i];
    int wins = 0;
    if (auto r = game::CheckLevelArmy(level.reference, level, i + 1, c.roster); !r) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
    } else {
      for (int k = 0; k < o.seeds; ++k) {
        game::BattleScene scene(c, o.seed + static_cast<uint64_t>(k));
        scene.StartLevel(i, level.reference);
        wins += scene.Run(o.maxSeconds).result == "Win" ? 1 : 0;
      }
    }
    // Most wins, and always more than half.
    const bool ok = 2 * wins > o.seeds;
    failing += ok ? 0 : 1;
    if (o.json)
      std::printf("%s{\"level\": %d, \"wins\": %d, \"of\": %d}", i ? ", " : "", i + 1, wins, o.seeds);
    else
      std::printf("level %3d  %-5s  wins %d of %d%s\n", i + 1, game::DesignName(level.design), wins, o.seeds,
                  ok ? "" : "  <- too few");
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (o.json)
    std::printf("], \"failing\": %d}\n", failing);
  else
    std::printf("%d of %d levels won by their reference army in most runs (%.1f s wall)\n", count - failing,
                count, wall);
  return failing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (auto err = Parse(argc, argv, o)) return Fail(*err + "\n" + kUsage);
  if (o.command.empty() || o.command == "help") {
    std::fputs(kUsage, o.command.empty() ? stderr : stdout);
    return o.command.empty() ? 2 : 0;
  }
  auto content = std::make_unique<game::GameContent>();
  if (auto r = content->Load(o.data); !r) return Fail(r.error);
  if (o.command == "level") return Level(o, *content);
  if (o.command == "battle") return Battle(o, *content);
  if (o.command == "profile") return Profile(o, *content);
  if (o.command == "balance") return Balance(o, *content);
  if (o.command == "verify-levels") return VerifyLevels(o, *content);
  return Fail("unknown command " + o.command + "\n" + kUsage);
}
