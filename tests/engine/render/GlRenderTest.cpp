// Draws real pictures through the OpenGL back end (SDL's offscreen driver: no display needed).
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackendFactory.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace {

using engine::Color;
using engine::Image;
using engine::Vec3;

// Each test colour has one channel well ahead of the other two, which is what HueOf looks for, so
// a lit or shaded face can still be told by its hue.
constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1};
constexpr Color kGround{0.2f, 0.6f, 0.2f, 1};

enum class Hue { Red, Green, Blue, Other };

// Goes by how far one channel leads the others, not by exact colour, since lighting changes
// brightness. A pixel of (120, 70, 60) leads by 50 and 60 and is Red; (75, 40, 40) leads by only
// 35 and is Other. Black, white and yellow have no single leader, so they are Other too.
Hue HueOf(const Image::Pixel& p) {
  const int r = p[0], g = p[1], b = p[2];
  if (r > g + 40 && r > b + 40) return Hue::Red;
  if (g > r + 30 && g > b + 30) return Hue::Green;
  if (b > r + 40 && b > g + 20) return Hue::Blue;
  return Hue::Other;
}

// Counts over columns x0 to x1 - 1 and rows y0 to y1 - 1, row 0 being the top of the picture. A
// negative x1 or y1 means the image's edge; other bounds are not clamped, so callers must stay
// inside the picture.
int CountHue(const Image& img, Hue hue, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = img.width();
  if (y1 < 0) y1 = img.height();
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += HueOf(img.At(x, y)) == hue;
  return n;
}

class GlRenderTest : public ::testing::Test {
 protected:
  // The skip returns from here before the scene is built, leaving camera null; GoogleTest then
  // does not run the test body.
  void SetUp() override {
    std::string error;
    auto backend = engine::CreateRenderBackend({engine::RenderBackendKind::Offscreen, 160, 120}, &error);
    if (!backend) GTEST_SKIP() << "no GL context: " << error;
    render().SetBackend(std::move(backend));
    // Starts without a sky, so that the camera's plain black shows behind the scene; the sky test
    // puts its own in.
    render().settings().sky.reset();

    auto& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 30, 0});
    sun.AddComponent<engine::Light>();
    auto& ground = world.CreateObject("Ground");
    ground.transform().SetLocalScale({4, 1, 4});
    ground.AddComponent<engine::MeshRenderer>(engine::Shape::Plane, kGround);
    // Blue on the left, red on the right, as seen from the camera below.
    Box("Blue", {-4, 1, 0}, kBlue);
    Box("Red", {4, 1, 0}, kRed);

    auto& cam = world.CreateObject("Camera");
    // Eight up and sixteen back looks down at about 27 degrees, towards +z, which puts +x on the
    // right of the picture.
    cam.transform().SetPosition({0, 8, -16});
    cam.transform().LookAt(Vec3(0, 0, 0));
    camera = &cam.AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClear::SolidColor;
    camera->backgroundColor = {0, 0, 0, 1};
  }

  engine::RenderSystem& render() { return world.GetSystem<engine::RenderSystem>(); }
  engine::GameObject& Box(const std::string& name, Vec3 at, Color c) {
    auto& go = world.CreateObject(name);
    go.transform().SetPosition(at);
    go.transform().SetLocalScale({2, 2, 2});
    go.AddComponent<engine::MeshRenderer>(engine::Shape::Box, c);
    return go;
  }
  // Steps the world once, which also draws it, then reads the screen back, so a test must finish
  // changing the scene first. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  Image Frame() {
    world.Frame(1.0f / 60);
    Image img;
    EXPECT_TRUE(render().ReadPixels(img));
    return img;
  }

  engine::World world{3};
  engine::Camera* camera = nullptr;
};

TEST_F(GlRenderTest, BoxesOnGroundShowTheirColoursWhereTheyStand) {
  const Image img = Frame();
  ASSERT_EQ(img.width(), 160);
  ASSERT_EQ(img.height(), 120);
  // The ground is seen from above (a wrong winding would cull it away) and fills the lower half.
  EXPECT_GT(CountHue(img, Hue::Green, 0, 60, 160, 120), 160 * 60 / 3);
  const int w = img.width();
  EXPECT_GT(CountHue(img, Hue::Blue, 0, 0, w / 2), 100);
  // The zero checks leave out the middle columns, 70 to 89 of 160, so a box edge near the centre
  // line does not fail them.
  EXPECT_EQ(CountHue(img, Hue::Blue, w / 2 + 10, 0, w), 0);
  EXPECT_GT(CountHue(img, Hue::Red, w / 2, 0, w), 100);
  EXPECT_EQ(CountHue(img, Hue::Red, 0, 0, w / 2 - 10), 0);
  // The top rows see past the ground: background.
  const auto corner = img.At(2, 2);
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
  if (const char* dir = std::getenv("BRANNOCH_TEST_PICTURES")) img.WritePng(std::string(dir) + "/boxes.png");
}

TEST_F(GlRenderTest, NearerBoxHidesFartherOne) {
  Box("Front", {4, 1, -6}, kBlue);  // between the camera and the red box
  const Image img = Frame();
  // The front box need not cover the red one wholly: it must show more blue than the red left
  // over. Only the right half is searched for blue, which keeps the left-hand box out of the
  // count.
  EXPECT_GT(CountHue(img, Hue::Blue, img.width() / 2, 0, img.width()), CountHue(img, Hue::Red));
}

TEST_F(GlRenderTest, SkyAndDenseFogReplaceTheBackgroundAndTheScene) {
  camera->clearFlags = engine::CameraClear::Sky;
  engine::Sky sky;
  sky.top = sky.horizon = {0.9f, 0.9f, 0.1f, 1};  // yellow: neither side's colour
  render().settings().sky = sky;
  const auto top = Frame().At(80, 2);
  EXPECT_GT(top[0], 200);
  EXPECT_GT(top[1], 200);
  EXPECT_LT(top[2], 60);

  render().settings().fog = true;
  render().settings().fogColor = {1, 1, 1, 1};
  render().settings().fogDensity = 1.0f;  // nothing survives 10 units of this
  const Image fogged = Frame();
  // White fog has equal channels, so HueOf calls it Other, and a sum of zero means no box or
  // ground colour came through.
  EXPECT_EQ(CountHue(fogged, Hue::Red) + CountHue(fogged, Hue::Blue) + CountHue(fogged, Hue::Green), 0);
  // This spot is ground when there is no fog. Needing more than 720 of 765 shows it turned nearly
  // white, which a black picture would not pass.
  const auto mid = fogged.At(80, 90);
  EXPECT_GT(mid[0] + mid[1] + mid[2], 3 * 240);
}

TEST_F(GlRenderTest, CameraWithTargetDrawsOffScreenOnly) {
  auto& other = world.CreateObject("Closeup");
  other.transform().SetPosition({4, 1, -2.5f});
  other.transform().LookAt(Vec3(4, 1, 0));
  auto& cam = other.AddComponent<engine::Camera>();
  cam.clearFlags = engine::CameraClear::SolidColor;
  cam.backgroundColor = {0, 0, 0, 1};
  cam.targetTexture = std::make_shared<engine::RenderTarget>(64, 48);
  // One frame draws through both cameras, so the target is read only after this call.
  const Image screen = Frame();
  Image target;
  // The second argument picks the target to read instead of the screen; the camera's shared
  // pointer keeps it alive meanwhile.
  ASSERT_TRUE(render().ReadPixels(target, cam.targetTexture.get()));
  EXPECT_EQ(target.width(), 64);
  EXPECT_GT(CountHue(target, Hue::Red), 64 * 48 / 2);  // the red box fills the close-up
  EXPECT_EQ(CountHue(target, Hue::Blue), 0);
  EXPECT_GT(CountHue(screen, Hue::Blue), 100);  // the screen camera is unchanged
}

TEST_F(GlRenderTest, SpritesAndParticlesAddTheirColours) {
  auto& marker = world.CreateObject("Marker");
  marker.transform().SetPosition({0, 3, 0});
  auto& sprite = marker.AddComponent<engine::SpriteRenderer>();
  sprite.color = kRed;
  sprite.size = {3, 3};
  auto& fx = world.CreateObject("Flash");
  fx.transform().SetPosition({0, 6, 0});
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  ps.shape = engine::ParticleSystem::EmitShape::Sphere;
  // Without speed the particles stay about the emitter, inside the upper middle region counted
  // below.
  ps.startSpeed = {0, 0};
  ps.startSize = {2, 2};
  ps.startColor = {0.1f, 0.3f, 1, 1};
  // With no steady rate, the burst is the only source, and it has to show in the single step that
  // Frame takes.
  ps.rateOverTime = 0;
  ps.bursts = {{0, 20}};
  ps.blend = engine::BlendMode::Alpha;
  const Image img = Frame();
  EXPECT_GT(CountHue(img, Hue::Red, 60, 0, 100, 120), 100);
  EXPECT_GT(CountHue(img, Hue::Blue, 60, 0, 100, 60), 20);
}

}  // namespace
