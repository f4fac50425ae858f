#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() {
  // Routines must not outlive their owner; the world normally stops them first.
  if (!routines_.empty() && gameObject_) gameObject_->world().routines().StopAll(*this);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (gameObject_) world().RefreshComponent(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
  return StartRoutine({}, std::move(routine));
}

RoutineId Component::StartRoutine(std::string_view name, Routine routine) {
  if (!name.empty()) StopRoutine(name);
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) {
    if (gameObject_)
      world().log().Warning("Routine '" + std::string(name) + "' not started: object '" +
                            gameObject_->name() + "' is inactive");
    return 0;  // the routine is dropped
  }
  return world().routines().Start(*this, name, std::move(routine));
}

void Component::StopRoutine(std::string_view name) {
  if (!gameObject_) return;
  auto& s = world().routines();
  for (size_t i = routines_.size(); i-- > 0;)
    if (i < routines_.size() && routines_[i]->name == name) s.Stop(*routines_[i]);
}

void Component::StopRoutine(RoutineId id) {
  if (!gameObject_ || id == 0) return;
  for (RoutineEntry* e : routines_)
    if (e->id == id) {
      world().routines().Stop(*e);
      return;
    }
}

void Component::StopAllRoutines() {
  if (gameObject_) world().routines().StopAll(*this);
}

bool Component::IsRoutineRunning(std::string_view name) const {
  for (const RoutineEntry* e : routines_)
    if (e->name == name) return true;
  return false;
}

}  // namespace engine
