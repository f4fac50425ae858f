#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace game {

// Reads the fields of one JSON object and remembers the first problem with its full path
// ("roster.json: units[\"Knight\"].body.radius: expected a number"). Missing optional fields keep the
// value given; every read after the first problem is skipped.
class JsonFields {
 public:
  JsonFields(const nlohmann::json& object, std::string path, std::string* error);

  bool Has(const char* key) const { return obj_.is_object() && obj_.contains(key); }
  // A child object; a missing child reads as an empty one.
  JsonFields Child(const char* key) const;
  JsonFields Element(const nlohmann::json& e, const std::string& suffix) const;

  void Float(const char* key, float& out) const;
  void Int(const char* key, int& out) const;
  void Bool(const char* key, bool& out) const;
  void String(const char* key, std::string& out) const;
  void Vec3(const char* key, engine::Vec3& out) const;
  void Color(const char* key, engine::Color& out) const;
  // Fails when the field is missing.
  void Require(const char* key) const;
  // Reports a problem with a field of this object.
  void Fail(const char* key, const std::string& what) const;

  bool ok() const { return error_->empty(); }
  const std::string& path() const { return path_; }
  const nlohmann::json& json() const { return obj_; }
  std::string Field(const char* key) const {
    return !path_.empty() && path_.back() == ':' ? path_ + " " + key : path_ + "." + key;
  }

 private:
  const nlohmann::json& Get(const char* key) const;
  const nlohmann::json& obj_;
  std::string path_;
  std::string* error_;
};

}  // namespace game
