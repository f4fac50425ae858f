#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/Avatar.h"
#include "engine/animation/StateMachineBehaviour.h"

namespace engine {

// Authored clips, avatars and state machines, loaded from JSON files of the form
//   { "clips": [...], "avatars": [...], "controllers": [...] }   (each part optional)
// Controllers name clips loaded before them or in the same load. A load that fails adds nothing and
// reports the file and the field, e.g.
//   soldier.json: controllers["Soldier"].transitions[3].to: no state or machine "Atack"
class AnimationLibrary {
 public:
  struct Result {
    bool ok = true;
    std::string error;
    explicit operator bool() const { return ok; }
  };
  // Builds a sub-state machine behaviour from its authored object. On bad data, returns null and
  // sets `error` to "<field>: <what is wrong>".
  using BehaviourFactory = std::function<std::shared_ptr<const StateMachineBehaviour>(
      const nlohmann::json& def, const AnimatorController& controller, std::string& error)>;

  // Knows the "RandomInteger" behaviour ({"type": "RandomInteger", "parameter": p, "range": n}).
  AnimationLibrary();
  ~AnimationLibrary();
  AnimationLibrary(const AnimationLibrary&) = delete;
  AnimationLibrary& operator=(const AnimationLibrary&) = delete;

  void RegisterBehaviour(std::string type, BehaviourFactory factory);

  Result LoadFile(const std::string& path);
  // `source` names the text in errors.
  Result LoadText(std::string_view text, const std::string& source);
  // Every *.json file directly in `dir`, in name order, as one load (clips and avatars of all files
  // first, then controllers).
  Result LoadDirectory(const std::string& dir);

  std::shared_ptr<const AnimationClip> clip(std::string_view name) const;
  std::shared_ptr<const AnimatorController> controller(std::string_view name) const;
  std::shared_ptr<const Avatar> avatar(std::string_view name) const;
  size_t clipCount() const { return clips_.size(); }
  size_t controllerCount() const { return controllers_.size(); }

 private:
  struct Source {
    std::string name;
    std::string text;
  };
  Result Load(const std::vector<Source>& sources);

  std::map<std::string, BehaviourFactory, std::less<>> factories_;
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
  std::map<std::string, std::shared_ptr<const Avatar>, std::less<>> avatars_;
};

}  // namespace engine
