#pragma once
#include <memory>
#include <string>

namespace engine {

// An immutable sound asset; shared by every source that plays it.
struct AudioClip {
  std::string name;
  float length = 0.0f;  // seconds
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
