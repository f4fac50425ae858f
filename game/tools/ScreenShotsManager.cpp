/*
 * Saves numbered PNG pictures of what the cameras see, at the size of a chosen store or device
 * format. Awake works out the size and the folders, Update triggers shots by timer, middle mouse
 * button or space, and TakeShot renders and writes one. TakeShot relies on the folders Awake
 * filled in. Failures are logged and kept in lastError.
 */
#include "game/tools/ScreenShotsManager.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTarget.h"

namespace game {

namespace {

constexpr int kMiddleButton = 2;

// An unset or empty HOME falls back to a Desktop folder under the current directory.
std::string DesktopFolder() {
  if (const char* home = std::getenv("HOME"); home && *home)
    return (std::filesystem::path(home) / "Desktop").string();
  return (std::filesystem::current_path() / "Desktop").string();
}

}  // namespace

// Orientation matters just for Android, iPhone and iPad; the other formats have one fixed shape. A
// value outside the enumeration gives a default AspectRatio.
AspectRatio ScreenShotsManager::AspectFor(Resolutions resolution, Orientation orientation) {
  const bool portrait = orientation == Orientation::Portrait;
  switch (resolution) {
    case Resolutions::Icon:
      return {1024, 1024, "Icon"};
    case Resolutions::Icon512:
      return {512, 512, "Icon512"};
    case Resolutions::Icon312x390:
      return {312, 390, "Icon312x390"};
    case Resolutions::Feature:
      return {1024, 500, "Feature"};
    case Resolutions::Android:
      return portrait ? AspectRatio{1600, 2560, "Android Portrait"}
                      : AspectRatio{2560, 1600, "Android Landscape"};
    case Resolutions::iPhone:
      return portrait ? AspectRatio{1242, 2208, "iPhone Portrait"}
                      : AspectRatio{2208, 1242, "iPhone Landscape"};
    case Resolutions::iPad:
      return portrait ? AspectRatio{2048, 2732, "iPad Portrait"}
                      : AspectRatio{2732, 2048, "iPad Pro Landscape"};
  }
  return {};
}

const char* ScreenShotsManager::FolderFor(Resolutions resolution) {
  // Indexed by the enumerator's value, so the names must stay in the order of Resolutions, and the
  // 7 here and in Awake must grow with the list.
  static const char* kFolders[] = {"Icon",    "Icon512",  "Icon312x390", "Feature",
                                   "Android", "5.5 Inch", "iPad Pro"};
  const int i = static_cast<int>(resolution);
  return i >= 0 && i < 7 ? kFolders[i] : "Other";
}

void ScreenShotsManager::Awake() {
  world().GetSystem<engine::Input>();  // so this frame's keys are seen
  aspectGameview = AspectFor(resolution, orienation);
  std::string root = rootFolder.empty() ? DesktopFolder() : rootFolder;
  // A non-empty environment variable wins over rootFolder, which in turn wins over the desktop.
  if (const char* setting = std::getenv("BRANNOCH_SCREENSHOTS"); setting && *setting) root = setting;
  for (int i = 0; i < 7; ++i)
    folders[i] = (std::filesystem::path(root) / FolderFor(static_cast<Resolutions>(i))).string();
  for (auto& go : ExtraGOs)
    if (engine::GameObject* g = go.get()) g->SetActive(true);
}

void ScreenShotsManager::Update() {
  engine::World& w = world();
  if (automatic) {
    tempTime += w.time().deltaTime();
    if (tempTime >= time) {
      // Reset to zero instead of reduced by the interval, so the overshoot is dropped: with an
      // interval of 1 s and frames of 0.3 s, shots come every 1.2 s.
      tempTime = 0;
      TakeShot();
    }
  }
  const engine::Input& input = w.GetSystem<engine::Input>();
  if (input.GetMouseButtonDown(kMiddleButton) || input.GetKeyDown(' ')) TakeShot();
  if (input.GetKeyDown('p')) {
    // Toggles just between exactly 1 and 0; at another time scale, such as slow motion, the key
    // does nothing.
    if (w.time().timeScale() == 1.0f)
      w.time().SetTimeScale(0.0f);
    else if (w.time().timeScale() == 0.0f)
      w.time().SetTimeScale(1.0f);
  }
}

// Points each camera at one off-screen target, renders, reads the pixels back and writes them. The
// picture's size therefore comes from the target, not from the window.
bool ScreenShotsManager::TakeShot() {
  engine::World& w = world();
  const std::filesystem::path folder = folders[static_cast<size_t>(resolution)];
  // A real path join: the file goes inside the target's folder on every platform.
  screenshot = (folder / ("Screenshot_" + std::to_string(screenShotsNumber) + ".png")).string();
  // With the error code the call reports failure instead of throwing, and a folder that already
  // exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    lastError = folder.string() + ": cannot create the folder (" + ec.message() + ")";
    w.log().Error(lastError);
    return false;
  }

  auto& rs = w.GetSystem<engine::RenderSystem>();
  auto target = std::make_shared<engine::RenderTarget>(aspectGameview.width, aspectGameview.height);
  // Each camera gets its own target back afterwards (one that drew to the screen goes back to it).
  std::vector<std::pair<engine::Camera*, std::shared_ptr<engine::RenderTarget>>> saved;
  for (engine::Camera* c : rs.cameras()) {
    saved.emplace_back(c, c->targetTexture);
    c->targetTexture = target;
  }
  rs.Render();
  engine::Image picture;
  const bool drawn = !saved.empty() && rs.ReadPixels(picture, target.get());
  // Put back before the result is checked, so that a failed shot does not leave the cameras
  // drawing off screen.
  for (auto& [c, t] : saved) c->targetTexture = t;
  if (!drawn) {
    lastError = screenshot + ": nothing was drawn (no camera or no renderer)";
    w.log().Error(lastError);
    return false;
  }
  if (!picture.WritePng(screenshot, &lastError, isTransparent)) {
    w.log().Error(lastError);
    return false;
  }
  w.log().Info("Screenshot_" + std::to_string(screenShotsNumber) + "  was taken");
  // Moves on just after a successful write, so a failed shot's number is used again by the next
  // one.
  ++screenShotsNumber;
  return true;
}

}  // namespace game
