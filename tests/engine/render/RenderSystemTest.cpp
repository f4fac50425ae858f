// What the renderer would draw, seen through the null back end with recording on (no GL needed).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace {

using namespace engine;

// Gives each test a world with one camera and a recording back end that stands in for an 800 by
// 600 window. Tests place objects, run a frame and read the draw lists that the back end kept.
class RenderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<NullRenderBackend>(glm::ivec2(800, 600));
    backend->SetRecording(true);
    // The render system takes ownership below, so this plain pointer is how the tests still reach
    // the back end. It stays usable as long as that back end is not replaced.
    null = backend.get();
    rs().SetBackend(std::move(backend));
    auto& cam = world.CreateObject("Camera");
    camera = &cam.AddComponent<Camera>();  // at the origin, looking along +Z
  }
  RenderSystem& rs() { return world.GetSystem<RenderSystem>(); }
  MeshRenderer& Shape(Vec3 at, engine::Shape s = engine::Shape::Box, Color c = kWhite) {
    auto& go = world.CreateObject("shape");
    go.transform().SetPosition(at);
    return go.AddComponent<MeshRenderer>(s, c);
  }
  // Runs one frame and returns the view drawn first. The reference points into the back end's
  // recorded views, so read it before running another frame.
  const DrawList& Frame() {
    world.Frame(1.0f / 60);
    EXPECT_FALSE(null->views().empty());
    return null->views().front();
  }
  size_t Drawn() { return Frame().meshInstanceCount(); }

  World world{5};
  NullRenderBackend* null = nullptr;
  Camera* camera = nullptr;
};

// Without SetBackend the world uses a null back end that is not recording. It asks for no frames,
// so no view is built even though a camera and a shape exist, and reading pixels or writing a
// picture reports failure.
TEST(RenderSystemDefault, NullBackEndBuildsNothing) {
  World world;
  auto& go = world.CreateObject("Camera");
  go.AddComponent<Camera>();
  world.CreateObject("box").AddComponent<MeshRenderer>();
  auto& rs = world.GetSystem<RenderSystem>();
  EXPECT_STREQ(rs.backend().name(), "none");
  EXPECT_FALSE(rs.backend().wantsFrames());
  world.Frame(1.0f / 60);
  Image img;
  EXPECT_FALSE(rs.ReadPixels(img));
  EXPECT_TRUE(static_cast<NullRenderBackend&>(rs.backend()).views().empty());
  std::string error;
  EXPECT_FALSE(rs.WriteCameraPng(*go.GetComponent<Camera>(), "shot.png", &error));
  // The message has to name both the file and the camera, so that a failed capture can be traced
  // to either.
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
  EXPECT_NE(error.find("Camera"), std::string::npos) << error;
}

TEST_F(RenderSystemTest, OnlyVisibleEnabledShapesOnDrawnLayersAreListed) {
  MeshRenderer& front = Shape({0, 0, 10});
  Shape({0, 0, -10});   // behind
  Shape({500, 0, 10});  // far off to the side
  Shape({0, 0, 2000});  // beyond the far plane
  EXPECT_EQ(Drawn(), 1u);
  // Centre just past the left edge of the view (60 degrees high at 4:3), one side still inside.
  const float edge = 10 * std::tan(glm::radians(30.0f)) * 800 / 600;
  MeshRenderer& straddling = Shape({-edge - 0.3f, 0, 10});
  EXPECT_EQ(Drawn(), 2u);
  world.Destroy(straddling.gameObject());
  // Applies the pending destruction at once, so the next count no longer includes this box.
  world.FlushDestroyed();

  front.gameObject().SetLayer(3);
  // Clears bit 3 and leaves the other layers on, so the shape vanishes because of its layer alone.
  camera->cullingMask = ~(1u << 3);
  EXPECT_EQ(Drawn(), 0u);
  camera->cullingMask = ~0u;

  front.SetEnabled(false);
  EXPECT_EQ(Drawn(), 0u);
  front.SetEnabled(true);
  front.gameObject().SetActive(false);
  EXPECT_EQ(Drawn(), 0u);
  front.gameObject().SetActive(true);
  EXPECT_EQ(Drawn(), 1u);

  world.Destroy(front.gameObject());
  world.FlushDestroyed();
  EXPECT_EQ(Drawn(), 0u);
  // Counts registered renderers, drawn or not. The two destroyed ones are gone and the three out
  // of view remain.
  EXPECT_EQ(rs().meshRendererCount(), 3u);
}

TEST_F(RenderSystemTest, InstancesCarryWorldPlacementAndColour) {
  auto& parent = world.CreateObject("unit");
  // Worked through: the arm's local (0, 1, 1) is doubled to (0, 2, 2), turned to (2, 2, 0) and
  // moved to (3, 2, 20). Its scale (0.5, 1, 1) doubles to (1, 2, 2).
  parent.transform().SetPosition({1, 0, 20});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  auto& arm = world.CreateObject("arm", &parent.transform());
  arm.transform().SetLocalPosition({0, 1, 1});
  arm.transform().SetLocalScale({0.5f, 1, 1});
  const Color red{1, 0, 0, 1};
  arm.AddComponent<MeshRenderer>(engine::Shape::Capsule, red);

  const DrawList& list = Frame();
  ASSERT_EQ(list.meshInstanceCount(), 1u);
  const MeshInstance* inst = nullptr;
  // The level of detail depends on the size on screen, so every level's slot is searched for the
  // one instance.
  for (int d = 0; d < kShapeDetailLevels; ++d)
    if (!list.meshes[DrawList::MeshSlot(engine::Shape::Capsule, d)].instances.empty())
      inst = &list.meshes[DrawList::MeshSlot(engine::Shape::Capsule, d)].instances[0];
  ASSERT_NE(inst, nullptr);
  const Vec3 expected = arm.transform().position();
  EXPECT_NEAR(glm::distance(inst->position, expected), 0, 1e-4f);
  EXPECT_NEAR(expected.x, 3, 1e-4f);  // turned 90 degrees: local +Z becomes world +X
  EXPECT_NEAR(glm::distance(inst->scale, Vec3(1, 2, 2)), 0, 1e-4f);
  const Quat q = arm.transform().rotation();
  // The instance stores its rotation as a plain vector in x, y, z, w order, while glm's quaternion
  // constructor takes w first.
  EXPECT_NEAR(glm::distance(inst->rotation, Vec4(q.x, q.y, q.z, q.w)), 0, 1e-5f);
  EXPECT_EQ(inst->color, red);
}

TEST_F(RenderSystemTest, DetailFollowsSizeOnScreen) {
  // The same sphere at three distances has to land in three different detail slots, with the
  // nearest in slot 0 and the farthest in slot 2.
  Shape({0, 0, 3}, engine::Shape::Sphere);
  Shape({0, 0, 30}, engine::Shape::Sphere);
  Shape({0, 0, 400}, engine::Shape::Sphere);
  const DrawList& list = Frame();
  for (int d = 0; d < kShapeDetailLevels; ++d)
    EXPECT_EQ(list.meshes[DrawList::MeshSlot(engine::Shape::Sphere, d)].instances.size(), 1u) << d;
  EXPECT_EQ(list.meshes[DrawList::MeshSlot(engine::Shape::Sphere, 0)].instances[0].position.z, 3);
  EXPECT_EQ(list.meshes[DrawList::MeshSlot(engine::Shape::Sphere, 2)].instances[0].position.z, 400);
}

TEST_F(RenderSystemTest, CamerasDrawInDepthOrderWithTheirTargets) {
  // This camera was created first, yet its higher depth has to place it after the second one, so
  // creation order alone would fail the test.
  camera->depth = 5;
  auto& second = world.CreateObject("Second").AddComponent<Camera>();
  second.depth = -1;
  second.targetTexture = std::make_shared<RenderTarget>(64, 32);
  second.clearFlags = CameraClear::SolidColor;
  camera->backgroundColor = {1, 0, 0, 1};
  auto& third = world.CreateObject("Third").AddComponent<Camera>();
  third.depth = 5;  // same depth: creation order
  third.backgroundColor = {0, 1, 0, 1};
  rs().settings().fog = true;
  rs().settings().fogDensity = 0.5f;
  world.Frame(1.0f / 60);
  const auto& views = null->views();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].target, second.targetTexture);
  // A camera with a target texture takes its size from that texture, not from the 800 by 600
  // window.
  EXPECT_EQ(views[0].width, 64);
  EXPECT_EQ(views[0].clear, CameraClear::SolidColor);
  EXPECT_EQ(views[1].target, nullptr);
  EXPECT_EQ(views[1].width, 800);
  EXPECT_EQ(views[1].background, camera->backgroundColor);
  EXPECT_EQ(views[2].background, third.backgroundColor);
  // The scene settings travel inside each view, so values changed before the frame show up even in
  // the last one.
  EXPECT_TRUE(views[2].settings.fog);
  EXPECT_EQ(views[2].settings.fogDensity, 0.5f);
}

TEST_F(RenderSystemTest, TheEarliestEnabledLightLightsTheScene) {
  EXPECT_FALSE(Frame().light.enabled);
  auto& a = world.CreateObject("A");
  a.transform().SetEulerAngles({90, 0, 0});  // pointing straight down
  Light& first = a.AddComponent<Light>();
  auto& b = world.CreateObject("B");
  Light& later = b.AddComponent<Light>();
  // The intensity of 3 marks this light, since the other keeps the default of 1 and the recorded
  // view does not say which light it came from.
  later.intensity = 3;
  EXPECT_NEAR(glm::distance(Frame().light.direction, Vec3(0, -1, 0)), 0, 1e-5f);
  first.SetEnabled(false);
  EXPECT_EQ(Frame().light.intensity, 3);
  // Enabling the first light again gives it back its place, so the choice follows creation order
  // and not the order of enabling.
  first.SetEnabled(true);
  EXPECT_EQ(Frame().light.intensity, 1);
}

TEST_F(RenderSystemTest, SpritesFaceTheCameraOrLieInTheirPlaneAndSortFarFirst) {
  auto picture = std::make_shared<Image>(2, 2, Image::Pixel{255, 255, 255, 255});
  camera->transform().SetEulerAngles({0, 30, 0});
  const Vec3 ahead = camera->transform().forward();
  // The distances are deliberately out of order, so neither creation order nor its reverse is far
  // to near.
  for (float d : {5.0f, 15.0f, 10.0f}) {
    auto& go = world.CreateObject("marker");
    go.transform().SetPosition(ahead * d);
    auto& s = go.AddComponent<SpriteRenderer>();
    s.sprite = picture;
    s.size = {2, 1};
  }
  auto& flat = world.CreateObject("ground marker");
  // At distance 8 this quad lies between the pictures at 5 and 10, yet those three still share one
  // batch because they share a texture.
  flat.transform().SetPosition(ahead * 8.0f);
  flat.transform().SetEulerAngles({90, 0, 0});
  auto& lying = flat.AddComponent<SpriteRenderer>();
  lying.billboard = false;  // no picture: a batch of its own

  const DrawList& list = Frame();
  ASSERT_EQ(list.quads.size(), 2u);
  const QuadBatch& pics = list.quads[0];
  ASSERT_EQ(pics.texture, picture);
  ASSERT_EQ(pics.quads.size(), 3u);
  // The axes span the full size of the sprite, so a width of 2 gives twice the camera's right
  // vector and a height of 1 gives its plain up vector.
  EXPECT_NEAR(glm::distance(pics.quads[0].axisX, camera->transform().right() * 2.0f), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(pics.quads[0].axisY, camera->transform().up()), 0, 1e-5f);
  EXPECT_GT(glm::dot(pics.quads[0].center, ahead), glm::dot(pics.quads[1].center, ahead));
  EXPECT_GT(glm::dot(pics.quads[1].center, ahead), glm::dot(pics.quads[2].center, ahead));
  const QuadInstance& ground = list.quads[1].quads.at(0);
  // The quad's normal has to be vertical. The absolute value accepts up or down, and the length of
  // 1 also shows that the axes are perpendicular and span a unit area.
  EXPECT_NEAR(std::abs(glm::dot(glm::cross(ground.axisX, ground.axisY), Vec3(0, 1, 0))), 1, 1e-5f);
}

TEST_F(RenderSystemTest, CopiesOfATemplateDrawWhenShownAndTheHiddenTemplateDoesNot) {
  auto& tmpl = world.CreateObject("template");
  tmpl.transform().SetPosition({0, 0, 10});
  auto& body = world.CreateObject("body", &tmpl.transform());
  body.AddComponent<MeshRenderer>(engine::Shape::Capsule);
  tmpl.SetActive(false);
  EXPECT_EQ(Drawn(), 0u);
  GameObject& copy = world.Instantiate(tmpl);
  EXPECT_EQ(Drawn(), 0u);  // copies start as the template is: hidden
  copy.SetActive(true);
  copy.transform().SetPosition({1, 0, 12});
  // Copied from the shown copy, this one starts out shown and needs no SetActive. The total is 2
  // and not 3 because the template stays hidden.
  GameObject& second = world.Instantiate(copy);
  second.transform().SetPosition({-1, 0, 12});
  EXPECT_EQ(Drawn(), 2u);
}

TEST_F(RenderSystemTest, ScreenPointsAndRaysMatchTheLeftHandedView) {
  camera->transform().SetPosition({0, 2, 0});
  const Vec3 center = camera->WorldToScreenPoint({0, 2, 10});
  // The middle of an 800 by 600 view is (400, 300), and z is the distance ahead of the camera in
  // world units, negative behind it.
  EXPECT_NEAR(center.x, 400, 1e-3f);
  EXPECT_NEAR(center.y, 300, 1e-3f);
  EXPECT_NEAR(center.z, 10, 1e-4f);
  EXPECT_GT(camera->WorldToScreenPoint({3, 2, 10}).x, 400);  // +X is to the right
  EXPECT_GT(camera->WorldToScreenPoint({0, 5, 10}).y, 300);  // +Y is up (bottom-left origin)
  EXPECT_LT(camera->WorldToScreenPoint({0, 2, -10}).z, 0);

  camera->transform().SetEulerAngles({20, -35, 0});
  const Vec3 target{-4, 0.5f, 9};
  // Goes from world to screen and back with a turned camera. The ray has to point at the target
  // again, so the two conversions are inverses of each other.
  const Vec3 px = camera->WorldToScreenPoint(target);
  const Camera::Ray ray = camera->ScreenPointToRay({px.x, px.y});
  const Vec3 toTarget = glm::normalize(target - ray.origin);
  EXPECT_NEAR(glm::dot(ray.direction, toTarget), 1, 1e-5f);

  camera->targetTexture = std::make_shared<RenderTarget>(100, 400);
  // The ratio is 100 / 400 from the target texture; the window would give 4 / 3.
  EXPECT_FLOAT_EQ(camera->aspect(), 0.25f);
}

TEST_F(RenderSystemTest, BoundsCoverTheTurnedShape) {
  MeshRenderer& m = Shape({2, 1, 3}, engine::Shape::Capsule);
  m.transform().SetLocalScale({1, 2, 1});
  m.transform().SetEulerAngles({0, 0, 90});  // lying along x
  // The capsule is 1 high and 0.5 wide from its centre. Doubled in y and laid along x, it covers x
  // from 0 to 4 and y from 0.5 to 1.5, so 3.9 is inside and 1.6 is outside.
  const Bounds b = m.bounds();
  EXPECT_NEAR(b.extents().x, 2, 1e-4f);
  EXPECT_NEAR(b.extents().y, 0.5f, 1e-4f);
  EXPECT_TRUE(b.Contains({3.9f, 1, 3}));
  EXPECT_FALSE(b.Contains({2, 1.6f, 3}));
}

// A shape placed on its object draws, culls and bounds exactly as it did on a child object of its own
// with that local placement (troops rely on it: their parts sit on the bones directly).
TEST_F(RenderSystemTest, APlacedShapeDrawsExactlyAsOnAChildObject) {
  struct Case {
    Vec3 parentAt, parentTurn, parentScale, at, turn, size;
  };
  // Runs from no change at all, through a uniform parent scale, to uneven scales with turns on
  // both levels, where the order in which the parts are combined matters most.
  const Case cases[] = {
      {{0, 0, 20}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{1, -2, 15}, {0, 90, 0}, {2, 2, 2}, {0, 1, 1}, {0, 0, 0}, {0.5f, 1, 1}},
      {{-3, 1, 30},
       {20, -35, 10},
       {1.3f, 0.7f, 1.1f},
       {0.2f, -0.4f, 0.9f},
       {-30, 15, 80},
       {0.3f, 1.7f, 0.6f}},
      {{0, 0, 12}, {0, 180, 0}, {0.5f, 0.5f, 0.5f}, {0, 0.6f, 0.3f}, {90, 0, 0}, {0.35f, 0.9f, 0.35f}},
  };
  for (const Case& c : cases) {
    // A fresh world for each case keeps the frame down to the two shapes being compared.
    World w{5};
    auto backend = std::make_unique<NullRenderBackend>(glm::ivec2(800, 600));
    backend->SetRecording(true);
    NullRenderBackend& rec = *backend;
    w.GetSystem<RenderSystem>().SetBackend(std::move(backend));
    w.CreateObject("Camera").AddComponent<Camera>();
    auto bone = [&](const char* name) -> GameObject& {
      auto& go = w.CreateObject(name);
      go.transform().SetPosition(c.parentAt);
      go.transform().SetEulerAngles(c.parentTurn);
      go.transform().SetLocalScale(c.parentScale);
      return go;
    };
    auto& withChild = bone("a");
    auto& child = w.CreateObject("shape", &withChild.transform());
    child.transform().SetLocalPosition(c.at);
    child.transform().SetLocalEulerAngles(c.turn);
    child.transform().SetLocalScale(c.size);
    const MeshRenderer& onChild = child.AddComponent<MeshRenderer>(engine::Shape::Cylinder);
    MeshRenderer& placed = bone("b").AddComponent<MeshRenderer>(engine::Shape::Cylinder);
    placed.SetLocalPlacement(c.at, c.turn, c.size);

    const MeshRenderer::Placement p = placed.placement();
    // These comparisons are exact, not near, so the placement has to give the same floats as the
    // child's transform, down to the rounding.
    EXPECT_EQ(p.position, child.transform().position());
    EXPECT_EQ(p.rotation, child.transform().rotation());
    EXPECT_EQ(p.scale, child.transform().lossyScale());
    EXPECT_EQ(placed.bounds().min, onChild.bounds().min);
    EXPECT_EQ(placed.bounds().max, onChild.bounds().max);

    w.Frame(1.0f / 60);
    ASSERT_FALSE(rec.views().empty());
    std::vector<MeshInstance> drawn;
    // Gathers the instances from every slot, so the test does not depend on which shape or detail
    // slot the cylinders landed in.
    for (const auto& slot : rec.views().front().meshes)
      drawn.insert(drawn.end(), slot.instances.begin(), slot.instances.end());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].position, drawn[1].position);
    EXPECT_EQ(drawn[0].rotation, drawn[1].rotation);
    EXPECT_EQ(drawn[0].scale, drawn[1].scale);
  }
}

}  // namespace
