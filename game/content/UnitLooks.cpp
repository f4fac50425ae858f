/*
 * Draws a troop's simple shapes in one of two ways, as a child object with its own transform or as
 * a renderer added straight to an existing object.
 */
#include "game/content/UnitLooks.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void UnitLooks::AddShape(engine::GameObject& on, const std::string& name, engine::Shape shape,
                         engine::Vec3 pos, engine::Vec3 size, engine::Vec3 rotation,
                         const engine::Color& color) {
  engine::GameObject& go = on.world().CreateObject(name, &on.transform());
  go.transform().SetLocalPosition(pos);
  go.transform().SetLocalEulerAngles(rotation);
  go.transform().SetLocalScale(size);
  go.AddComponent<engine::MeshRenderer>(shape, color);
}

void UnitLooks::PlaceShape(engine::GameObject& on, engine::Shape shape, engine::Vec3 pos, engine::Vec3 size,
                           engine::Vec3 rotation, const engine::Color& color) {
  // SetLocalPlacement takes rotation before size, the reverse of this function's own parameters,
  // so keep the order when editing.
  on.AddComponent<engine::MeshRenderer>(shape, color).SetLocalPlacement(pos, rotation, size);
}

}  // namespace game
