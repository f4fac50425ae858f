#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Shape.h"

namespace engine {

enum class CameraClear : uint8_t { Sky, SolidColor, DepthOnly, Nothing };
enum class BlendMode : uint8_t { Alpha, Additive };

// One shape to draw: tightly packed, uploaded as is for instanced drawing.
struct MeshInstance {
  Vec3 position;
  Vec3 scale;
  Vec4 rotation;  // quaternion x, y, z, w
  Color color;
};
static_assert(sizeof(MeshInstance) == 14 * sizeof(float));

// One textured quad (sprite or particle): the corners are center +/- axisX/2 +/- axisY/2.
struct QuadInstance {
  Vec3 center;
  Vec3 axisX;
  Vec3 axisY;
  Color color;
};
static_assert(sizeof(QuadInstance) == 13 * sizeof(float));

struct MeshBatch {
  std::vector<MeshInstance> instances;
};

struct QuadBatch {
  std::shared_ptr<const Image> texture;  // none: white for sprites, a soft disc for particles
  bool particles = false;
  BlendMode blend = BlendMode::Alpha;
  std::vector<QuadInstance> quads;
};

struct DirectionalLightData {
  bool enabled = false;
  Vec3 direction{0, -1, 0};  // the way the light travels
  Color color = kWhite;
  float intensity = 1;
};

// Everything one camera draws in one frame, handed to the back end.
struct DrawList {
  glm::mat4 view{1};
  glm::mat4 projection{1};
  Vec3 cameraPosition{0};
  CameraClear clear = CameraClear::Sky;
  Color background = kBlack;
  RenderSettings settings;
  DirectionalLightData light;
  std::shared_ptr<RenderTarget> target;  // none: the screen
  int width = 0;
  int height = 0;
  // Indexed by shape * kShapeDetailLevels + detail.
  std::array<MeshBatch, kShapeCount * kShapeDetailLevels> meshes;
  // Drawn after the shapes, in this order.
  std::vector<QuadBatch> quads;

  static constexpr int MeshSlot(Shape s, int detail) {
    return static_cast<int>(s) * kShapeDetailLevels + detail;
  }
  size_t meshInstanceCount() const {
    size_t n = 0;
    for (const auto& b : meshes) n += b.instances.size();
    return n;
  }
  size_t quadCount() const {
    size_t n = 0;
    for (const auto& b : quads) n += b.quads.size();
    return n;
  }
  void Clear() {
    for (auto& b : meshes) b.instances.clear();
    quads.clear();
    target.reset();
  }
};

}  // namespace engine
