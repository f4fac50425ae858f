/*
 * Collects key and button presses into two lists that the queries search; EndOfFrame empties both,
 * so a press does not carry over.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace engine {

void Input::OnPlatformEvent(const PlatformEvent& e) {
  using K = PlatformEvent::Kind;
  if (e.kind == K::KeyDown) keysDown_.push_back(e.key);
  if (e.kind == K::PointerDown) buttonsDown_.push_back(e.button);
  // EndOfFrame keeps the position, so it holds through frames without pointer events.
  if (e.kind == K::PointerDown || e.kind == K::PointerMove || e.kind == K::PointerUp) pointer_ = e.position;
}

void Input::EndOfFrame() {
  keysDown_.clear();
  buttonsDown_.clear();
}

bool Input::GetKeyDown(int key) const {
  return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

bool Input::GetMouseButtonDown(int button) const {
  return std::find(buttonsDown_.begin(), buttonsDown_.end(), button) != buttonsDown_.end();
}

}  // namespace engine
