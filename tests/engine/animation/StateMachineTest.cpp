/*
 * Checks how an animator's state machine picks its state: which transition fires, on which frame,
 * and what happens to the parameters behind it. The tests load a controller from JSON, put an
 * animator on a rig, change parameters through the setters and run world.Frame, which moves the
 * clip on and takes transitions, then read the result with IsInState. State, clip time and
 * parameters carry over from frame to frame, so the order of steps and of table rows matters. Most
 * expected states follow from adding up frame lengths and comparing the sum with an exit time.
 */
#include <functional>
#include <set>
#include <vector>

#include "AnimationFixture.h"

using namespace engine;
using testing_support::AnimationTest;

namespace {

// A list of members without outer braces, so that Controller can wrap it. Both clips last one
// second, so clip seconds and exit time fractions are the same number and a test can add up its
// frame lengths. They have no curves, so these tests need no particular bones.
const char* kClips = R"("clips": [
  {"name": "Short", "length": 1},
  {"name": "Loop", "length": 1, "loop": true}
])";

// The body is pasted into the controller object right after its name, so it must begin with a key,
// have no braces of its own around it and end without a comma. The controller's name is fixed to
// C, which is what the tests pass to Play.
std::string Controller(const std::string& body) {
  return std::string("{") + kClips + R"(, "controllers": [{"name": "C", )" + body + "}]}";
}

}  // namespace

TEST_F(AnimationTest, ATriggerDrivesExactlyOneTransitionAndIsSpent) {
  // A and B both leave on the same trigger: one SetTrigger must not bounce A -> B -> A.
  Load(Controller(R"("parameters": [{"name": "Go", "type": "trigger"}], "default": "A",
    "states": [{"name": "A", "clip": "Loop"}, {"name": "B", "clip": "Loop"}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "mode": "if"}]},
                    {"from": "B", "to": "A", "conditions": [{"parameter": "Go", "mode": "if"}]}])"));
  Animator& a = Play("C");
  a.SetTrigger("Go");
  // GetBool reads a trigger as well: true while it waits to be used, false once a transition has
  // spent it or it is reset.
  EXPECT_TRUE(a.GetBool("Go"));
  // The first frame is enough for A to B. The other four give B to A, which asks for the same
  // trigger, its chance to fire.
  for (int i = 0; i < 5; ++i) world.Frame(0.1f);
  EXPECT_TRUE(a.IsInState("B"));
  // Needed beside the state check: an unspent trigger bouncing once a frame would also stand in B
  // after five frames, an odd number.
  EXPECT_FALSE(a.GetBool("Go"));
  // A trigger that no transition uses stays set until one does (or it is reset).
  a.Play("A");
  a.ResetTrigger("Go");
  world.Frame(0.1f);
  EXPECT_TRUE(a.IsInState("A"));
}

// Three transitions leave Idle on the same bool and differ only in how they compare the int with
// 0, so exactly one can hold for a given speed while Move is set.
TEST_F(AnimationTest, BoolAndIntConditionsPickTheTransition) {
  Load(Controller(R"("parameters": [{"name": "Move", "type": "bool"}, {"name": "Speed", "type": "int"}],
    "default": "Idle",
    "states": [{"name": "Idle", "clip": "Loop"}, {"name": "Run", "clip": "Loop"},
               {"name": "Walk", "clip": "Loop"}, {"name": "Back", "clip": "Loop"}],
    "transitions": [
      {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Move", "mode": "if"}, {"parameter": "Speed", "mode": "equals", "value": 0}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Move", "mode": "if"}, {"parameter": "Speed", "mode": "greater", "value": 0}]},
      {"from": "Idle", "to": "Back", "conditions": [{"parameter": "Move", "mode": "if"}, {"parameter": "Speed", "mode": "less", "value": 0}]},
      {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Move", "mode": "ifNot"}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "notEqual", "value": 1}]},
      {"from": "Back", "to": "Idle", "conditions": [{"parameter": "Move", "mode": "ifNot"}]}])"));
  Animator& a = Play("C");
  struct Case {
    bool move;
    int speed;
    const char* expect;
  };
  // The rows are one continuous run, each starting where the last one ended. The repeated {true,
  // 1} stays in Walk because notEqual 1 is false. The next row, {true, 0}, leaves Walk for Idle
  // and stops there, although Idle to Run now holds too: a frame takes one transition, and the
  // following row clears Move before Run gets a turn.
  const Case cases[] = {{false, 0, "Idle"}, {true, 0, "Run"},  {false, 0, "Idle"},  {true, 1, "Walk"},
                        {true, 1, "Walk"},  {true, 0, "Idle"}, {false, -1, "Idle"}, {true, -1, "Back"}};
  for (const Case& c : cases) {
    a.SetBool("Move", c.move);
    a.SetInteger("Speed", c.speed);
    world.Frame(0.05f);
    EXPECT_TRUE(a.IsInState(c.expect)) << "move " << c.move << " speed " << c.speed << " want " << c.expect;
  }
}

TEST_F(AnimationTest, FloatConditionsCompareTheFractionalValue) {
  Load(Controller(R"("parameters": [{"name": "Pace", "type": "float"}], "default": "Idle",
    "states": [{"name": "Idle", "clip": "Loop"}, {"name": "Fast", "clip": "Loop"}, {"name": "Back", "clip": "Loop"}],
    "transitions": [
      {"from": "Idle", "to": "Fast", "conditions": [{"parameter": "Pace", "mode": "greater", "value": 0.5}]},
      {"from": "Idle", "to": "Back", "conditions": [{"parameter": "Pace", "mode": "less", "value": -0.25}]},
      {"from": "Fast", "to": "Idle", "conditions": [{"parameter": "Pace", "mode": "less", "value": 0.5}]},
      {"from": "Back", "to": "Idle", "conditions": [{"parameter": "Pace", "mode": "greater", "value": -0.25}]}])"));
  Animator& a = Play("C");
  struct Case {
    float pace;
    const char* expect;
  };
  // Values whose whole part alone would decide otherwise.
  const Case cases[] = {{0.4f, "Idle"},  {0.6f, "Fast"},  {0.5f, "Fast"},   {0.3f, "Idle"},
                        {-0.2f, "Idle"}, {-0.3f, "Back"}, {-0.25f, "Back"}, {0.9f, "Idle"}};
  // The rows run on from each other, and both comparisons are strict: 0.5 is not less than 0.5, so
  // Fast stays, and -0.25 is not greater than -0.25, so Back stays. The last row, 0.9, only gets
  // from Back to Idle, since going on to Fast would take a second frame.
  for (const Case& c : cases) {
    a.SetFloat("Pace", c.pace);
    world.Frame(0.05f);
    EXPECT_TRUE(a.IsInState(c.expect)) << "pace " << c.pace << " want " << c.expect;
  }
}

// The usual handful of parameters lives in the animator itself, more than that elsewhere: both
// must keep defaults, values and conditions alike, and a copy must keep its own.
TEST_F(AnimationTest, FewOrManyParametersKeepTheirValuesAndDriveTransitions) {
  for (int count : {1, 8, 9, 20}) {
    std::string params, sep;
    for (int i = 0; i < count; ++i) {
      // Defaults run from 1 upwards, so a lost or misplaced one reads as a different number. The
      // highest is 20, so no default can meet the condition that waits for 100.
      params += sep + R"({"name": "P)" + std::to_string(i) + R"(", "type": "int", "default": )" +
                std::to_string(i + 1) + "}";
      sep = ", ";
    }
    // The condition watches the last parameter, the one that lands beyond the animator's own room
    // first as the count grows.
    const std::string last = "P" + std::to_string(count - 1);
    AnimationLibrary own;
    ASSERT_TRUE(own.LoadText(Controller(R"("parameters": [)" + params + R"(], "default": "A",
      "states": [{"name": "A", "clip": "Loop"}, {"name": "B", "clip": "Loop"}],
      "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": ")" +
                                        last + R"(", "mode": "equals", "value": 100}]}])"),
                             "many.json")
                    .ok);
    GameObject& rig = MakeRig();
    Animator& a = rig.AddComponent<Animator>();
    a.SetController(own.controller("C"));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(a.GetInteger("P" + std::to_string(i)), i + 1) << count << " parameters, default " << i;
    for (int i = 0; i < count; ++i) a.SetInteger("P" + std::to_string(i), 10 * i);
    // Must follow the loop, which has just written 10 * (count - 1) to this parameter as well.
    a.SetInteger(last, 100);
    // Copied only after the original's values are set, so that a copy sharing or inheriting them
    // would show it below.
    auto& copy = world.Instantiate(rig);
    Animator& b = *copy.GetComponent<Animator>();
    b.SetInteger(last, 5);
    world.Frame(0.1f);
    // The last parameter is left out because it holds 100 rather than 10 * i; reaching state B
    // vouches for it.
    for (int i = 0; i + 1 < count; ++i)
      EXPECT_EQ(a.GetInteger("P" + std::to_string(i)), 10 * i) << count << " parameters, value " << i;
    EXPECT_TRUE(a.IsInState("B")) << count << " parameters";
    EXPECT_TRUE(b.IsInState("A")) << count << " parameters: the copy's own value";
    // P0 is 0 in the original and 1 by default, so reading 1 shows that the value was not copied.
    // With a single parameter P0 is also the last one, which the copy has just set to 5.
    if (count > 1) {
      EXPECT_EQ(b.GetInteger("P0"), 1) << count << " parameters: a copy starts from the defaults";
    }
    world.Destroy(copy);
    world.Destroy(rig);
  }
}

TEST_F(AnimationTest, ExitTimeHoldsATransitionBackUntilThatPointOfTheClip) {
  Load(Controller(R"("parameters": [{"name": "Go", "type": "bool"}], "default": "Swing",
    "states": [{"name": "Swing", "clip": "Short"}, {"name": "Loop", "clip": "Loop"}, {"name": "Done", "clip": "Loop"}],
    "transitions": [
      {"from": "Swing", "to": "Loop", "exitTime": 0.75},
      {"from": "Loop", "to": "Done", "exitTime": 0.5, "conditions": [{"parameter": "Go", "mode": "if"}]}])"));
  Animator& a = Play("C");
  world.Frame(0.25f);
  world.Frame(0.25f);
  EXPECT_TRUE(a.IsInState("Swing"));  // at 0.5 of 0.75
  // Brings Swing to 0.8, past its exit at 0.75. That transition has no conditions, so time alone
  // fires it.
  world.Frame(0.3f);
  EXPECT_TRUE(a.IsInState("Loop"));
  a.SetBool("Go", true);  // set at 0.0 of the looping state: waits for its exit point
  world.Frame(0.3f);
  EXPECT_TRUE(a.IsInState("Loop"));
  // The looping state goes from 0.3 to 0.6 and so passes its exit at 0.5 with Go already set.
  world.Frame(0.3f);
  EXPECT_TRUE(a.IsInState("Done"));
}

TEST_F(AnimationTest, ALoopingStateOffersItsExitOncePerLoopEvenWhenAFrameJumpsTheWrap) {
  Load(Controller(R"("parameters": [{"name": "Go", "type": "bool"}], "default": "Loop",
    "states": [{"name": "Loop", "clip": "Loop"}, {"name": "Done", "clip": "Loop"}],
    "transitions": [{"from": "Loop", "to": "Done", "exitTime": 0.9, "conditions": [{"parameter": "Go", "mode": "if"}]}])"));
  Animator& a = Play("C");
  world.Frame(0.3f);
  world.Frame(0.3f);  // 0.6
  a.SetBool("Go", true);
  world.Frame(0.25f);  // 0.85: not yet
  EXPECT_TRUE(a.IsInState("Loop"));
  // After the wrap the clip stands at 0.15 of its second pass, which is below 0.9. Comparing only
  // that position with the exit time would miss the exit, so the stretch covered by the frame has
  // to count.
  world.Frame(0.3f);  // 1.15: jumped over 0.9
  EXPECT_TRUE(a.IsInState("Done"));
}

TEST_F(AnimationTest, AnyStateTransitionsComeFirstAndDoNotRestartTheirOwnTarget) {
  Load(Controller(R"("parameters": [{"name": "Hurt", "type": "bool"}, {"name": "Walk", "type": "bool"}],
    "default": "Idle",
    "states": [{"name": "Idle", "clip": "Loop"}, {"name": "Walk", "clip": "Loop"}, {"name": "Hurt", "clip": "Loop"}],
    "transitions": [
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk", "mode": "if"}]},
      {"from": "any", "to": "Hurt", "conditions": [{"parameter": "Hurt", "mode": "if"}]}])"));
  Animator& a = Play("C");
  a.SetBool("Walk", true);
  a.SetBool("Hurt", true);
  // Both conditions hold in this frame. The any-state transition wins although it is listed after
  // Idle to Walk.
  world.Frame(0.1f);
  EXPECT_TRUE(a.IsInState("Hurt"));
  // Hurt stays set, so the any-state condition holds in each of these frames. Entering Hurt again
  // would put the clip back to its start instead of letting it reach 4 * 0.1 = 0.4.
  for (int i = 0; i < 4; ++i) world.Frame(0.1f);
  EXPECT_NEAR(a.normalizedTime(), 0.4f, 1e-4f);  // still the same pass, not re-entered every frame
}

TEST_F(AnimationTest, TheRandomAttackVariantStaysInRangeAndReachesEveryVariant) {
  // The shipped soldier: its attack machine re-rolls "RandomAttackID" on every entry.
  auto r = library.LoadDirectory(BRANNOCH_DATA_DIR "/animation");
  ASSERT_TRUE(r.ok) << r.error;
  auto& go = world.CreateObject("Soldier");
  for (const char* b : {"Hips", "Spine", "Chest", "Head"}) world.CreateObject(b, &go.transform());
  auto& a = go.AddComponent<Animator>();
  a.SetController(library.controller("Soldier"));
  a.SetBool("Attack", true);
  std::set<int> ids;
  std::set<std::string> states;
  int entries = 0;
  std::string last;
  float lastTime = 0;
  // Covers 100 seconds of play in steps of a thirtieth, with Attack held so that attacks follow
  // one another.
  for (int f = 0; f < 3000; ++f) {
    world.Frame(1.0f / 30.0f);
    const int id = a.GetInteger("RandomAttackID");
    ASSERT_GE(id, 0);
    ASSERT_LE(id, 2);
    ids.insert(id);
    for (const char* s : {"Attack_0", "Attack_1", "Attack_2"})
      if (a.IsInState(s)) {
        states.insert(s);
        EXPECT_EQ(std::string("Attack_") + std::to_string(id), s);  // the entry follows the roll
        // A new entry shows as a change of state or, when the same variant is rolled twice
        // running, as clip time going backwards.
        if (last != s || a.normalizedTime() < lastTime) ++entries;
        last = s;
        lastTime = a.normalizedTime();
      }
  }
  // Every id was asserted to lie in 0 to 2, so three distinct ones mean that each was rolled.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(states.size(), 3u);
  // Makes sure the checks above rest on many rolls and not on a few lucky ones.
  EXPECT_GT(entries, 50);
}

TEST_F(AnimationTest, SubMachineEntriesRunTheBehaviourBeforeChoosingAState) {
  // range 1: the roll is always 0, so the entry condition "== 0" must see the fresh value, not the
  // default of 5.
  Load(Controller(
      R"("parameters": [{"name": "Id", "type": "int", "default": 5}, {"name": "Go", "type": "trigger"}],
    "default": "Idle",
    "states": [{"name": "Idle", "clip": "Loop"}],
    "machines": [{"name": "M", "default": "M_Other",
      "behaviours": [{"type": "RandomInteger", "parameter": "Id", "range": 1}],
      "entries": [{"to": "M_Zero", "conditions": [{"parameter": "Id", "mode": "equals", "value": 0}]}],
      "states": [{"name": "M_Zero", "clip": "Short"}, {"name": "M_Other", "clip": "Short"}]}],
    "transitions": [{"from": "Idle", "to": "M", "conditions": [{"parameter": "Go", "mode": "if"}]}])"));
  Animator& a = Play("C");
  // Pins the value before entry, so the 0 read at the end can only come from the behaviour's roll.
  EXPECT_EQ(a.GetInteger("Id"), 5);
  a.SetTrigger("Go");
  world.Frame(0.1f);
  // Had the entries been tested before the roll, 5 would have failed "equals 0" and the machine
  // would have fallen back to its default, M_Other.
  EXPECT_TRUE(a.IsInState("M_Zero"));
  EXPECT_EQ(a.GetInteger("Id"), 0);
}

TEST_F(AnimationTest, ParametersOfAnotherTypeOrUnknownNamesAreIgnored) {
  Load(Controller(R"("parameters": [{"name": "Attack", "type": "trigger"}, {"name": "Speed", "type": "int"}],
    "default": "Idle", "states": [{"name": "Idle", "clip": "Loop"}])"));
  Animator& a = Play("C");
  a.SetBool("Attack", true);  // machine parts have "Attack" as a trigger, units as a bool
  // The call is dropped, not converted: Speed stays 0 instead of becoming 3.
  a.SetFloat("Speed", 3.5f);
  a.SetInteger("Nope", 1);
  EXPECT_FALSE(a.GetBool("Attack"));
  EXPECT_EQ(a.GetInteger("Speed"), 0);
  // Setting an unknown name must not create the parameter either.
  EXPECT_FALSE(a.HasParameter(Animator::StringToHash("Nope")));
  a.Play("Missing");
  EXPECT_TRUE(a.IsInState("Idle"));
}

// A unit sits in one state for many frames with nothing changing, then one thing changes: however
// it changes, the very next frame must see it, and a condition that stopped holding must not fire
// when its exit point comes.
TEST_F(AnimationTest, TransitionsSeeAChangeMadeAfterManyQuietFrames) {
  Load(std::string(R"({"clips": [{"name": "Loop", "length": 1, "loop": true,
                                  "events": [{"time": 0.52, "name": "Poke"}]}],
    "controllers": [{"name": "C",
    "parameters": [{"name": "B", "type": "bool"}, {"name": "I", "type": "int"},
                   {"name": "F", "type": "float"}, {"name": "T", "type": "trigger"},
                   {"name": "U", "type": "trigger"}, {"name": "H", "type": "bool"}],
    "default": "Wait",
    "states": [{"name": "Wait", "clip": "Loop"}, {"name": "ViaB", "clip": "Loop"}, {"name": "ViaI", "clip": "Loop"},
               {"name": "ViaF", "clip": "Loop"}, {"name": "ViaT", "clip": "Loop"}, {"name": "Late", "clip": "Loop"},
               {"name": "Hurt", "clip": "Loop"}],
    "transitions": [
      {"from": "any", "to": "Hurt", "conditions": [{"parameter": "H", "mode": "if"}]},
      {"from": "Wait", "to": "ViaB", "conditions": [{"parameter": "B", "mode": "if"}]},
      {"from": "Wait", "to": "ViaI", "conditions": [{"parameter": "I", "mode": "equals", "value": 3}]},
      {"from": "Wait", "to": "ViaF", "conditions": [{"parameter": "F", "mode": "greater", "value": 0.5}]},
      {"from": "Wait", "to": "ViaT", "conditions": [{"parameter": "T", "mode": "if"}]},
      {"from": "Wait", "to": "Late", "exitTime": 0.5, "conditions": [{"parameter": "I", "mode": "equals", "value": 7}]},
      {"from": "Wait", "to": "Late", "exitTime": 0.5, "conditions": [{"parameter": "U", "mode": "if"}]},
      {"from": "Hurt", "to": "Wait", "conditions": [{"parameter": "H", "mode": "ifNot"}]}]}]})"));
  using Act = std::function<void(Animator&)>;
  struct Step {
    // Runs once, before the step's frames, so the first of those frames is the one that has to
    // notice the change.
    Act act;
    int frames;  // of 0.05 s each, after the act
    const char* expect;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Act none = [](Animator&) {};
  // Shared by reference between the case that turns it on and the event callback below, so it must
  // outlive the case table.
  bool pokeSetsB = false;
  const Case cases[] = {
      {"bool set", {{none, 4, "Wait"}, {[](Animator& a) { a.SetBool("B", true); }, 1, "ViaB"}}},
      {"int set", {{none, 4, "Wait"}, {[](Animator& a) { a.SetInteger("I", 3); }, 1, "ViaI"}}},
      {"int set to a value no condition asks",
       {{none, 4, "Wait"}, {[](Animator& a) { a.SetInteger("I", 2); }, 1, "Wait"}}},
      {"float set past the threshold",
       {{none, 4, "Wait"}, {[](Animator& a) { a.SetFloat("F", 0.6f); }, 1, "ViaF"}}},
      {"float set to the threshold",
       {{none, 4, "Wait"}, {[](Animator& a) { a.SetFloat("F", 0.5f); }, 1, "Wait"}}},
      {"float set again above it",
       {{[](Animator& a) { a.SetFloat("F", 0.5f); }, 4, "Wait"},
        {[](Animator& a) { a.SetFloat("F", 0.75f); }, 1, "ViaF"}}},
      {"trigger set", {{none, 4, "Wait"}, {[](Animator& a) { a.SetTrigger("T"); }, 1, "ViaT"}}},
      {"trigger set and reset",
       {{none, 4, "Wait"},
        {[](Animator& a) {
           a.SetTrigger("T");
           a.ResetTrigger("T");
         },
         1, "Wait"}}},
      {"any-state bool set", {{none, 4, "Wait"}, {[](Animator& a) { a.SetBool("H", true); }, 1, "Hurt"}}},
      {"any-state target held, then released",
       {{[](Animator& a) { a.SetBool("H", true); }, 6, "Hurt"},
        {[](Animator& a) { a.SetBool("H", false); }, 1, "Wait"}}},
      {"set by an event receiver during the frame",
       {{[&](Animator&) { pokeSetsB = true; }, 10, "Wait"}, {none, 1, "ViaB"}}},
      {"exit point waited for", {{[](Animator& a) { a.SetInteger("I", 7); }, 8, "Wait"}, {none, 4, "Late"}}},
      {"exit point after the condition stopped holding",
       {{[](Animator& a) { a.SetInteger("I", 7); }, 6, "Wait"},
        {[](Animator& a) { a.SetInteger("I", 0); }, 8, "Wait"}}},
      {"condition starting to hold after the exit point",
       {{none, 12, "Wait"}, {[](Animator& a) { a.SetInteger("I", 7); }, 1, "Late"}}},
      {"trigger reset before its exit point",
       {{[](Animator& a) { a.SetTrigger("U"); }, 6, "Wait"},
        {[](Animator& a) { a.ResetTrigger("U"); }, 8, "Wait"}}},
      {"trigger kept until its exit point",
       {{[](Animator& a) { a.SetTrigger("U"); }, 6, "Wait"}, {none, 6, "Late"}}},
      {"rebound to the defaults before the exit point",
       {{[](Animator& a) { a.SetInteger("I", 7); }, 6, "Wait"},
        {[](Animator& a) { a.Rebind(); }, 14, "Wait"}}},
      {"played back into the state with the condition held",
       {{[](Animator& a) { a.SetInteger("I", 7); }, 6, "Wait"},
        {[](Animator& a) { a.Play("Wait"); }, 8, "Wait"},
        {none, 4, "Late"}}},
  };
  for (const Case& c : cases) {
    // The event case leaves this set; without the reset, later cases would get B from Poke as soon
    // as their clip passed 0.52.
    pokeSetsB = false;
    GameObject* rig = nullptr;
    Animator& a = Play("C", &rig);
    // Installed after Play, which sets up the rig and the log this case listens to. The callback
    // sets the bool on the animator that raised the event, in the middle of its frame.
    log->onEvent = [&](const AnimationEvent& e) {
      if (pokeSetsB && e.name == "Poke") e.animator->SetBool("B", true);
    };
    // Counts over all steps of the case, so a failure message gives the frame since the rig was
    // made.
    int frame = 0;
    for (const Step& s : c.steps) {
      s.act(a);
      for (int i = 0; i < s.frames; ++i) world.Frame(0.05f);
      frame += s.frames;
      EXPECT_TRUE(a.IsInState(s.expect)) << c.name << ": after frame " << frame << " want " << s.expect;
    }
    world.Destroy(*rig);
  }
}
