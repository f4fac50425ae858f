/*
 * Tests the screenshot tool in two ways: a table test of its static size, name and folder lookup,
 * and a fixture that runs the tool inside a small world. Scene builds a camera, a box and the
 * configured tool, Press queues a key and runs a frame, and the tests then read the PNG files
 * written below a temporary folder. Tests that need real pixels call UseGl before Scene and are
 * skipped when no offscreen back end can be made; the others run on the world's default back end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackendFactory.h"
#include "engine/render/RenderSystem.h"
#include "game/tools/ScreenShotsManager.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// The device targets swap width and height with the orientation, for example 1600 x 2560 against
// 2560 x 1600, and change the picture name, while both orientations share one folder. The icon and
// feature rows are listed in a single orientation each.
TEST(ScreenShots, TargetsHaveTheStoreSizesFoldersAndNames) {
  struct Case {
    Resolutions r;
    Orientation o;
    int w, h;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {Resolutions::Icon, Orientation::Landscape, 1024, 1024, "Icon", "Icon"},
      {Resolutions::Icon512, Orientation::Portrait, 512, 512, "Icon512", "Icon512"},
      {Resolutions::Icon312x390, Orientation::Landscape, 312, 390, "Icon312x390", "Icon312x390"},
      {Resolutions::Feature, Orientation::Portrait, 1024, 500, "Feature", "Feature"},
      {Resolutions::Android, Orientation::Portrait, 1600, 2560, "Android", "Android Portrait"},
      {Resolutions::Android, Orientation::Landscape, 2560, 1600, "Android", "Android Landscape"},
      {Resolutions::iPhone, Orientation::Portrait, 1242, 2208, "5.5 Inch", "iPhone Portrait"},
      {Resolutions::iPhone, Orientation::Landscape, 2208, 1242, "5.5 Inch", "iPhone Landscape"},
      {Resolutions::iPad, Orientation::Portrait, 2048, 2732, "iPad Pro", "iPad Portrait"},
      {Resolutions::iPad, Orientation::Landscape, 2732, 2048, "iPad Pro", "iPad Pro Landscape"},
  };
  for (const Case& c : cases) {
    const AspectRatio a = ScreenShotsManager::AspectFor(c.r, c.o);
    EXPECT_EQ(a.width, c.w) << c.name;
    EXPECT_EQ(a.height, c.h) << c.name;
    EXPECT_EQ(a.name, c.name);
    EXPECT_STREQ(ScreenShotsManager::FolderFor(c.r), c.folder);
  }
}

struct ScreenShotsTool : ::testing::Test {
  engine::World world{5};
  // The process id in the name keeps two test processes running at the same time from deleting
  // each other's pictures.
  fs::path root = fs::temp_directory_path() / ("brannoch-shots-" + std::to_string(::getpid()));
  ScreenShotsManager* tool = nullptr;
  engine::Camera* camera = nullptr;

  // Cleared before the test as well as after it, so that a picture left by an aborted run cannot
  // satisfy an exists check or shift the numbering.
  void SetUp() override { fs::remove_all(root); }
  void TearDown() override { fs::remove_all(root); }

  void Scene(Resolutions r, bool transparent = false, bool automatic = false) {
    auto& cam = world.CreateObject("Camera");
    cam.transform().SetPosition({0, 2, -6});
    cam.transform().LookAt(engine::Vec3(0, 0, 0));
    camera = &cam.AddComponent<engine::Camera>();
    world.CreateObject("Box").AddComponent<engine::MeshRenderer>(engine::Shape::Box,
                                                                 engine::Color{1, 0, 0, 1});
    auto& go = world.CreateObject("ScreenShots");
    // The object stays inactive while the tool is added and configured, so the resolution, flags,
    // interval and folder are already in place when it is activated at the end.
    go.SetActive(false);
    tool = &go.AddComponent<ScreenShotsManager>();
    tool->resolution = r;
    tool->isTransparent = transparent;
    tool->automatic = automatic;
    tool->time = 0.5f;
    tool->rootFolder = root.string();
    go.SetActive(true);
  }
  // Returns false instead of failing, which lets the caller skip on a machine without a usable
  // context. The back end is only 64 x 48, so a picture of 312 x 390 proves that the tool rendered
  // at its own target size.
  bool UseGl() {
    std::string error;
    auto backend = engine::CreateRenderBackend({engine::RenderBackendKind::Offscreen, 64, 48}, &error);
    if (!backend) return false;
    world.GetSystem<engine::RenderSystem>().SetBackend(std::move(backend));
    return true;
  }
  // Runs one 20 ms frame after posting the key, so the effect can be checked as soon as this
  // returns.
  void Press(int key) {
    engine::PlatformEvent e{engine::PlatformEvent::Kind::KeyDown};
    e.key = key;
    world.PostEvent(e);
    world.Frame(0.02f);
  }
  // Width, height and colour type from a PNG file's header.
  static std::array<int, 3> Header(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A PNG has an 8-byte signature, then the header chunk's length and type, which puts the width
    // at byte 16, the height at 20 and the colour type at 25; 26 bytes are enough. The zero fill
    // makes a missing or short file compare unequal instead of leaving garbage.
    unsigned char b[26] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    // PNG numbers are big-endian: the bytes 0, 0, 1, 56 give 256 + 56 = 312.
    auto be = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    return {be(16), be(20), b[25]};
  }
};

TEST_F(ScreenShotsTool, SpaceWritesTheNextNumberedPictureAtTheTargetSize) {
  if (!UseGl()) GTEST_SKIP() << "no GL context";
  Scene(Resolutions::Icon312x390);
  Press(' ');
  const fs::path first = root / "Icon312x390" / "Screenshot_0.png";
  ASSERT_TRUE(fs::exists(first)) << tool->lastError;
  EXPECT_EQ(Header(first), (std::array<int, 3>{312, 390, 2})) << "RGB, 312 x 390";
  EXPECT_TRUE(world.log().Contains("Screenshot_0  was taken"));
  EXPECT_EQ(camera->targetTexture, nullptr) << "the camera draws to the screen again";
  // A second press must not overwrite the first picture: it takes number 1 and leaves the counter
  // at 2.
  Press(' ');
  EXPECT_TRUE(fs::exists(root / "Icon312x390" / "Screenshot_1.png"));
  EXPECT_EQ(tool->screenShotsNumber, 2);
}

TEST_F(ScreenShotsTool, TransparentPicturesKeepTheirAlphaAndAutomaticShotsFollowTheClock) {
  if (!UseGl()) GTEST_SKIP() << "no GL context";
  Scene(Resolutions::Icon512, true, true);
  // Shots fall due at about 0.5 s and 1.0 s, giving numbers 0 and 1. Ending at 1.1 s keeps the
  // count clear of rounding at the 1.0 s mark and well short of a third shot.
  for (int i = 0; i < 55; ++i) world.Frame(0.02f);  // 1.1 s at one shot every 0.5 s
  EXPECT_EQ(tool->screenShotsNumber, 2);
  EXPECT_EQ(Header(root / "Icon512" / "Screenshot_1.png"), (std::array<int, 3>{512, 512, 6})) << "RGBA";
}

TEST_F(ScreenShotsTool, WithNothingDrawnNoFileIsClaimed) {
  Scene(Resolutions::Feature);  // the null back end draws nothing
  EXPECT_FALSE(tool->TakeShot());
  // A failed shot does not use up a number, so the next successful one would still be
  // Screenshot_0.
  EXPECT_EQ(tool->screenShotsNumber, 0);
  EXPECT_FALSE(fs::exists(root / "Feature" / "Screenshot_0.png"));
  EXPECT_NE(tool->lastError.find("nothing was drawn"), std::string::npos);
}

TEST_F(ScreenShotsTool, PPausesAndResumesTheGame) {
  Scene(Resolutions::Icon);
  Press('p');
  EXPECT_EQ(world.time().timeScale(), 0.0f);
  Press('p');
  EXPECT_EQ(world.time().timeScale(), 1.0f);
}

}  // namespace
}  // namespace game
