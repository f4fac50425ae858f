#pragma once
#include "engine/core/Math.h"

namespace engine {

// What the platform reports, delivered at the start of a frame.
struct PlatformEvent {
  enum class Kind {
    FocusLost,
    FocusGained,
    Quit,
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Scroll
  };
  Kind kind;
  int pointerId = 0;    // finger id; 0 for the mouse
  Vec2 position{0, 0};  // screen pixels, origin bottom-left
  int key = 0;          // a character for printable keys ('p', ' '), else one of the codes below
  int button = 0;       // pointer button: 0 left (or a finger), 1 right, 2 middle

  float wheel = 0;  // Scroll: notches, away from the player positive

  static constexpr int kKeyEscape = 27;
  static constexpr int kKeyLeft = 1001, kKeyRight = 1002, kKeyUp = 1003, kKeyDown = 1004;
};

}  // namespace engine
