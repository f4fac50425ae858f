#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Shape.h"

namespace engine {
class GameObject;
}

namespace game {

// The drawn side of a troop. Kept apart from UnitBuilder because the physics and render layers each
// declare an engine::Bounds and cannot meet in one translation unit.
class UnitLooks {
 public:
  // A shape under `on` at `pos`, scaled to `size`.
  static void AddShape(engine::GameObject& on, const std::string& name, engine::Shape shape, engine::Vec3 pos,
                       engine::Vec3 size, engine::Vec3 rotation, const engine::Color& color);
  // The same shape drawn from `on` itself, placed as that child would be: for shapes nothing finds,
  // moves or hides apart from what they sit on, where an object each would only cost memory.
  static void PlaceShape(engine::GameObject& on, engine::Shape shape, engine::Vec3 pos, engine::Vec3 size,
                         engine::Vec3 rotation, const engine::Color& color);
};

}  // namespace game
