// brannoch-sim: headless battles of the real game, from the command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/HugePages.h"
#include "engine/render/RenderSystem.h"
#include "game/content/ArmyFile.h"
#include "game/scenes/AllocationCount.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/BattleSnapshot.h"
#include "game/scenes/BattleView.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/ScaleBattle.h"

namespace {

// Turns a command line into a battle and a printed report. Parse fills Options, and main loads the
// content and passes both to the function for the command. Most of these build a BattleScene from
// the content and the seed, start their kind of battle and let RunBattle drive it and write the
// pictures; View drives the scene itself and Scale goes through RunScale. Exit code 2 means
// refused input or a failed start, 1 a battle whose pictures could not be written or a level that
// failed verification.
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
    "  scale --units N [--mix melee|ranged|mixed] [--steps K] [--compare-linear]\n"
    "                                a battle of N troops on an enlarged field, timed by stage\n"
    "  view <level N | battle FILE | profile>\n"
    "                                watch that battle in a window: drag to orbit, wheel or +/- to\n"
    "                                zoom, arrow keys to turn, space to pause, Esc to quit\n"
    "\n"
    "options:\n"
    "  --seed N          random seed (default 1); the same seed gives the same battle\n"
    "  --json            print one JSON object instead of the summary\n"
    "  --max-seconds S   stop a battle after S game seconds (default 600): result Unfinished\n"
    "  --data DIR        the content folder (default: the game's data folder)\n"
    "  --snapshots DIR   write top-down PNG pictures of the field into DIR (no GPU needed)\n"
    "  --snapshot-every S  seconds of game time between snapshots (default 1)\n"
    "  --render DIR      write 3-D pictures from an overview camera into DIR (OpenGL, off-screen)\n"
    "  --render-every S  seconds of game time between pictures (default 2)\n"
    "  --size WxH        size of the 3-D pictures or the window (default 960x540)\n"
    "  --help            this text\n"
    "\n"
    "army file: {\"design\": \"Ruins\", \"player\": [{\"kind\": \"Knight\", \"quad\": \"BackTop\", "
    "\"column\": 0,\n"
    "            \"row\": 0}, ...], \"enemy\": [...]}; kinds and quads by name or number\n"
    "balance file: {\"player\": [\"Knight\", ...], \"enemy\": [\"Axe\", ...]}\n";

// One set of options serves all the commands, so a flag that the chosen command does not read is
// accepted and has no effect. An empty army, snapshots or render means that the option was not
// given.
struct Options {
  std::string command;
  std::vector<std::string> args;
  uint64_t seed = 1;
  bool json = false;
  float maxSeconds = 600;
  std::string data = BRANNOCH_DATA_DIR;
  std::string army;
  // Empty leaves the scene's own share in place, which is not the same as a given 0.
  std::optional<float> percent;
  int seeds = 3;
  std::string snapshots, render;
  float snapshotEvery = 1, renderEvery = 2;
  int width = 960, height = 540;
  int units = 2000, steps = 100;
  std::string mix = "mixed";
  bool compareLinear = false;
};

// Returns 2 so that a command can end with return Fail(...). RunBattle calls it for the message
// alone and drops the value.
int Fail(const std::string& message) {
  std::fprintf(stderr, "brannoch-sim: %s\n", message.c_str());
  return 2;
}

// The whole text must be a number: end has to have moved and to stand on the terminator, so an
// empty text and 12x both fail. strtod also takes signs, fractions and exponents (1e3 is 1000), so
// range and wholeness are left to the caller. out is written even when the result is false.
bool ParseNumber(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end != s && *end == '\0';
}

// Returns the message of the first error, or nothing on success. The first plain word becomes the
// command and later ones its arguments, so options may stand before, between or after them.
std::optional<std::string> Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps i on to the next argument, so that the loop does not meet the value again as a word of
    // its own. Gives null when the option came last. The next argument is taken whatever it looks
    // like: after --army, even --json is a file name.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    double n = 0;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the line is still reported as an
      // error instead of the help.
      o.command = "help";
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--compare-linear") {
      o.compareLinear = true;
    } else if (a == "--units" || a == "--steps") {
      const char* v = value(a.c_str());
      // The limits come before the cast because a double too large for int has no defined
      // conversion. The last test refuses fractions: 2.5 becomes 2, which differs.
      if (!v || !ParseNumber(v, n) || n < 1 || n > 1e7 || n != static_cast<int>(n))
        return a + " needs a whole number";
      (a == "--units" ? o.units : o.steps) = static_cast<int>(n);
    } else if (a == "--mix") {
      const char* v = value(a.c_str());
      if (!v) return "--mix needs melee, ranged or mixed";
      o.mix = v;
    } else if (a == "--snapshot-every" || a == "--render-every") {
      const char* v = value(a.c_str());
      if (!v || !ParseNumber(v, n) || n <= 0) return a + " needs a positive number of seconds";
      (a == "--snapshot-every" ? o.snapshotEvery : o.renderEvery) = static_cast<float>(n);
    } else if (a == "--size") {
      const char* v = value(a.c_str());
      int w = 0, h = 0;
      char x = 0, rest = 0;
      // The fourth field is read only if something follows the height, so a count of exactly 3
      // means the text ended there: 960x540 gives 3, 960x540p gives 4 and 960x gives 2.
      if (!v || std::sscanf(v, "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 16 || h < 16 ||
          w > 8192 || h > 8192)
        return "--size needs WxH, each 16 to 8192";
      o.width = w;
      o.height = h;
    } else if (a == "--snapshots" || a == "--render") {
      const char* v = value(a.c_str());
      if (!v) return a + " needs a folder";
      (a == "--snapshots" ? o.snapshots : o.render) = v;
    } else if (a == "--seed" || a == "--max-seconds" || a == "--percent" || a == "--seeds") {
      const char* v = value(a.c_str());
      if (!v || !ParseNumber(v, n) || n < 0) return a + " needs a non-negative number";
      // The seed passes through a double, so a fraction is dropped: 1.9 gives seed 1.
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
      // Only words with two dashes are refused here; one with a single dash goes on to be the
      // command or an argument.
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
  // Padded to 16 hex digits, so the hashes of two runs can be compared as text.
  std::printf("hash %016llx\n", static_cast<unsigned long long>(r.hash));
}

// Runs the battle, writing the pictures the options ask for at their intervals (and at the end).
std::optional<game::BattleReport> RunBattle(const Options& o, game::BattleScene& scene,
                                            game::LevelDesign design) {
  std::error_code ec;
  // create_directories returns false both for a folder that already exists and for a failure. Only
  // the error code tells them apart, so an existing folder is accepted.
  for (const std::string* dir : {&o.snapshots, &o.render})
    if (!dir->empty() && !std::filesystem::create_directories(*dir, ec) && ec) {
      Fail(*dir + ": cannot create the folder (" + ec.message() + ")");
      return std::nullopt;
    }
  // Stays null without --render, and the code below takes that as no 3-D pictures. Opening it
  // before the run means a backend that cannot start is reported before any time is spent on the
  // battle.
  std::unique_ptr<game::BattleView> view;
  if (!o.render.empty()) {
    view = std::make_unique<game::BattleView>(scene);
    std::string error;
    if (!view->Open(engine::RenderBackendKind::Offscreen, o.width, o.height, design, o.data, &error)) {
      Fail("--render: " + error);
      return std::nullopt;
    }
  }
  int snapshot = 0, picture = 0;
  // Set when a picture cannot be written. The battle still runs to its end and later pictures are
  // still tried, but the report is then withheld.
  bool failed = false;
  // A picture is due once game time reaches its number times the interval: at the default 1 s,
  // snapshot_0003 comes with the first call at 3 s or later. Multiplying the number, instead of
  // adding up intervals, keeps rounding errors from piling up, and the 1e-4 admits a time that
  // fell just short of the mark. One call writes at most one picture of each sort, however short
  // the interval.
  auto write = [&](const game::BattleScene& s) {
    const float t = s.world.time().time();
    char name[64];
    if (!o.snapshots.empty() && t + 1e-4f >= snapshot * o.snapshotEvery) {
      std::snprintf(name, sizeof name, "/snapshot_%04d.png", snapshot++);
      std::string error;
      if (!game::BattleSnapshot::Draw(s).WritePng(o.snapshots + name, &error, false))
        failed = true, Fail(error);
    }
    if (view && t + 1e-4f >= picture * o.renderEvery) {
      std::snprintf(name, sizeof name, "/frame_%04d.png", picture++);
      std::string error;
      if (!view->WritePng(o.render + name, &error)) failed = true, Fail(error);
    }
  };
  game::BattleReport r = scene.Run(o.maxSeconds, write);
  // The last moment too.
  if (!o.snapshots.empty()) {
    std::string error;
    if (!game::BattleSnapshot::Draw(scene).WritePng(o.snapshots + "/snapshot_end.png", &error, false))
      failed = true, Fail(error);
  }
  if (view) {
    std::string error;
    if (!view->WritePng(o.render + "/frame_end.png", &error)) failed = true, Fail(error);
  }
  if (failed) return std::nullopt;
  return r;
}

// Returns 0 whoever won: a lost battle is still a completed run.
int Report(const Options& o, const game::BattleReport& r, const std::string& title) {
  if (o.json)
    std::printf("%s\n", r.ToJson().c_str());
  else
    PrintSummary(r, title);
  return 0;
}

// Levels count from 1 on the command line, in messages and for CheckLevelArmy, but from 0 in the
// campaign list and for StartLevel. The army has to pass the check before a scene is built.
int Level(const Options& o, const game::GameContent& c) {
  if (o.args.size() != 1) return Fail("level needs one level number");
  double n = 0;
  const int count = static_cast<int>(c.campaign.levels.size());
  if (!ParseNumber(o.args[0].c_str(), n) || n < 1 || n > count || n != static_cast<int>(n))
    return Fail("no level " + o.args[0] + " (levels 1.." + std::to_string(count) + ")");
  // n is whole and within 1..count here, so the index is valid: level 3 gives 2. With an empty
  // campaign every number has already been refused, since n > 0 holds.
  const int index = static_cast<int>(n) - 1;
  const game::LevelRecord& level = c.campaign.levels[index];
  std::vector<game::EnemyArmySetUp> player = level.reference;
  if (!o.army.empty()) {
    game::ArmyFile f;
    if (auto r = f.LoadFile(o.army, c.settings.sides); !r) return Fail(r.error);
    // Only the player's side of the file is used; the enemies and the design stay those of the
    // level.
    player = f.player;
  }
  if (auto r = game::CheckLevelArmy(player, level, index + 1, c.roster); !r)
    return Fail("refused: " + r.error);
  game::BattleScene scene(c, o.seed);
  scene.StartLevel(index, player);
  const auto r = RunBattle(o, scene, level.design);
  if (!r) return 1;
  return Report(o, *r, "level " + std::to_string(index + 1) + " (" + game::DesignName(level.design) + ")");
}

int Battle(const Options& o, const game::GameContent& c) {
  if (o.args.size() != 1) return Fail("battle needs one army file");
  game::ArmyFile f;
  if (auto r = f.LoadFile(o.args[0], c.settings.sides); !r) return Fail(r.error);
  game::BattleScene scene(c, o.seed);
  // Both armies come from the file, so there is no level record to hold them against and
  // CheckLevelArmy is not called.
  scene.StartCustom(f.player, f.enemy);
  const auto r = RunBattle(o, scene, f.design);
  if (!r) return 1;
  return Report(o, *r, std::string("custom battle (") + game::DesignName(f.design) + ")");
}

int Profile(const Options& o, const game::GameContent& c) {
  game::BattleScene scene(c, o.seed);
  // Has to be set before StartProfile, which fills the slots by this share.
  if (o.percent) scene.lm->armyPecernt = *o.percent;
  scene.StartProfile();
  // No level or army file names a design here, so the pictures take the scene's customDesign.
  const auto r = RunBattle(o, scene, scene.lm->customDesign);
  if (!r) return 1;
  return Report(o, *r, "profiling battle");
}

int Balance(const Options& o, const game::GameContent& c) {
  if (o.args.size() != 1) return Fail("balance needs one file of kinds");
  game::ArmyFile f;
  if (auto r = f.LoadBalanceFile(o.args[0]); !r) return Fail(r.error);
  game::BattleScene scene(c, o.seed);
  // LoadBalanceFile fills its own pair of lists, not the player and enemy that LoadFile fills.
  // Both must be in the scene before StartBalance lines them up.
  scene.lm->ButtonsPlayerValuesBalance = f.balancePlayer;
  scene.lm->EnemyArmySetUpBalance = f.balanceEnemy;
  scene.StartBalance();
  const auto r = RunBattle(o, scene, scene.lm->customDesign);
  if (!r) return 1;
  return Report(o, *r, "balance battle");
}

// A battle in a window with an orbit camera, at the game's own pace.
int View(Options o, const game::GameContent& c) {
  if (o.args.empty()) return Fail("view needs a battle: level N, battle FILE or profile");
  game::BattleScene scene(c, o.seed);
  // Stands for the profiling battle; a level or an army file replaces it below.
  game::LevelDesign design = scene.lm->customDesign;
  const std::string what = o.args[0];
  std::string title = "Brannoch — ";
  if (what == "level" && o.args.size() == 2) {
    double n = 0;
    const int count = static_cast<int>(c.campaign.levels.size());
    if (!ParseNumber(o.args[1].c_str(), n) || n < 1 || n > count || n != static_cast<int>(n))
      return Fail("no level " + o.args[1] + " (levels 1.." + std::to_string(count) + ")");
    const int index = static_cast<int>(n) - 1;
    design = c.campaign.levels[index].design;
    scene.StartLevel(index, c.campaign.levels[index].reference);
    title += "level " + o.args[1];
  } else if (what == "battle" && o.args.size() == 2) {
    game::ArmyFile f;
    if (auto r = f.LoadFile(o.args[1], c.settings.sides); !r) return Fail(r.error);
    design = f.design;
    scene.StartCustom(f.player, f.enemy);
    title += o.args[1];
  } else if (what == "profile" && o.args.size() == 1) {
    if (o.percent) scene.lm->armyPecernt = *o.percent;
    scene.StartProfile();
    title += "profiling battle";
  } else {
    // Also reached when the word is right but the number of arguments is not, such as level
    // without a number.
    return Fail("view needs a battle: level N, battle FILE or profile");
  }
  game::BattleView view(scene);
  std::string error;
  if (!view.Open(engine::RenderBackendKind::Window, o.width, o.height, design, o.data, &error))
    return Fail("view: " + error);
  auto& rs = scene.world.GetSystem<engine::RenderSystem>();
  bool paused = false, dragging = false, quit = false;
  engine::Vec2 last{0, 0};
  // Empties the event queue and folds everything into one camera change, so several events in a
  // frame add up and Orbit is called once. It starts from the view's present angles and distance,
  // and sets no limits of its own on them.
  auto handle = [&] {
    std::vector<engine::PlatformEvent> events;
    rs.backend().PollEvents(events);
    using K = engine::PlatformEvent::Kind;
    float yaw = view.yaw(), pitch = view.pitch(), distance = view.distance();
    for (const engine::PlatformEvent& e : events) {
      if (e.kind == K::Quit || (e.kind == K::KeyDown && e.key == engine::PlatformEvent::kKeyEscape))
        quit = true;
      if (e.kind == K::KeyDown && e.key == ' ') paused = !paused;
      // Zooming in multiplies by 0.9 and zooming out divides by it, so one step each way restores
      // the distance. The = is accepted because many keyboards have + on the same key.
      if (e.kind == K::KeyDown && (e.key == '+' || e.key == '=')) distance *= 0.9f;
      if (e.kind == K::KeyDown && e.key == '-') distance /= 0.9f;
      if (e.kind == K::KeyDown && e.key == engine::PlatformEvent::kKeyLeft) yaw -= 5;
      if (e.kind == K::KeyDown && e.key == engine::PlatformEvent::kKeyRight) yaw += 5;
      if (e.kind == K::KeyDown && e.key == engine::PlatformEvent::kKeyUp) pitch += 3;
      if (e.kind == K::KeyDown && e.key == engine::PlatformEvent::kKeyDown) pitch -= 3;
      if (e.kind == K::Scroll) distance *= e.wheel > 0 ? 0.9f : 1 / 0.9f;
      // last starts at the point of the press, so the first move turns the camera by the way
      // travelled since then and does not make it jump.
      if (e.kind == K::PointerDown && e.button == 0) dragging = true, last = e.position;
      if (e.kind == K::PointerUp && e.button == 0) dragging = false;
      if (e.kind == K::PointerMove && dragging) {
        // Each move counts from the one before: 10 to the right lowers yaw by 3.
        yaw -= (e.position.x - last.x) * 0.3f;
        pitch -= (e.position.y - last.y) * 0.3f;
        last = e.position;
      }
    }
    view.Orbit(yaw, pitch, distance);
  };
  auto next = std::chrono::steady_clock::now();
  // next advances by one frame from its own last value, not from the present time, so the work
  // done in a frame shortens the sleep and does not stretch the frame. After a slow frame
  // sleep_until returns at once until the schedule has been caught up.
  auto pace = [&] {
    next += std::chrono::microseconds(static_cast<int>(game::BattleScene::kFrame * 1e6f));
    std::this_thread::sleep_until(next);
  };
  std::printf("%s: drag to orbit, wheel or +/- to zoom, arrows to turn, space to pause, Esc to quit\n",
              title.c_str());
  // Run calls this from inside the battle, so the game stands still for as long as the callback
  // does not return; that is how pausing works. The pause loop has to go on drawing and handling
  // events, or the window would freeze and the space bar could not end the pause. It also watches
  // quit, so Esc works while paused.
  const game::BattleReport r = scene.Run(o.maxSeconds, [&](const game::BattleScene&) {
    handle();
    while (paused && !quit) {
      rs.Render();
      pace();
      handle();
    }
    // Ends the battle early. quit stays true, so the loop after the summary is skipped and the
    // command returns.
    if (quit) scene.world.Quit();
    pace();
  });
  PrintSummary(r, title);
  // The field as it was left, until the window is closed.
  while (!quit) {
    handle();
    rs.Render();
    pace();
  }
  return 0;
}

int Scale(const Options& o, const game::GameContent& c) {
  // Prints one run as key=value pairs, with the stage times turned from seconds into milliseconds.
  // The time in apart is taken off update, and notices off physics, because both have columns of
  // their own: an update of 5 ms with 1 ms in apart prints decide=4.000 and projectiles=1.000.
  auto line = [&](const game::ScaleReport& r, const char* extra) {
    const engine::StageTimes& t = r.perStep;
    const double ms = 1000.0;
    // realtime_ratio is 20 over the milliseconds per step, so 5 ms gives 4.00 and a higher figure
    // is faster. A step time of zero prints 0.00 and avoids the division.
    std::printf(
        "scale N=%d mix=%s ms_per_step=%.3f decide=%.3f move=%.3f collide=%.3f animate=%.3f projectiles=%.3f "
        "hits=%.3f bytes_per_unit=%.0f realtime_ratio=%.2f allocs_per_step=%.1f hash=%016llx%s\n",
        r.placed, o.mix.c_str(), r.msPerStep, (t.update - t.apart) * ms, t.fixedUpdate * ms,
        (t.physics - t.notices) * ms, t.animate * ms, t.apart * ms, t.notices * ms, r.bytesPerUnit,
        r.msPerStep > 0 ? 20.0 / r.msPerStep : 0.0, r.allocsPerStep, static_cast<unsigned long long>(r.hash),
        extra);
  };
  game::ScaleRun run;
  run.units = o.units;
  run.mix = o.mix;
  run.steps = o.steps;
  run.seed = o.seed;
  run.allocationCount = game::AllocationCount;
  game::ScaleReport indexed;
  std::string error;
  if (!game::RunScale(c, run, indexed, error)) return Fail(error);
  line(indexed, "");
  std::printf("scale-start N=%d startup_ms=%.0f\n", indexed.placed, indexed.startupMs);
  if (o.compareLinear) {
    // The same run object goes in again, so units, mix, steps and seed match the first run and the
    // ratio compares the target search alone.
    run.linearTargets = true;
    game::ScaleReport linear;
    if (!game::RunScale(c, run, linear, error)) return Fail(error);
    char extra[64];
    // Linear time over indexed time: 6 ms against 2 ms prints ratio=3.00, and above 1 the indexed
    // run was the quicker.
    std::snprintf(extra, sizeof extra, " targets=linear ratio=%.2f",
                  indexed.msPerStep > 0 ? linear.msPerStep / indexed.msPerStep : 0.0);
    line(linear, extra);
  }
  return 0;
}

// Plays each level's reference army o.seeds times, with seeds counting up from o.seed and a fresh
// scene each time, so that nothing carries over between battles. Returns 1 if one or more levels
// fail.
int VerifyLevels(const Options& o, const game::GameContent& c) {
  const auto t0 = std::chrono::steady_clock::now();
  int failing = 0;
  const int count = static_cast<int>(c.campaign.levels.size());
  // The object is printed piece by piece as levels finish, with the comma in front of each entry
  // but the first. Refusals go to stderr, which keeps stdout a single JSON object.
  if (o.json) std::printf("{\"levels\": [");
  for (int i = 0; i < count; ++i) {
    const game::LevelRecord& level = c.campaign.levels[i];
    int wins = 0;
    // A reference army that is refused is not played; its wins stay 0, so the level counts as
    // failing.
    if (auto r = game::CheckLevelArmy(level.reference, level, i + 1, c.roster); !r) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
    } else {
      for (int k = 0; k < o.seeds; ++k) {
        game::BattleScene scene(c, o.seed + static_cast<uint64_t>(k));
        scene.StartLevel(i, level.reference);
        // A battle stopped by maxSeconds does not have the result Win, so it counts against the
        // level.
        wins += scene.Run(o.maxSeconds).result == "Win" ? 1 : 0;
      }
    }
    // Most wins, and always more than half.
    const bool ok = 2 * wins > o.seeds;
    // The comparison is strict: 2 wins of 3 pass (4 > 3), 2 of 4 do not (4 > 4 is false), and with
    // --seeds 0 no level passes.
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
  // Comes before all other work, so that a restart has nothing to repeat.
  engine::RestartWithHugePages(argv);
  Options o;
  if (auto err = Parse(argc, argv, o)) return Fail(*err + "\n" + kUsage);
  if (o.command.empty() || o.command == "help") {
    // Help that was asked for goes to stdout with code 0; a missing command is an error, so the
    // same text goes to stderr with code 2.
    std::fputs(kUsage, o.command.empty() ? stderr : stdout);
    return o.command.empty() ? 2 : 0;
  }
  // Loaded only after help and option errors are dealt with, so those need no content folder. It
  // lives until main returns, longer than the scenes that are built on it.
  auto content = std::make_unique<game::GameContent>();
  if (auto r = content->Load(o.data); !r) return Fail(r.error);
  if (o.command == "level") return Level(o, *content);
  if (o.command == "battle") return Battle(o, *content);
  if (o.command == "profile") return Profile(o, *content);
  if (o.command == "balance") return Balance(o, *content);
  if (o.command == "verify-levels") return VerifyLevels(o, *content);
  if (o.command == "view") return View(o, *content);
  if (o.command == "scale") return Scale(o, *content);
  return Fail("unknown command " + o.command + "\n" + kUsage);
}
