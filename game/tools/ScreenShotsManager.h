#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

enum class Resolutions : int32_t {
  Icon = 0,
  Icon512 = 1,
  Icon312x390 = 2,
  Feature = 3,
  Android = 4,
  iPhone = 5,
  iPad = 6
};
enum class Orientation : int32_t { Portrait = 0, Landscape = 1 };

struct AspectRatio {
  int width = 0;
  int height = 0;
  std::string name;
};

// A developer tool for store pictures: at a key press (space, middle mouse button) or every `time`
// seconds when `auto` is on, renders every camera into a picture of the store's size for the chosen
// target and writes it as a PNG file into that target's folder. "p" pauses and resumes the game.
class ScreenShotsManager : public engine::Component {
 public:
  void Awake() override;
  void Update() override;

  // The picture size and aspect record of a target.
  static AspectRatio AspectFor(Resolutions resolution, Orientation orientation);
  static const char* FolderFor(Resolutions resolution);
  // Renders every camera at the current target's size and writes the next numbered file. False (and
  // the number unchanged) when nothing could be drawn or written; `lastError` says why.
  bool TakeShot();

  // Scene values.
  Resolutions resolution = Resolutions::Icon;
  Orientation orienation = Orientation::Portrait;
  bool isTransparent = false;
  bool automatic = false;  // "auto" in the scene's values
  float time = 1;
  std::vector<engine::Ref<engine::GameObject>> ExtraGOs;
  // Where the target folders go: the user's desktop unless set (the BRANNOCH_SCREENSHOTS setting
  // overrides both).
  std::string rootFolder;

  int screenShotsNumber = 0;
  float tempTime = 0;
  std::array<std::string, 7> folders;  // one per Resolutions value
  std::string screenshot;              // the file of the current shot
  AspectRatio aspectGameview;
  std::string lastError;
};

}  // namespace game
