#pragma once
#include <map>
#include <string>

namespace engine {

// Where a rig's bone names sit in a model's hierarchy. A clip names bones; the avatar says which
// transform (a '/' path below the animator's object) each name means on this model. Names it does
// not list are searched for by name.
class Avatar {
 public:
  std::string name;
  std::map<std::string, std::string> bones;  // bone name -> path

  const std::string* PathOf(const std::string& bone) const {
    auto it = bones.find(bone);
    return it == bones.end() ? nullptr : &it->second;
  }
};

}  // namespace engine
