/*
 * Follows environment definitions from JSON text through to drawn pixels. Some tests load the data
 * directory through Shipped(), while others pass short JSON strings to LoadText so that the input
 * stands beside the values expected of it. The loaded definitions are then checked in use: as
 * scenes loaded by name, as object trees made by Build, as render settings written by
 * ApplyLighting, and as off-screen pictures. Libraries are made per test or per case and worlds
 * per design, so nothing carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackendFactory.h"
#include "engine/render/RenderSystem.h"
#include "game/scenery/EnvironmentLibrary.h"

namespace game {
namespace {

EnvironmentLibrary Shipped() {
  EnvironmentLibrary lib;
  const auto r = lib.LoadDirectory(BRANNOCH_DATA_DIR "/environments");
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and won't compile in
  // a function that returns one. After a failed load the library still goes back to the caller.
  EXPECT_TRUE(r) << r.error;
  return lib;
}

// Walks the tree depth first and counts an object once if it has a renderer. A bare root with
// three drawn children gives 0 + 1 + 1 + 1 = 3.
int CountRenderers(engine::Transform& t) {
  int n = t.gameObject().GetComponent<engine::MeshRenderer>() ? 1 : 0;
  for (engine::Transform* c : t.children()) n += CountRenderers(*c);
  return n;
}

TEST(Environments, EachDesignLoadsAsItsSceneWithItsNamedRoot) {
  const EnvironmentLibrary lib = Shipped();
  struct Case {
    const char* scene;
    const char* root;
  };
  for (const Case c :
       {Case{"Ruins", "Ruins Environment"}, Case{"Icy", "Icy Environment"}, Case{"Lava", "Lava Environment"},
        Case{"MainMenu", "MainMenu Environment"}, Case{"Shop", "Shop Environment"}}) {
    const EnvironmentDef* def = lib.Find(c.scene);
    ASSERT_NE(def, nullptr) << c.scene;
    EXPECT_EQ(def->root, c.root);
    ASSERT_TRUE(def->lighting.sky.has_value()) << c.scene;

    engine::World world;
    // Each world has its own scene manager, so the scenes are registered here before one is loaded
    // by name.
    lib.RegisterScenes(world.scenes());
    ASSERT_TRUE(world.scenes().LoadScene(c.scene, engine::LoadMode::Additive));
    engine::GameObject* root = world.Find(c.root);
    ASSERT_NE(root, nullptr) << c.scene;
    // Repeated pieces are already expanded in the definition, so a piece with a count of 3 stands
    // for three renderers here. A piece built twice or left out breaks the equality.
    EXPECT_EQ(CountRenderers(root->transform()), static_cast<int>(def->pieces.size()));
  }
}

TEST(Environments, BattlefieldGroundCoversTheWholeField) {
  const EnvironmentLibrary lib = Shipped();
  for (const char* scene : {"Ruins", "Icy", "Lava"}) {
    engine::World world;
    engine::GameObject& root = EnvironmentLibrary::Build(world, *lib.Find(scene));
    // The ground is found by its object name, so renaming that piece in the data fails this test.
    engine::Transform* ground = root.transform().Find("Ground");
    ASSERT_NE(ground, nullptr) << scene;
    const engine::Bounds b = ground->gameObject().GetComponent<engine::MeshRenderer>()->bounds();
    // The ground must reach at least 60 units each way from the origin on x and z, 120 by 120 in
    // all. It may be larger, and its height isn't checked.
    EXPECT_LE(b.min.x, -60) << scene;
    EXPECT_GE(b.max.x, 60) << scene;
    EXPECT_LE(b.min.z, -60) << scene;
    EXPECT_GE(b.max.z, 60) << scene;
  }
}

TEST(Environments, RepeatedPiecesStandStepApart) {
  EnvironmentLibrary lib;
  ASSERT_TRUE(lib.LoadText(R"({"scene": "S", "root": "S Environment",
      "lighting": {"ambient": [1, 2, 3], "fogColor": [4, 5, 6], "fogDensity": 0.5},
      "pieces": [{"name": "Post", "shape": "cylinder", "position": [1, 0, 2], "color": [9, 9, 9, 128],
                  "repeat": {"count": 3, "step": [0, 0, 5]}}]})",
                           "s.json"));
  const EnvironmentDef& d = *lib.Find("S");
  ASSERT_EQ(d.pieces.size(), 3u);
  // Copies are numbered from zero and each adds one more step: 2 + 2 * 5 = 12 on z for the third,
  // which is also why its name ends in 2.
  EXPECT_EQ(d.pieces[2].position, engine::Vec3(1, 0, 12));
  EXPECT_EQ(d.pieces[2].name, "Post 2");
  // Colours are written as bytes and kept as fractions, so an alpha of 128 becomes about 0.502.
  EXPECT_FLOAT_EQ(d.pieces[0].color.a, 128 / 255.0f);
  EXPECT_FALSE(d.lighting.sky.has_value());
}

TEST(Environments, BadFilesNameTheFieldAndAddNothing) {
  // The fields come without the outer braces, so each case can add its own pieces or a stray field
  // before closing the object.
  const std::string ok =
      R"("scene": "S", "root": "R", "lighting": {"ambient": [1, 2, 3], "fogColor": [4, 5, 6], "fogDensity": 0.1})";
  struct Case {
    std::string text;
    std::string error;
  };
  // The second case lacks lighting as well as scene, yet expects only the scene error: one fault
  // is reported, not a list. Piece indexes in the messages count from zero.
  const Case cases[] = {
      {"{", "bad.json: not valid JSON"},
      {R"({"root": "R", "pieces": []})", "bad.json: scene: missing"},
      {"{" + ok +
           R"(, "pieces": [{"name": "P", "shape": "cube", "position": [0, 0, 0], "color": [1, 2, 3]}]})",
       "bad.json: pieces[0].shape: expected box, sphere, cylinder, capsule, cone or plane"},
      {"{" + ok + R"(, "pieces": [{"name": "P", "shape": "box", "position": [0, 0], "color": [1, 2, 3]}]})",
       "bad.json: pieces[0].position: expected [x, y, z]"},
      {"{" + ok +
           R"(, "pieces": [{"name": "P", "shape": "box", "position": [0, 0, 0], "color": [1, 2, 300]}]})",
       "bad.json: pieces[0].color: expected whole numbers from 0 to 255"},
      {"{" + ok + R"(, "pieces": [{"name": "P", "shape": "box", "position": [0, 0, 0], "color": [1, 2, 3],
          "repeat": {"count": 0, "step": [1, 0, 0]}}]})",
       "bad.json: pieces[0].repeat.count: expected 1 to 10000"},
      {"{" + ok + R"(, "pieces": [], "colour": 1})", "bad.json: colour: unknown field"},
      {R"({"scene": "S", "root": "R", "lighting": {"ambient": [1, 2, 3], "fogColor": [4, 5, 6], "fogDensity": -1}, "pieces": []})",
       "bad.json: lighting.fogDensity: must not be negative"},
  };
  for (const Case& c : cases) {
    EnvironmentLibrary lib;
    const auto r = lib.LoadText(c.text, "bad.json");
    EXPECT_FALSE(r);
    // The whole message is compared, so rewording an error in the loader means changing it here
    // too.
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(lib.environments().empty());
  }
}

TEST(Environments, LightingSetsColoursDensityAndSkyButNotTheFogSwitch) {
  const EnvironmentLibrary lib = Shipped();
  engine::RenderSettings s;
  // Switched on beforehand so that an ApplyLighting which cleared it would be caught.
  s.fog = true;
  EnvironmentLibrary::ApplyLighting(lib.Find("Icy")->lighting, s);
  EXPECT_TRUE(s.fog);
  EXPECT_EQ(s.ambientLight, lib.Find("Icy")->lighting.ambient);
  EXPECT_EQ(s.fogColor, lib.Find("Icy")->lighting.fogColor);
  EXPECT_FLOAT_EQ(s.fogDensity, lib.Find("Icy")->lighting.fogDensity);
  ASSERT_TRUE(s.sky.has_value());
  EXPECT_EQ(s.sky->top, lib.Find("Icy")->lighting.sky->top);
}

// Each design drawn off-screen from above the field: the field shows that design's ground, lit and
// fogged by its own lighting, not another's. Set BRANNOCH_PICTURES to a folder to keep the pictures.
TEST(Environments, EachDesignLooksLikeItself) {
  const EnvironmentLibrary lib = Shipped();
  const char* designs[] = {"Ruins", "Icy", "Lava"};
  // One row per design and one column per colour channel. The rows must start at zero because
  // pixels are summed into them before being divided.
  float means[3][3] = {};
  for (int d = 0; d < 3; ++d) {
    engine::World world;
    std::string error;
    auto backend = engine::CreateRenderBackend({engine::RenderBackendKind::Offscreen, 320, 180}, &error);
    if (!backend) GTEST_SKIP() << "no GL context: " << error;
    auto& rs = world.GetSystem<engine::RenderSystem>();
    rs.SetBackend(std::move(backend));
    const EnvironmentDef& def = *lib.Find(designs[d]);
    EnvironmentLibrary::Build(world, def);
    EnvironmentLibrary::ApplyLighting(def.lighting, rs.settings());
    // ApplyLighting leaves the fog switch alone, so it has to be turned on here for the design's
    // fog to show.
    rs.settings().fog = true;
    auto& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 30, 0});
    sun.AddComponent<engine::Light>();
    auto& cam = world.CreateObject("Camera");
    cam.transform().SetPosition({0, 60, -80});
    cam.transform().LookAt(engine::Vec3(0, 0, 10));
    auto& camera = cam.AddComponent<engine::Camera>();
    // The frame draws the picture that ReadPixels fetches, so the pieces, lighting, sun and camera
    // must all be in place before it.
    world.Frame(1.0f / 60);
    engine::Image img;
    ASSERT_TRUE(rs.ReadPixels(img));
    if (const char* dir = std::getenv("BRANNOCH_PICTURES"))
      rs.WriteCameraPng(camera, std::string(dir) + "/" + designs[d] + ".png");
    // The middle of the picture is the field.
    int n = 0;
    // At 320 by 180 this covers rows 90 to 134 and columns 106 to 212, or 45 * 107 = 4815 pixels.
    for (int y = img.height() / 2; y < img.height() * 3 / 4; ++y)
      for (int x = img.width() / 3; x < img.width() * 2 / 3; ++x, ++n)
        for (int c = 0; c < 3; ++c) means[d][c] += img.At(x, y)[c];
    for (float& m : means[d]) m /= float(n);
  }
  // Picks the design whose field colour has the smallest squared distance from the measured mean;
  // channels off by 3, 4 and 0 give 25. Piece colours are fractions, hence the scaling by 255. The
  // field must stay second in each design's piece list, and a tie goes to the earlier design.
  auto nearest = [&](int d) {
    int best = 0;
    float bestDist = 1e30f;
    for (int k = 0; k < 3; ++k) {
      const engine::Color f = lib.Find(designs[k])->pieces[1].color;  // the field
      float dist = 0;
      for (int c = 0; c < 3; ++c) dist += (means[d][c] - f[c] * 255) * (means[d][c] - f[c] * 255);
      if (dist < bestDist) best = k, bestDist = dist;
    }
    return best;
  };
  for (int d = 0; d < 3; ++d) EXPECT_EQ(nearest(d), d) << designs[d];
}

}  // namespace
}  // namespace game
