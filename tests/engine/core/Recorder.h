#pragma once
// A component that writes every notice it hears into a shared journal.
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace testing_support {

using Journal = std::vector<std::string>;

class Recorder : public engine::Component {
 public:
  Recorder(Journal* j, std::string id) : journal(j), id(std::move(id)) {}
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void FixedUpdate() override { Note("fixed"); }
  void Update() override { Note("update"); }
  void LateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "pause" : "resume"); }
  void OnApplicationQuit() override { Note("quit"); }

  void Note(const std::string& what) {
    if (journal) journal->push_back(id + ":" + what);
  }
  Journal* journal;
  std::string id;
};

// Journal entries of one id, without the id prefix.
inline std::vector<std::string> Of(const Journal& j, const std::string& id) {
  std::vector<std::string> out;
  for (const auto& e : j)
    if (e.rfind(id + ":", 0) == 0) out.push_back(e.substr(id.size() + 1));
  return out;
}

}  // namespace testing_support
