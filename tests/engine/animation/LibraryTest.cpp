/*
 * Feeds JSON to the animation library and checks what it accepts, what it refuses and what it
 * holds afterwards. A table pairs faulty inputs with a piece of the error expected for them, and
 * one parameterised test runs every row against a fresh library. Separate tests then cover loads
 * that follow one another on the same library, a temporary folder whose files depend on each
 * other, and the real data folder. The table is built from strings set up at program start, so the
 * order of the constants matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/Animator.h"

using namespace engine;

namespace {

// Holds bare pointers and owns nothing, so the text behind them must live until the last test has
// run. The arrays below have static lifetime for that reason.
struct BadCase {
  const char* what;
  const char* json;
  const char* message;  // expected in the error
};

// A valid clip one second long, so that a controller case fails on its controller and not on its
// clip.
const char* kClip = R"({"name": "K", "length": 1})";

// The body goes in right after the controller's name and a comma, so it must be a list of fields
// without a comma at either end.
std::string WithController(const std::string& body) {
  return std::string(R"({"clips": [)") + kClip + R"(], "controllers": [{"name": "C", )" + body + "}]}";
}

class LoaderErrors : public ::testing::TestWithParam<BadCase> {};

// The name passed to LoadText is only a label here, since the text is given directly. It has to
// come back in the error.
TEST_P(LoaderErrors, NameTheFileAndTheField) {
  AnimationLibrary lib;
  auto r = lib.LoadText(GetParam().json, "units.json");
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.find("units.json: "), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << r.error;
  // Cases made by WithController contain the good clip K, so zero here shows that valid items are
  // dropped along with the faulty one.
  EXPECT_EQ(lib.clipCount(), 0u);  // nothing of a failed load is kept
  EXPECT_EQ(lib.controllerCount(), 0u);
}

// State B has no clip, and no case below counts that as its fault. Callers add their own commas
// when they put fields before or after this text.
const std::string kStates = R"("default": "A", "states": [{"name": "A", "clip": "K"}, {"name": "B"}])";

// Must stay below kStates and above kBad, because constants in one source file are initialised
// from top to bottom. Misspellings such as "lenght" and "Atack" are the faults being tested, so
// leave them in.
const std::string kCases[] = {
    R"({"clips": [{"name": "K"}]})",
    R"({"clips": [{"name": "K", "length": 0}]})",
    R"({"clips": [{"name": "K", "length": 1, "lenght": 2}]})",
    R"({"clips": [{"name": "K", "length": 1, "curves": [{"bone": "A", "property": "rotation", "keys": [{"time": 0.5, "value": [0, 0, 0]}, {"time": 0.2, "value": [0, 0, 0]}]}]}]})",
    R"({"clips": [{"name": "K", "length": 1, "curves": [{"bone": "A", "property": "rotation", "keys": [{"time": 0, "value": [0, 0]}]}]}]})",
    R"({"clips": [{"name": "K", "length": 1, "curves": [{"bone": "A", "property": "colour", "keys": [{"time": 0, "value": [0, 0, 0]}]}]}]})",
    R"({"clips": [{"name": "K", "length": 1, "events": [{"time": 1.5, "name": "late"}]}]})",
    R"({"clips": [{"name": "K", "length": 1}, {"name": "K", "length": 2}]})",
    WithController(R"("default": "A", "states": [{"name": "A", "clip": "Missing"}])"),
    WithController(R"("default": "Z", "states": [{"name": "A"}])"),
    WithController(R"("default": "A", "states": [{"name": "A"}, {"name": "A"}])"),
    WithController(kStates + R"(, "transitions": [{"from": "A", "to": "Atack"}])"),
    WithController(kStates + R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "mode": "if"}]}])"),
    WithController(R"("parameters": [{"name": "Go", "type": "trigger"}], )" + kStates +
                   R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "mode": "greater", "value": 1}]}])"),
    WithController(R"("parameters": [{"name": "N", "type": "int"}], )" + kStates +
                   R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "N", "mode": "equals", "value": 1.5}]}])"),
    WithController(R"("parameters": [{"name": "N", "type": "integer"}], )" + kStates),
    WithController(R"("default": "A", "states": [{"name": "A"}, {"name": "Out"}],
      "machines": [{"name": "M", "default": "Out", "states": [{"name": "In"}]}])"),
    WithController(R"("parameters": [{"name": "N", "type": "int"}], "default": "A", "states": [{"name": "A"}],
      "machines": [{"name": "M", "default": "In", "states": [{"name": "In"}],
        "behaviours": [{"type": "RandomInteger", "parameter": "N", "range": 0}]}])"),
    WithController(R"("default": "A", "states": [{"name": "A"}],
      "machines": [{"name": "M", "default": "In", "states": [{"name": "In"}], "behaviours": [{"type": "Dance"}]}])"),
    WithController(R"("default": "A", "states": [{"name": "A", "speed": -1}])"),
    R"({"clips": [ {"name": "K", "length": 1} )",
};

// Rows refer to kCases by index, so a case inserted in the middle shifts all later ones; append
// instead. The message is matched as a substring and may start partway along the path. In row 3
// the key times are 0.5 then 0.2, so the error names the second key, keys[1].
const BadCase kBad[] = {
    {"missing length", kCases[0].c_str(), "clips[\"K\"].length: missing"},
    {"zero length", kCases[1].c_str(), "clips[\"K\"].length: must be above 0"},
    {"misspelt field", kCases[2].c_str(), "clips[\"K\"].lenght: unknown field"},
    {"keys out of order", kCases[3].c_str(), "curves[0].keys[1].time: keys must be in ascending time"},
    {"short vector", kCases[4].c_str(), "keys[0].value: expected [x, y, z]"},
    {"unknown property", kCases[5].c_str(), "curves[0].property: expected rotation, position or scale"},
    {"event past the end", kCases[6].c_str(), "events[0].time: outside the clip"},
    {"clip twice", kCases[7].c_str(), "clips[\"K\"]: defined twice"},
    {"missing clip", kCases[8].c_str(), "states[\"A\"].clip: no clip \"Missing\""},
    {"missing default", kCases[9].c_str(), "controllers[\"C\"].default: no state or machine \"Z\""},
    {"state twice", kCases[10].c_str(), "a state named \"A\" exists already"},
    {"transition to a typo", kCases[11].c_str(), "transitions[0].to: no state or machine \"Atack\""},
    {"unknown parameter", kCases[12].c_str(), "conditions[0].parameter: no parameter \"Go\""},
    {"mode for another type", kCases[13].c_str(), "\"greater\" does not apply to parameter \"Go\""},
    {"fractional int threshold", kCases[14].c_str(), "conditions[0].value: expected an integer"},
    {"unknown type", kCases[15].c_str(), "parameters[\"N\"].type: expected bool, int, float or trigger"},
    {"default outside the machine", kCases[16].c_str(), "machines[\"M\"].default: \"Out\" is not inside machine"},
    {"random range 0", kCases[17].c_str(), "behaviours[0]: range: expected a whole number of at least 1"},
    {"unknown behaviour", kCases[18].c_str(), "behaviours[0].type: no behaviour \"Dance\""},
    {"negative speed", kCases[19].c_str(), "states[\"A\"].speed: must not be negative"},
    {"broken JSON", kCases[20].c_str(), "not valid JSON"},
};

INSTANTIATE_TEST_SUITE_P(Content, LoaderErrors, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& i) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique: "random range 0" becomes
                           // "random_range_0". Two descriptions differing only in punctuation
                           // would clash.
                           std::string n = i.param.what;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace

TEST(AnimationLibrary, AFailedLoadKeepsWhatWasLoadedBefore) {
  AnimationLibrary lib;
  ASSERT_TRUE(lib.LoadText(R"({"clips": [{"name": "K", "length": 1}]})", "a.json").ok);
  // Clip L is valid by itself; the controller's unknown clip "Nope" is what makes the whole text
  // fail, so L must not appear afterwards.
  auto r = lib.LoadText(R"({"clips": [{"name": "L", "length": 1}],
      "controllers": [{"name": "C", "default": "A", "states": [{"name": "A", "clip": "Nope"}]}]})",
                        "b.json");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(lib.clip("K"), nullptr);
  EXPECT_EQ(lib.clip("L"), nullptr);
  // A later file may use clips of an earlier one.
  EXPECT_TRUE(lib.LoadText(R"({"controllers": [{"name": "C", "default": "A", "states": [{"name": "A", "clip": "K"}]}]})",
                           "c.json")
                  .ok);
  EXPECT_NE(lib.controller("C"), nullptr);
}

TEST(AnimationLibrary, AFolderLoadsClipsOfEveryFileBeforeControllers) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("brannoch-anim-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // "a" names a clip that only "b" defines.
  std::ofstream(dir / "a.json") << R"({"controllers": [{"name": "C", "default": "A", "states": [{"name": "A", "clip": "K"}]}]})";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the folder is read.
  std::ofstream(dir / "b.json") << R"({"clips": [{"name": "K", "length": 1}]})";
  // Not JSON, so the load below can succeed only if this file is passed over.
  std::ofstream(dir / "notes.txt") << "not content";
  AnimationLibrary lib;
  auto r = lib.LoadDirectory(dir.string());
  // EXPECT rather than ASSERT, so a failure still reaches the removal of the folder.
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_NE(lib.controller("C"), nullptr);
  std::filesystem::remove_all(dir);
  // The folder is gone by now, and that must count as a failure, not as an empty success.
  EXPECT_FALSE(lib.LoadDirectory(dir.string()).ok);
  EXPECT_NE(lib.LoadFile((dir / "gone.json").string()).error.find("gone.json: cannot open"), std::string::npos);
}

TEST(AnimationLibrary, TheShippedContentLoads) {
  AnimationLibrary lib;
  // The macro must expand to a string literal, as it is joined to the next one at compile time.
  auto r = lib.LoadDirectory(BRANNOCH_DATA_DIR "/animation");
  ASSERT_TRUE(r.ok) << r.error;
  auto c = lib.controller("Soldier");
  ASSERT_NE(c, nullptr);
  // Tied to the shipped data: changing the number of bones the Soldier controller uses means
  // changing this number.
  EXPECT_EQ(c->bones.size(), 12u);
  // Parameters are looked up by the hash of their name, and an index of 0 or more means found.
  for (const char* p : {"Move", "Attack", "GetHit", "Die", "Speed", "RandomAttackID"})
    EXPECT_GE(c->ParameterIndex(Animator::StringToHash(p)), 0) << p;
}
