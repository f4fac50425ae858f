/*
 * Reads environment designs from JSON, keeps them in memory and turns them into scene objects on
 * request. Text passes through the Read functions, which check keys and values, fill a definition
 * and report errors through a shared JsonReader under the path of the field. Definitions are
 * stored under distinct scene names. RegisterScenes hands copies to the scene manager, whose
 * callbacks call Build later, so loading has to come first. Lighting is not part of Build and is
 * applied separately.
 */
#include "game/scenery/EnvironmentLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {

using engine::JsonReader;
using json = nlohmann::json;

// Limits how many pieces one entry can expand to. The error text in ReadPieces spells the number
// out, so change both together.
constexpr int kMaxRepeat = 10000;

// Names match exactly, including case, and `out` is written only on a match. A new shape needs a
// row in the table and a word in the error text.
bool ReadShape(const json& obj, const std::string& path, JsonReader& r, engine::Shape& out) {
  std::string name;
  if (!r.String(obj, "shape", path, name, true)) return false;
  static const std::pair<const char*, engine::Shape> kShapes[] = {
      {"box", engine::Shape::Box},           {"sphere", engine::Shape::Sphere},
      {"cylinder", engine::Shape::Cylinder}, {"capsule", engine::Shape::Capsule},
      {"cone", engine::Shape::Cone},         {"plane", engine::Shape::Plane}};
  for (const auto& [n, s] : kShapes)
    if (name == n) {
      out = s;
      return true;
    }
  return r.Fail(path + ".shape", "expected box, sphere, cylinder, capsule, cone or plane");
}

// A colour as 8-bit [r, g, b] or [r, g, b, a].
bool ReadColor(const json& obj, const char* key, const std::string& path, JsonReader& r, engine::Color& out,
               bool required) {
  auto it = obj.find(key);
  // An optional colour that is absent counts as success and leaves `out` at the value it had.
  if (it == obj.end()) return !required || r.Fail(JsonReader::Join(path, key), "missing");
  const std::string at = JsonReader::Join(path, key);
  if (!it->is_array() || (it->size() != 3 && it->size() != 4))
    return r.Fail(at, "expected [r, g, b] or [r, g, b, a]");
  // Alpha starts at 255, so a three-number colour is opaque: [255, 128, 0] is read as 255, 128, 0,
  // 255.
  uint8_t c[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < it->size(); ++i) {
    const json& v = (*it)[i];
    // The range is checked at full width before the narrowing cast, which would otherwise turn 256
    // into 0. A number written with a fraction, such as 128.0, is refused too.
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
      return r.Fail(at, "expected whole numbers from 0 to 255");
    c[i] = static_cast<uint8_t>(v.get<int64_t>());
  }
  out = engine::ColorFromBytes(c[0], c[1], c[2], c[3]);
  return true;
}

bool ReadLighting(const json& j, const std::string& path, JsonReader& r, EnvironmentLighting& out) {
  if (!r.Object(j, path) || !r.Keys(j, {"ambient", "fogColor", "fogDensity", "sky"}, path)) return false;
  if (!ReadColor(j, "ambient", path, r, out.ambient, true) ||
      !ReadColor(j, "fogColor", path, r, out.fogColor, true) ||
      !r.Number(j, "fogDensity", path, out.fogDensity, true))
    return false;
  if (out.fogDensity < 0) return r.Fail(path + ".fogDensity", "must not be negative");
  auto sky = j.find("sky");
  // The sky is optional, but once present it needs all three colours.
  if (sky == j.end()) return true;
  const std::string sp = path + ".sky";
  // Read into a local first, so `out.sky` is set only after every colour has been accepted.
  engine::Sky s;
  if (!r.Object(*sky, sp) || !r.Keys(*sky, {"top", "horizon", "bottom"}, sp) ||
      !ReadColor(*sky, "top", sp, r, s.top, true) || !ReadColor(*sky, "horizon", sp, r, s.horizon, true) ||
      !ReadColor(*sky, "bottom", sp, r, s.bottom, true))
    return false;
  out.sky = s;
  return true;
}

// Expands one JSON entry into one or more pieces appended to `out`; nothing is appended unless the
// whole entry is valid.
bool ReadPieces(const json& j, const std::string& path, JsonReader& r, std::vector<EnvironmentPiece>& out) {
  if (!r.Object(j, path) ||
      !r.Keys(j, {"name", "shape", "position", "rotation", "scale", "color", "repeat"}, path))
    return false;
  EnvironmentPiece p;
  if (!r.String(j, "name", path, p.name, true) || !ReadShape(j, path, r, p.shape) ||
      !r.Vector(j, "position", path, p.position) || !ReadColor(j, "color", path, r, p.color, true))
    return false;
  // When left out, rotation and scale keep the defaults of EnvironmentPiece: no turn and a scale
  // of 1.
  if (j.contains("rotation") && !r.Vector(j, "rotation", path, p.rotation)) return false;
  if (j.contains("scale") && !r.Vector(j, "scale", path, p.scale)) return false;
  int count = 1;
  engine::Vec3 step{0, 0, 0};
  if (auto rep = j.find("repeat"); rep != j.end()) {
    const std::string rp = path + ".repeat";
    if (!r.Object(*rep, rp) || !r.Keys(*rep, {"count", "step"}, rp) ||
        !r.Integer(*rep, "count", rp, count, true) || !r.Vector(*rep, "step", rp, step))
      return false;
    if (count < 1 || count > kMaxRepeat) return r.Fail(rp + ".count", "expected 1 to 10000");
  }
  for (int i = 0; i < count; ++i) {
    EnvironmentPiece copy = p;
    // Each copy is offset from the original position, not from the copy before. With x = 2, a step
    // of 3 and a count of 3, the copies stand at x = 2, 5 and 8.
    copy.position += step * static_cast<float>(i);
    // Numbered from 0, so "Post" repeated three times gives "Post 0", "Post 1" and "Post 2"; a
    // single piece keeps its plain name.
    if (count > 1) copy.name.append(" ").append(std::to_string(i));
    out.push_back(std::move(copy));
  }
  return true;
}

bool ReadEnvironment(const json& j, JsonReader& r, EnvironmentDef& out) {
  if (!r.Object(j, "") || !r.Keys(j, {"scene", "root", "lighting", "pieces"}, "")) return false;
  if (!r.String(j, "scene", "", out.scene, true) || !r.String(j, "root", "", out.root, true)) return false;
  auto light = j.find("lighting");
  if (light == j.end()) return r.Fail("lighting", "missing");
  if (!ReadLighting(*light, "lighting", r, out.lighting)) return false;
  const json* pieces = r.Array(j, "pieces", "");
  if (!pieces) return r.failed() || r.Fail("pieces", "missing");
  // The index goes into the path so that an error can point at the entry, as in pieces[3].shape.
  for (size_t i = 0; i < pieces->size(); ++i)
    if (!ReadPieces((*pieces)[i], "pieces[" + std::to_string(i) + "]", r, out.pieces)) return false;
  return true;
}

}  // namespace

EnvironmentLibrary::Result EnvironmentLibrary::LoadText(std::string_view text, const std::string& source) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return {false, source + ": not valid JSON"};
  JsonReader r(source);
  EnvironmentDef def;
  if (!ReadEnvironment(j, r, def)) return {false, r.error()};
  // Scene names must be distinct because Find returns the first match and RegisterScenes registers
  // under the same name.
  if (Find(def.scene)) return {false, source + ": scene: \"" + def.scene + "\" is already loaded"};
  defs_.push_back(std::move(def));
  return {};
}

EnvironmentLibrary::Result EnvironmentLibrary::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, path + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  // Only the file name is passed on as the source, so errors from the content leave out the
  // directory.
  return LoadText(text.str(), std::filesystem::path(path).filename().string());
}

EnvironmentLibrary::Result EnvironmentLibrary::LoadDirectory(const std::string& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // If the directory cannot be opened, the iterator starts at its end and `ec` is set, so the loop
  // does nothing and the failure is reported here.
  if (ec) return {false, dir + ": cannot be listed"};
  // Directory iteration has no guaranteed order; sorting fixes the order of `defs_` and decides
  // which of two files with the same scene is reported as the duplicate.
  std::sort(files.begin(), files.end());
  const size_t before = defs_.size();
  for (const auto& f : files)
    if (Result r = LoadFile(f.string()); !r) {
      // Drops only what this call added. With two designs loaded earlier and two more read before
      // the failure, the list shrinks from four back to two.
      defs_.resize(before);
      return r;
    }
  return {};
}

// The pointer refers into `defs_`, so a later load may invalidate it. Returns null for an unknown
// scene.
const EnvironmentDef* EnvironmentLibrary::Find(std::string_view scene) const {
  for (const EnvironmentDef& d : defs_)
    if (d.scene == scene) return &d;
  return nullptr;
}

// Every piece is a direct child of the root, so its position, rotation and scale are relative to
// the root alone.
engine::GameObject& EnvironmentLibrary::Build(engine::World& world, const EnvironmentDef& def) {
  engine::GameObject& root = world.CreateObject(def.root);
  for (const EnvironmentPiece& p : def.pieces) {
    engine::GameObject& go = world.CreateObject(p.name, &root.transform());
    go.transform().SetLocalPositionAndRotation(p.position, engine::EulerToQuat(p.rotation));
    go.transform().SetLocalScale(p.scale);
    go.AddComponent<engine::MeshRenderer>(p.shape, p.color);
  }
  return root;
}

void EnvironmentLibrary::RegisterScenes(engine::SceneManager& scenes) const {
  // The callback holds its own copy of the definition, so it does not depend on this library
  // staying alive or unchanged. Designs loaded after this call are not registered.
  for (const EnvironmentDef& d : defs_)
    scenes.Register(d.scene, [def = d](engine::World& w, engine::Scene&) { Build(w, def); });
}

// Every field is assigned, so a design without a sky also clears the one set by the design before
// it.
void EnvironmentLibrary::ApplyLighting(const EnvironmentLighting& lighting,
                                       engine::RenderSettings& settings) {
  settings.ambientLight = lighting.ambient;
  settings.fogColor = lighting.fogColor;
  settings.fogDensity = lighting.fogDensity;
  settings.sky = lighting.sky;  // whether fog is on is left as it is
}

}  // namespace game
