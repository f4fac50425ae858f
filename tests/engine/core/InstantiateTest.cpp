/*
 * Checks what World::Instantiate makes of an object tree. Most tests build a Template, whose
 * Linker components refer to objects inside and outside the tree, then copy it and look at where
 * the copy's references lead. Inside references must move to the matching object of the copy,
 * while outside ones keep their target. The template is hidden, so its copies start hidden and
 * wake only when shown.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {
// A weapon-like part that points at things inside and outside its own tree.
class Linker : public Component {
 public:
  int value = 0;
  Ref<GameObject> sibling;
  Ref<Transform> bone;
  Ref<Linker> peer;
  Ref<GameObject> outside;
  // Mixes inside and outside targets, so each element has to be remapped on its own.
  std::vector<Ref<Transform>> bones;
  // What Awake saw: references are already remapped when the copy wakes.
  GameObject* siblingAtAwake = nullptr;
  void Awake() override { siblingAtAwake = sibling.get(); }
};

// Builds a fresh world with the tree Knight/Arm/Hand and a separate Manager. The raw pointers are
// valid only while the world lives and the objects are not destroyed.
struct Template {
  World w;
  GameObject* root;
  GameObject* arm;
  GameObject* hand;
  GameObject* manager;
  Linker* rootLinker;
  Linker* handLinker;

  Template() {
    manager = &w.CreateObject("Manager");
    root = &w.CreateObject("Knight");
    root->SetTag("Player");
    root->SetLayer(8);
    arm = &w.CreateObject("Arm", &root->transform());
    hand = &w.CreateObject("Hand", &arm->transform());
    arm->transform().SetLocalPosition({1, 2, 3});
    rootLinker = &root->AddComponent<Linker>();
    handLinker = &hand->AddComponent<Linker>();
    rootLinker->value = 7;
    // The root's Linker is already awake here, so its own siblingAtAwake stays null; only a copy
    // can wake with this link set.
    rootLinker->sibling = *arm;
    rootLinker->bone = hand->transform();
    rootLinker->peer = *handLinker;
    rootLinker->outside = *manager;
    rootLinker->bones = {arm->transform(), hand->transform(), manager->transform()};
    root->SetActive(false);  // templates sit hidden
  }
};
}  // namespace

TEST(Instantiate, ReferencesInsideTheTreePointIntoTheCopyOthersStay) {
  Template t;
  auto& pools = t.w.CreateObject("Pools");
  GameObject& copy = t.w.Instantiate(*t.root, &pools.transform());
  auto* l = copy.GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l, t.rootLinker);
  Transform* arm = copy.transform().Find("Arm");
  Transform* hand = copy.transform().Find("Arm/Hand");
  // Stops the test here if a path is missing, since the checks below dereference both.
  ASSERT_TRUE(arm && hand);
  EXPECT_EQ(l->sibling.get(), &arm->gameObject());
  EXPECT_EQ(l->bone.get(), hand);
  EXPECT_EQ(l->peer.get(), hand->gameObject().GetComponent<Linker>());
  EXPECT_EQ(l->outside.get(), t.manager);
  ASSERT_EQ(l->bones.size(), 3u);
  EXPECT_EQ(l->bones[0].get(), arm);
  EXPECT_EQ(l->bones[1].get(), hand);
  EXPECT_EQ(l->bones[2].get(), &t.manager->transform());
  // The original is untouched.
  EXPECT_EQ(t.rootLinker->sibling.get(), t.arm);
  EXPECT_EQ(t.rootLinker->bone.get(), &t.hand->transform());
}

TEST(Instantiate, CopiesValuesPlacementAndFlagsAndIsIndependent) {
  Template t;
  auto& pools = t.w.CreateObject("Pools");
  // Moves the parent so that local and world placement differ: the copied Arm keeps local (1, 2,
  // 3) and lands at 100 + 1 = 101 on x.
  pools.transform().SetPosition({100, 0, 0});
  GameObject& copy = t.w.Instantiate(*t.root, &pools.transform());
  EXPECT_EQ(copy.name(), "Knight(Clone)");
  EXPECT_EQ(copy.tag(), "Player");
  EXPECT_EQ(copy.layer(), 8);
  EXPECT_FALSE(copy.activeSelf());  // a hidden template gives hidden copies
  EXPECT_EQ(copy.transform().parent(), &pools.transform());
  EXPECT_EQ(copy.transform().Find("Arm")->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(copy.transform().Find("Arm")->position(), Vec3(101, 2, 3));

  auto* l = copy.GetComponent<Linker>();
  EXPECT_EQ(l->value, 7);
  // Changes the copy's value and its Arm's position, then reads the template's to show that
  // neither is shared.
  l->value = 9;
  copy.transform().Find("Arm")->SetLocalPosition({0, 0, 0});
  EXPECT_EQ(t.rootLinker->value, 7);
  EXPECT_EQ(t.arm->transform().localPosition(), Vec3(1, 2, 3));

  // Shown later, the copy wakes with its references already remapped.
  EXPECT_EQ(l->siblingAtAwake, nullptr);
  copy.SetActive(true);
  EXPECT_EQ(l->siblingAtAwake, &copy.transform().Find("Arm")->gameObject());
  EXPECT_FALSE(t.root->activeInHierarchy());
}

TEST(Instantiate, WithoutAParentTakesTheWorldPlacement) {
  World w;
  auto& parent = w.CreateObject("p");
  parent.transform().SetPosition({5, 0, 0});
  // The turned and shifted parent makes the two placements differ: a copy that took only the
  // child's local values would sit at (0, 0, 1) with no rotation.
  parent.transform().SetEulerAngles({0, 90, 0});
  auto& child = w.CreateObject("c", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  GameObject& copy = w.Instantiate(child);
  EXPECT_EQ(copy.transform().parent(), nullptr);
  EXPECT_NEAR(glm::distance(copy.transform().position(), child.transform().position()), 0, 1e-5f);
  EXPECT_NEAR(copy.transform().eulerAngles().y, 90, 1e-3f);
}

TEST(Instantiate, CopiesOfCopiesStillRemapAndPoolsCanGrow) {
  Template t;
  GameObject* last = t.root;
  // Each round copies the previous copy, not the template. A link left pointing at an earlier
  // generation would fail the comparison with the last one's own Arm/Hand.
  for (int i = 0; i < 5; ++i) last = &t.w.Instantiate(*last);
  auto* l = last->GetComponent<Linker>();
  EXPECT_EQ(l->bone.get(), last->transform().Find("Arm/Hand"));
  EXPECT_EQ(l->outside.get(), t.manager);
}

// A pool growing from one template, copy after copy: each copy's links point into that copy alone,
// never into one made before it.
TEST(Instantiate, RepeatedCopiesOfOneTemplateEachLinkIntoThemselves) {
  Template t;
  auto& pools = t.w.CreateObject("Pools");
  std::vector<GameObject*> copies;
  // All six are made before any is checked, so a later copy that disturbed an earlier one's links
  // would show up too.
  for (int i = 0; i < 6; ++i) copies.push_back(&t.w.Instantiate(*t.root, &pools.transform()));
  for (GameObject* copy : copies) {
    const Linker* l = copy->GetComponent<Linker>();
    Transform* arm = copy->transform().Find("Arm");
    Transform* hand = copy->transform().Find("Arm/Hand");
    ASSERT_TRUE(l && arm && hand);
    EXPECT_EQ(l->sibling.get(), &arm->gameObject());
    EXPECT_EQ(l->bone.get(), hand);
    EXPECT_EQ(l->peer.get(), hand->gameObject().GetComponent<Linker>());
    ASSERT_EQ(l->bones.size(), 3u);
    EXPECT_EQ(l->bones[1].get(), hand);
    EXPECT_EQ(l->outside.get(), t.manager);
  }
}
