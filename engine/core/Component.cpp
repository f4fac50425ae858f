/*
 * Passes enable changes and routine calls from a component on to its world. The component holds
 * only the head of a linked list of its running routines: lookups by name or id walk that list,
 * while starting and stopping go through the scheduler. Without an owner there is no world to
 * reach, so routine calls do nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() {
  // Routines must not outlive their owner; the world normally stops them first.
  if (routines_ && gameObject_) gameObject_->world().routines().StopAll(*this);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an owner only the flag is stored.
  if (gameObject_) world().RefreshComponent(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
  return StartRoutine({}, std::move(routine));
}

RoutineId Component::StartRoutine(std::string_view name, Routine routine) {
  // This comes before the activity check, so a named start on an inactive object still ends the
  // old routine.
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
  for (RoutineEntry* e = routines_; e;) {
    RoutineEntry* next = e->nextOfOwner;  // Stop() unlinks e
    if (e->name == name) s.Stop(*e);
    e = next;
  }
}

void Component::StopRoutine(RoutineId id) {
  // A start that was refused returns 0, so that id can be passed here without effect.
  if (!gameObject_ || id == 0) return;
  for (RoutineEntry* e = routines_; e; e = e->nextOfOwner)
    if (e->id == id) {
      world().routines().Stop(*e);
      return;
    }
}

void Component::StopAllRoutines() {
  if (gameObject_) world().routines().StopAll(*this);
}

bool Component::IsRoutineRunning(std::string_view name) const {
  for (const RoutineEntry* e = routines_; e; e = e->nextOfOwner)
    if (e->name == name) return true;
  return false;
}

size_t Component::runningRoutines() const {
  size_t n = 0;
  for (const RoutineEntry* e = routines_; e; e = e->nextOfOwner) ++n;
  return n;
}

}  // namespace engine
