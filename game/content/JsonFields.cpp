/*
 * Reads typed fields from a JSON object and records failures in one error string shared by parent,
 * child and element readers. The first failure is kept, and from then on Get yields null, so later
 * reads leave their outputs untouched. Callers can therefore read many fields in a row and test
 * the error once at the end. A missing or null field keeps the caller's default; Require is the
 * call that makes it an error.
 */
#include "game/content/JsonFields.h"

namespace game {

namespace {
const nlohmann::json kEmpty = nlohmann::json::object();
// Get returns this by reference, so it has to outlive the call.
const nlohmann::json kNull;
}  // namespace

JsonFields::JsonFields(const nlohmann::json& object, std::string path, std::string* error)
    : obj_(object), path_(std::move(path)), error_(error) {
  if (ok() && !obj_.is_object()) *error_ = path_ + ": expected an object";
}

const nlohmann::json& JsonFields::Get(const char* key) const {
  if (!ok() || !obj_.is_object()) return kNull;
  auto it = obj_.find(key);
  return it == obj_.end() ? kNull : *it;
}

JsonFields JsonFields::Child(const char* key) const {
  const nlohmann::json& j = Get(key);
  // An absent child reads as an empty object, so its fields keep their defaults; a child of
  // another type still fails in the constructor.
  return JsonFields(j.is_null() ? kEmpty : j, Field(key), error_);
}

JsonFields JsonFields::Element(const nlohmann::json& e, const std::string& suffix) const {
  return JsonFields(e, path_ + suffix, error_);
}

void JsonFields::Fail(const char* key, const std::string& what) const {
  // Later messages are dropped, as they may only follow from the first. A null key blames the
  // object itself.
  if (ok()) *error_ = (key ? Field(key) : path_) + ": " + what;
}

void JsonFields::Require(const char* key) const {
  if (ok() && Get(key).is_null()) Fail(key, "missing");
}

void JsonFields::Float(const char* key, float& out) const {
  const nlohmann::json& j = Get(key);
  if (j.is_null()) return;
  if (!j.is_number()) return Fail(key, "expected a number");
  out = j.get<float>();
}

void JsonFields::Int(const char* key, int& out) const {
  const nlohmann::json& j = Get(key);
  if (j.is_null()) return;
  // Stricter than Float: 2.0 is stored as a floating-point value and refused, though 2 is
  // accepted.
  if (!j.is_number_integer()) return Fail(key, "expected an integer");
  out = j.get<int>();
}

void JsonFields::Bool(const char* key, bool& out) const {
  const nlohmann::json& j = Get(key);
  if (j.is_null()) return;
  if (!j.is_boolean()) return Fail(key, "expected true or false");
  out = j.get<bool>();
}

void JsonFields::String(const char* key, std::string& out) const {
  const nlohmann::json& j = Get(key);
  if (j.is_null()) return;
  if (!j.is_string()) return Fail(key, "expected a string");
  out = j.get<std::string>();
}

void JsonFields::Vec3(const char* key, engine::Vec3& out) const {
  const nlohmann::json& j = Get(key);
  if (j.is_null()) return;
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    return Fail(key, "expected an array of 3 numbers");
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

void JsonFields::Color(const char* key, engine::Color& out) const {
  const nlohmann::json& j = Get(key);
  if (j.is_null()) return;
  const bool ok3 = j.is_array() && (j.size() == 3 || j.size() == 4);
  bool numbers = ok3;
  // Runs only for an array of the right length, and one non-numeric entry is enough to refuse the
  // whole color.
  if (ok3)
    for (const auto& v : j) numbers = numbers && v.is_number();
  if (!numbers) return Fail(key, "expected an array of 3 or 4 numbers (0..1)");
  // Three numbers mean opaque: [1, 0.5, 0] gets alpha 1.
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
}

}  // namespace game
