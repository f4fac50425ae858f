/*
 * Turns control points into a polyline with running lengths, so a fraction of the path maps to a
 * distance and then to a point. Build fills both arrays in step, one length per sample, and
 * PointAt searches the lengths and blends the two samples around the distance.
 */
#include "engine/tween/CatmullRomPath.h"

#include <algorithm>

namespace engine {

namespace {
// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents.
Vec3 Segment(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}
}  // namespace

void CatmullRomPath::Build(const std::vector<Vec3>& points, int samplesPerSegment) {
  samples_.clear();
  cumulative_.clear();
  if (points.empty()) return;
  // Three points at 10 per segment give 2 * 10 + 1 = 21 samples; a single point gives one sample
  // and length 0.
  const int per = std::max(1, samplesPerSegment);
  const size_t n = points.size();
  auto at = [&](long i) -> Vec3 {
    // Mirrored end controls: the curve leaves the first point towards the second, and so on.
    if (i < 0) return 2.0f * points[0] - points[std::min<size_t>(1, n - 1)];
    if (i >= static_cast<long>(n)) return 2.0f * points[n - 1] - points[n >= 2 ? n - 2 : 0];
    return points[static_cast<size_t>(i)];
  };
  for (size_t s = 0; s + 1 < n; ++s) {
    const long i = static_cast<long>(s);
    samples_.push_back(points[s]);
    for (int k = 1; k < per; ++k)
      samples_.push_back(Segment(at(i - 1), at(i), at(i + 1), at(i + 2), static_cast<float>(k) / per));
  }
  samples_.push_back(points[n - 1]);
  cumulative_.reserve(samples_.size());
  float total = 0;
  cumulative_.push_back(0);
  for (size_t i = 1; i < samples_.size(); ++i) {
    total += glm::length(samples_[i] - samples_[i - 1]);
    cumulative_.push_back(total);
  }
}

Vec3 CatmullRomPath::PointAt(float fraction) const {
  if (samples_.empty()) return Vec3(0);
  if (!(fraction > 0)) return samples_.front();
  if (fraction >= 1 || length() <= 0) return samples_.back();
  const float d = fraction * length();
  // Lengths 0, 2, 5 and fraction 0.6 give d = 3, i = 2 and u = 1/3. As d > 0, i is at least 1.
  const size_t i =
      static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), d) - cumulative_.begin());
  if (i >= samples_.size()) return samples_.back();
  const float a = cumulative_[i - 1], b = cumulative_[i];
  const float u = b > a ? (d - a) / (b - a) : 0.0f;
  return samples_[i - 1] + (samples_[i] - samples_[i - 1]) * u;
}

}  // namespace engine
