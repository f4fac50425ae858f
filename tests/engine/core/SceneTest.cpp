/*
 * Checks how a World swaps, keeps and builds scenes. The fixture registers two one-object scenes
 * and one built in three steps; the tests load them by name and read the outcome through Find, the
 * active scene's name and a count of Awake calls. A load called between frames must be complete on
 * return, while one asked for inside a frame, or asynchronously, shows its result only after
 * frames have run.
 */
#include <gtest/gtest.h>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
class Loader : public Component {
 public:
  std::string scene;
  void Update() override {
    // The string is cleared after the call returns, so the load must not destroy this component on
    // the spot.
    if (!scene.empty()) world().scenes().LoadScene(scene);
    scene.clear();
  }
};

// The build steps and each Counter keep a raw pointer to this fixture, so it must stay where it
// was constructed.
struct Scenes {
  World w;
  int awakenings = 0;
  Scenes() {
    w.scenes().Register("Menu", [](World& w, Scene&) { w.CreateObject("MenuRoot"); });
    w.scenes().Register("Ruins", [](World& w, Scene&) { w.CreateObject("RuinsRoot"); });
    // Three build steps: three frames when loaded asynchronously.
    std::vector<SceneManager::BuildStep> steps;
    for (int i = 0; i < 3; ++i)
      steps.push_back([this, i](World& w, Scene&) {
        auto& go = w.CreateObject("Part" + std::to_string(i));
        // Awake dereferences owner, which is set only once AddComponent has returned, so Awake
        // must be held back until the scene appears.
        go.AddComponent<Counter>().owner = this;
      });
    w.scenes().Register("MainScene", std::move(steps));
  }
  struct Counter : Component {
    Scenes* owner = nullptr;
    void Awake() override { ++owner->awakenings; }
  };
};
}  // namespace

TEST(Scenes, SingleLoadReplacesAdditiveAdds) {
  Scenes s;
  s.w.CreateObject("Loose");
  ASSERT_TRUE(s.w.scenes().LoadScene("Menu"));
  EXPECT_EQ(s.w.scenes().activeSceneName(), "Menu");
  EXPECT_NE(s.w.Find("MenuRoot"), nullptr);
  EXPECT_EQ(s.w.Find("Loose"), nullptr);

  ASSERT_TRUE(s.w.scenes().LoadScene("Ruins", LoadMode::Additive));
  EXPECT_NE(s.w.Find("MenuRoot"), nullptr);
  EXPECT_NE(s.w.Find("RuinsRoot"), nullptr);
  // An additive load leaves the active scene as it was, which decides where "New" goes and why the
  // later single load removes it.
  EXPECT_EQ(s.w.scenes().activeSceneName(), "Menu");
  // Objects made without a parent go to the active scene.
  EXPECT_EQ(s.w.CreateObject("New").scene(), s.w.scenes().GetScene("Menu"));

  s.w.scenes().UnloadScene("Ruins");
  EXPECT_EQ(s.w.Find("RuinsRoot"), nullptr);
  ASSERT_TRUE(s.w.scenes().LoadScene("Ruins"));
  EXPECT_EQ(s.w.Find("MenuRoot"), nullptr);
  EXPECT_EQ(s.w.Find("New"), nullptr);
}

TEST(Scenes, SurvivorsSurviveSingleLoadsAndReloads) {
  Scenes s;
  s.w.scenes().LoadScene("Menu");
  auto& keep = s.w.CreateObject("Connection");
  auto& child = s.w.CreateObject("Child", &keep.transform());
  s.w.scenes().DontDestroyOnLoad(child);  // moves its root
  s.w.scenes().LoadScene("Ruins");
  s.w.scenes().ReloadActiveScene();
  EXPECT_EQ(s.w.Find("Connection"), &keep);
  EXPECT_EQ(s.w.Find("Connection/Child"), &child);
  EXPECT_EQ(s.w.scenes().activeSceneName(), "Ruins");
  EXPECT_NE(s.w.Find("RuinsRoot"), nullptr);
}

TEST(Scenes, ALoadAskedDuringAFrameCompletesAtItsEnd) {
  Scenes s;
  s.w.scenes().LoadScene("Menu");
  s.w.Find("MenuRoot")->AddComponent<Loader>().scene = "Ruins";
  s.w.Frame(0.02f);
  EXPECT_EQ(s.w.scenes().activeSceneName(), "Ruins");
  EXPECT_EQ(s.w.Find("MenuRoot"), nullptr);
}

TEST(Scenes, AsynchronousLoadReportsProgressAndAppearsOnlyWhenDone) {
  Scenes s;
  s.w.scenes().LoadScene("Menu");
  auto load = s.w.scenes().LoadSceneAsync("MainScene");
  HeadlessDriver d(s.w, 0.02f);
  std::vector<float> progress;
  // The cap of 10 ends the loop if the load never finishes. Checks come before each step, so the
  // last pass sees two parts built and still hidden; the third step brings progress to 1 and all
  // three Awakes.
  while (!load->isDone && progress.size() < 10) {
    EXPECT_NE(s.w.Find("MenuRoot"), nullptr);  // the old scene stays until the new one appears
    EXPECT_EQ(s.awakenings, 0);               // parts built so far are asleep
    EXPECT_EQ(s.w.Find("Part0"), nullptr);
    d.Step(1);
    progress.push_back(load->progress);
  }
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_LT(progress[0], progress[1]);
  EXPECT_LT(progress[1], 1.0f);
  EXPECT_EQ(progress[2], 1.0f);
  EXPECT_EQ(s.awakenings, 3);
  EXPECT_NE(s.w.Find("Part2"), nullptr);
  EXPECT_EQ(s.w.Find("MenuRoot"), nullptr);
  EXPECT_EQ(s.w.scenes().activeSceneName(), "MainScene");
}

TEST(Scenes, UnknownNamesAreRefusedWithALogLine) {
  Scenes s;
  EXPECT_FALSE(s.w.scenes().LoadScene("Nowhere"));
  // A refused load still returns a handle, already done and failed without a frame, so a loop
  // waiting on isDone ends.
  auto load = s.w.scenes().LoadSceneAsync("Nowhere");
  EXPECT_TRUE(load->isDone);
  EXPECT_TRUE(load->failed);
  EXPECT_TRUE(s.w.log().Contains("Nowhere"));
}
