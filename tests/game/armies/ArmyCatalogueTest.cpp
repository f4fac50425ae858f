/*
 * Checks the value side of the army code: level bonuses, the slot grid laid over a ground quad,
 * the troop counter's text and fill, and the parsing of kinds, quads and designs. Most tests walk
 * a table of cases and build fresh objects for each, so no case sees state left by another. The
 * geometry tests get their quad from Patch, which places a real plane in a World, and call
 * SetQuadValues before reading any slot position.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/armies/ArmyInspector.h"
#include "game/armies/ArmyTypes.h"
#include "game/armies/LevelValues.h"
#include "game/armies/QuadValues.h"

namespace game {
namespace {

TEST(LevelBonus, GoldAndTroopBonusesTruncateAndHaveFloors) {
  struct Case {
    int gold, army;
    int bonusGold, bonusArmy;
  };
  const Case cases[] = {
      {1000, 30, 150, 6},                      // 0.15 x 1000, 0.2 x 30
      {200, 10, 50, 3},                        // 30 and 2 are raised to the floors
      {100, 14, 50, 3},                        // 15 -> 50; 2.8 truncates to 2 -> 3
      {5000, 100, 750, 20}, {333, 16, 50, 3},  // 49.95 truncates to 49 -> 50; 3.2 -> 3
      {0, 0, 50, 3},
  };
  for (const Case& c : cases) {
    LevelValues l;
    l.availableGold = c.gold;
    l.availableArmy = c.army;
    EXPECT_EQ(l.BonusGold(), c.bonusGold) << c.gold;
    EXPECT_EQ(l.BonusArmy(), c.bonusArmy) << c.army;
    EXPECT_EQ(l.GoldWithBonus(), c.gold + c.bonusGold);
    EXPECT_EQ(l.ArmyWithBonus(), c.army + c.bonusArmy);
  }
}

// A 10 x 10 ground plane scaled and placed so that it spans x lo..hi and z lo..hi.
QuadValues Patch(engine::World& w, float x0, float x1, float z0, float z1, float y = 0) {
  auto& go = w.CreateObject("Patch");
  go.transform().SetPosition({(x0 + x1) / 2, y, (z0 + z1) / 2});
  // The plane is 10 units wide at scale 1, so x from -50 to -10 needs centre -30 and scale 4. The
  // returned values point at an object of w, so w has to outlive them.
  go.transform().SetLocalScale({(x1 - x0) / 10, 1, (z1 - z0) / 10});
  go.AddComponent<engine::MeshRenderer>(engine::Shape::Plane);
  QuadValues q;
  q.Quad = go;
  return q;
}

TEST(QuadGeometry, TheWorkedExample) {
  engine::World w;
  QuadValues q = Patch(w, -50, -10, 0, 40);
  // The inset comes off both ends before the slots are spread: x runs from -48 to -12, and 36
  // units over the 4 gaps between 5 slots give 9. Column 1 is then -48 + 9 = -39. Row 2 is the
  // middle row and reads 20 from either end, so it says nothing about the direction of the rows.
  q.SetQuadValues(5, 2.0f);
  EXPECT_FLOAT_EQ(q.xmin, -48);
  EXPECT_FLOAT_EQ(q.xmax, -12);
  EXPECT_FLOAT_EQ(q.zmin, 2);
  EXPECT_FLOAT_EQ(q.zmax, 38);
  EXPECT_FLOAT_EQ(q.xOffset, 9);
  EXPECT_FLOAT_EQ(q.zOffset, 9);
  EXPECT_FLOAT_EQ(q.ReturnPosX(1), -39);
  EXPECT_FLOAT_EQ(q.ReturnPosZ(2), 20);
}

TEST(QuadGeometry, ColumnZeroIsLowXAndRowZeroHighZOnBothSidesWhateverTheHeight) {
  struct Case {
    float x0, x1, z0, z1, y;
    int sides;
    float inset;
  };
  const Case cases[] = {
      {-40, -24, 1, 17, 0, 5, 1.5f},   // a player quad
      {24, 40, -17, -1, 0, 5, 1.5f},   // an enemy quad
      {6, 22, 1, 17, 3.0f, 5, 1.5f},   // a raised patch
      {-10, 10, -10, 10, 0, 2, 0.0f},  // two slots a side
  };
  for (const Case& c : cases) {
    engine::World w;
    QuadValues q = Patch(w, c.x0, c.x1, c.z0, c.z1, c.y);
    q.SetQuadValues(c.sides, c.inset);
    const int last = c.sides - 1;
    // For the first case column 0 is at -38.5 and column 4 at -25.5, while row 0 is at 15.5 and
    // row 4 at 2.5. Swapping the ends of z would mirror an army front to back.
    EXPECT_NEAR(q.ReturnPosX(0), c.x0 + c.inset, 1e-4);
    EXPECT_NEAR(q.ReturnPosX(last), c.x1 - c.inset, 1e-4);
    EXPECT_NEAR(q.ReturnPosZ(0), c.z1 - c.inset, 1e-4);
    EXPECT_NEAR(q.ReturnPosZ(last), c.z0 + c.inset, 1e-4);
  }
}

TEST(ArmyInspectorCounter, FillClampsAndReadsMaxOnlyWhenTheFillIsFull) {
  struct Case {
    int add;
    bool percent;
    std::string text;
    float fill;
  };
  // Only the fill is clamped: 7 of 5 gives 1.0 and -1 gives 0, yet the text still shows -1. With
  // percent false the fill stays 0, and a full counter shows its number instead of Max.
  const Case cases[] = {
      {3, true, "3", 0.6f},  {5, true, "Max", 1.0f}, {7, true, "Max", 1.0f},
      {5, false, "5", 0.0f}, {0, true, "0", 0.0f},   {-1, true, "-1", 0.0f},
  };
  for (const Case& c : cases) {
    ArmyInspector a;
    a.price = 30;
    a.counterMax = 5;
    a.InitValues();
    EXPECT_EQ(a.price_Txt, "30");
    a.SetCounterValues(c.add, c.percent);
    EXPECT_EQ(a.counter_Txt, c.text) << c.add << " " << c.percent;
    EXPECT_FLOAT_EQ(a.percent_Img, c.fill);
    EXPECT_EQ(a.CanAddMoreTroops(), c.add < 5);
    a.ResetCounterValues();
    EXPECT_EQ(a.counterPlayer, 0);
    EXPECT_EQ(a.counter_Txt, "0");
  }
}

TEST(ArmyNames, KindsQuadsAndDesignsByNameOrNumber) {
  EXPECT_EQ(ParseArmy("Knight"), Army::Knight);
  EXPECT_EQ(ParseArmy("7"), Army::Knight);
  EXPECT_EQ(ParseArmy("1004"), Army::IceDragon);
  EXPECT_EQ(ParseArmy("0"), std::nullopt);  // None is no kind
  EXPECT_EQ(ParseArmy("29"), std::nullopt);
  EXPECT_EQ(ParseArmy("knight"), std::nullopt);
  EXPECT_EQ(ParseQuad("FrontBottom"), QuadID::FrontBottom);
  EXPECT_EQ(ParseQuad("2"), QuadID::FrontTop);
  EXPECT_EQ(ParseQuad("4"), std::nullopt);
  EXPECT_EQ(ParseDesign("Lava"), LevelDesign::Lava);
  // AllKinds lists the ordinary kinds first and the bosses after them, so the index alone tells
  // the two apart.
  for (int i = 0; i < kKindCount; ++i) {
    const Army a = AllKinds()[i];
    EXPECT_EQ(KindIndex(a), i);
    EXPECT_EQ(ParseArmy(ArmyName(a)), a);
    EXPECT_EQ(IsBossKind(a), i >= kOrdinaryKindCount);
  }
  EXPECT_EQ(KindIndex(Army::None), -1);
  // A value outside the enum gives the same -1 as None, so check the index before using it on an
  // array.
  EXPECT_EQ(KindIndex(static_cast<Army>(999)), -1);
}

}  // namespace
}  // namespace game
