#pragma once

namespace engine {

// Something with an opacity a fade can drive (a UI group). Implemented by components, so a fade
// also knows when its target is gone.
class Fadable {
 public:
  virtual ~Fadable() = default;
  virtual float alpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

}  // namespace engine
