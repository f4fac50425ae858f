/*
 * Reads typed fields out of parsed JSON objects, checking each as it goes. A reader looks up its
 * key, checks the value and writes `out`; on a problem it goes through Fail, which records the
 * message and returns false, so calls can be chained with &&. An absent optional field succeeds
 * and leaves `out` alone, so callers set defaults beforehand. A recorded error stays for the life
 * of the reader.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// Field reading with the error naming the file and the field path; the first error wins.
class JsonReader {
 public:
  using json = nlohmann::json;

  explicit JsonReader(std::string file) : file_(std::move(file)) {}
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  void SetFile(std::string f) { file_ = std::move(f); }

  // "a.b" for a field b of a; just "b" at the top of a file.
  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

  bool Fail(const std::string& path, const std::string& what) {
    // The file name is taken at the moment of failure, so SetFile has to come before reading from
    // the next file.
    if (error_.empty()) error_ = file_ + ": " + path + ": " + what;
    return false;
  }

  bool Object(const json& j, const std::string& path) {
    return j.is_object() || Fail(path, "expected an object");
  }

  // Check with Object first: it.key() throws when the value is an array or a plain number.
  bool Keys(const json& obj, std::initializer_list<const char*> allowed, const std::string& path) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) return Fail(Join(path, it.key()), "unknown field");
    }
    return true;
  }

  // Null means absent, with no error, or of the wrong type, with one recorded. The pointer refers
  // into `obj`, so it must not outlive it.
  const json* Array(const json& obj, const char* key, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    if (!it->is_array()) {
      Fail(Join(path, key), "expected an array");
      return nullptr;
    }
    return &*it;
  }

  bool String(const json& obj, const char* key, const std::string& path, std::string& out, bool required,
              bool allowEmpty = false) {
    auto it = obj.find(key);
    if (it == obj.end()) return !required || Fail(Join(path, key), "missing");
    if (!it->is_string()) return Fail(Join(path, key), "expected a string");
    out = it->get<std::string>();
    // `out` has already been overwritten here, so this failure leaves it empty.
    if (out.empty() && !allowEmpty) return Fail(Join(path, key), "must not be empty");
    return true;
  }

  bool Number(const json& obj, const char* key, const std::string& path, float& out, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) return !required || Fail(Join(path, key), "missing");
    if (!it->is_number()) return Fail(Join(path, key), "expected a number");
    const double v = it->get<double>();
    // The limit is inclusive: 1e9 itself passes.
    if (!std::isfinite(v) || std::abs(v) > 1e9) return Fail(Join(path, key), "out of range");
    out = static_cast<float>(v);
    return true;
  }

  bool Integer(const json& obj, const char* key, const std::string& path, int& out, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) return !required || Fail(Join(path, key), "missing");
    // A value written as 3.0 parses as floating point and is refused.
    if (!it->is_number_integer()) return Fail(Join(path, key), "expected an integer");
    // Read wide first, so that 3000000000 is caught by the range check instead of being narrowed.
    const int64_t v = it->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return Fail(Join(path, key), "out of range");
    out = static_cast<int>(v);
    return true;
  }

  bool Bool(const json& obj, const char* key, const std::string& path, bool& out) {
    auto it = obj.find(key);
    // There is no `required` flag here: an absent field is fine and keeps the caller's value.
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return Fail(Join(path, key), "expected true or false");
    out = it->get<bool>();
    return true;
  }

  bool Vector(const json& obj, const char* key, const std::string& path, Vec3& out) {
    auto it = obj.find(key);
    // A vector, by contrast, has to be present.
    if (it == obj.end()) return Fail(Join(path, key), "missing");
    if (!it->is_array() || it->size() != 3) return Fail(Join(path, key), "expected [x, y, z]");
    for (int i = 0; i < 3; ++i) {
      const json& c = (*it)[i];
      if (!c.is_number() || !std::isfinite(c.get<double>()))
        return Fail(Join(path, key), "expected [x, y, z]");
      // Components are stored as they are checked, so a bad third one leaves x and y already
      // changed.
      out[i] = static_cast<float>(c.get<double>());
    }
    return true;
  }

 private:
  std::string file_;
  std::string error_;
};

}  // namespace engine
