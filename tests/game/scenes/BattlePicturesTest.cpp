/*
 * Checks two ways of showing a battle against the battle itself. The flat snapshot is judged by
 * counting pixels of set colours and comparing them with the battle report. The 3-D view is judged
 * by running one battle twice, with and without drawing, and comparing the outcomes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "game/scenes/BattleScene.h"
#include "game/scenes/BattleSnapshot.h"
#include "game/scenes/BattleView.h"
#include "game/scenes/GameContent.h"
#include "tests/fixtures/ShippedContent.h"

namespace game {
namespace {

const GameContent& Content() {
  return test::ShippedContent();
}

struct Tally {
  int blue = 0, red = 0, grey = 0;
};

// Only exact colour matches count, so a blended edge pixel adds to none of the three. Each
// comparison adds 0 or 1.
Tally Count(const engine::Image& img) {
  Tally t;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const auto p = img.At(x, y);
      t.blue += p[0] == 0 && p[1] == 150 && p[2] == 255;
      t.red += p[0] == 235 && p[1] == 40 && p[2] == 30;
      t.grey += p[0] == 120 && p[1] == 120 && p[2] == 120;
    }
  return t;
}

TEST(BattleSnapshot, ShowsBothArmiesAndGreysTheFallen) {
  BattleScene scene(Content(), 1);
  scene.StartLevel(4, Content().campaign.levels[4].reference);
  const Tally start = Count(BattleSnapshot::Draw(scene));
  EXPECT_GT(start.blue, 20);
  EXPECT_GT(start.red, 20);
  EXPECT_EQ(start.grey, 0);
  const BattleReport r = scene.Run(600);
  // Without a death there would be no grey to look for, so the test stops here.
  ASSERT_FALSE(r.deaths.empty());
  const Tally end = Count(BattleSnapshot::Draw(scene));
  EXPECT_GT(end.grey, 0) << "the fallen stay on the field, greyed";
  // Compares two yes-or-no answers, so it fails both when survivors aren't drawn and when a beaten
  // army still shows its colour.
  EXPECT_EQ(end.red > 0, r.enemyAlive > 0);
  EXPECT_EQ(end.blue > 0, r.playerAlive > 0);
}

// Drawing the battle in 3-D while it runs leaves it the same battle.
TEST(BattleView, AWatchedBattleIsTheSameBattle) {
  BattleScene plain(Content(), 3);
  plain.StartLevel(9, Content().campaign.levels[9].reference);
  const BattleReport unseen = plain.Run(600);

  // Built and started with the same arguments as the first, so drawing is the only difference
  // between the runs.
  BattleScene watched(Content(), 3);
  watched.StartLevel(9, Content().campaign.levels[9].reference);
  BattleView view(watched);
  std::string error;
  if (!view.Open(engine::RenderBackendKind::Offscreen, 160, 90, Content().campaign.levels[9].design,
                 BRANNOCH_DATA_DIR, &error))
    GTEST_SKIP() << "no GL: " << error;
  int frames = 0;
  const std::string out = testing::TempDir() + "brannoch_view.png";
  const BattleReport seen = watched.Run(600, [&](const BattleScene&) {
    if (++frames % 50 == 0) {
      EXPECT_TRUE(view.WritePng(out, &error)) << error;
    }
  });
  // Proves that the callback reached its fiftieth call, so at least one picture was drawn during
  // the battle.
  EXPECT_GT(frames, 50);
  EXPECT_EQ(seen.result, unseen.result);
  // The hash is compared as well, since two battles could differ and still end with the same
  // result.
  EXPECT_EQ(seen.hash, unseen.hash);
  std::remove(out.c_str());
}

}  // namespace
}  // namespace game
