#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A smooth curve through every given point (uniform Catmull-Rom in 3-D; the ends continue straight
// out of the first and last segment), sampled into a polyline so that it can be walked at constant
// speed. Each point given is a sample exactly.
class CatmullRomPath {
 public:
  CatmullRomPath() = default;
  CatmullRomPath(const std::vector<Vec3>& points, int samplesPerSegment) { Build(points, samplesPerSegment); }
  void Build(const std::vector<Vec3>& points, int samplesPerSegment);

  // The point a fraction of the way along the path by length; 0 and 1 give the first and last point.
  Vec3 PointAt(float fraction) const;
  float length() const { return cumulative_.empty() ? 0.0f : cumulative_.back(); }
  const std::vector<Vec3>& samples() const { return samples_; }

 private:
  std::vector<Vec3> samples_;
  std::vector<float> cumulative_;  // length from the start to each sample
};

}  // namespace engine
