/*
 * Runs a particle effect: emits particles by rate and by timed bursts, moves and ages them, and
 * works out their current colour and size. Play starts a run, and each Simulate call first
 * advances the living particles, then emits new ones through Emit and Spawn. Stop ends emission
 * but lets living particles finish unless told to clear them. Enabling and disabling also add the
 * effect to and remove it from the RenderSystem.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// A fixed range draws no random number, so turning a constant into a real range shifts every later
// draw from the same generator.
float Pick(Random& r, const ParticleSystem::Range& range) {
  return range.min == range.max ? range.min : r.Range(range.min, range.max);
}
// Scrambles the bits so that neighbouring inputs, such as successive play counts, give very
// different seeds.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}
}  // namespace

// Copies take the authored values; the running state starts fresh.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      duration(o.duration),
      looping(o.looping),
      playOnAwake(o.playOnAwake),
      startLifetime(o.startLifetime),
      startSpeed(o.startSpeed),
      startSize(o.startSize),
      startColor(o.startColor),
      startColorAlt(o.startColorAlt),
      gravityModifier(o.gravityModifier),
      drag(o.drag),
      maxParticles(o.maxParticles),
      localSpace(o.localSpace),
      rateOverTime(o.rateOverTime),
      bursts(o.bursts),
      shape(o.shape),
      shapeAngle(o.shapeAngle),
      shapeRadius(o.shapeRadius),
      colorOverLifetime(o.colorOverLifetime),
      sizeOverLifetime(o.sizeOverLifetime),
      blend(o.blend),
      randomSeed(o.randomSeed),
      useWorldRandom(o.useWorldRandom) {}

ParticleSystem::~ParticleSystem() {
  if (registrySlot_.system) registrySlot_.system->Remove(*this);
}

void ParticleSystem::OnEnable() {
  world().GetSystem<RenderSystem>().Add(*this);
  if (playOnAwake) Play();
}

// A hidden effect is over: an effect bank takes it as free again.
void ParticleSystem::OnDisable() {
  world().GetSystem<RenderSystem>().Remove(*this);
  Stop(true);
}

Random& ParticleSystem::rng() {
  return useWorldRandom ? world().random() : random_;
}

void ParticleSystem::Play() {
  // Calling Play during a run changes nothing; a restart needs Stop first.
  if (emitting_) return;
  ++plays_;
  if (!useWorldRandom) {
    // A seed of 0 falls back to the creation order. The play count is mixed in, so replays differ
    // from each other yet the sequence of plays is repeatable.
    const uint64_t base = randomSeed ? randomSeed : creationOrder();
    random_.Seed(Mix(base * 0x9e3779b97f4a7c15ULL + plays_));
  }
  emitting_ = true;
  firstStep_ = true;
  time_ = 0;
  rateCarry_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

// Works whether or not a run is on. Particles beyond maxParticles are dropped, not queued.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  Random& r = rng();
  Vec3 dir{0, 0, 1};
  Vec3 offset{0};
  switch (shape) {
    case EmitShape::Point:
      break;
    case EmitShape::Sphere:
      dir = r.OnUnitSphere();
      // The distance is uniform along the radius, not over the volume, so particles crowd towards
      // the centre.
      offset = dir * (shapeRadius * r.Value());
      break;
    case EmitShape::Hemisphere:
      dir = r.OnUnitSphere();
      dir.y = std::abs(dir.y);
      offset = dir * (shapeRadius * r.Value());
      break;
    case EmitShape::Cone: {
      // Uniform over the cone's cap: cos of the tilt uniform between cos(angle) and 1.
      const float cosMax = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * kDeg2Rad);
      // At 60 degrees cosMax is 0.5, so c lies between 0.5 and 1, and s is the matching sine.
      const float c = 1 - r.Value() * (1 - cosMax);
      const float s = std::sqrt(std::max(0.0f, 1 - c * c));
      const float a = r.Range(0.0f, 2 * kPi);
      dir = {s * std::cos(a), s * std::sin(a), c};
      const Vec2 disc = r.InsideUnitCircle() * shapeRadius;
      offset = {disc.x, disc.y, 0};
      break;
    }
  }
  Particle p;
  // The floor keeps the lifetime above zero, since ColorOf and SizeOf divide by it.
  p.lifetime = std::max(1e-3f, Pick(r, startLifetime));
  p.size = Pick(r, startSize);
  const float speed = Pick(r, startSpeed);
  p.color = startColorAlt ? glm::mix(startColor, *startColorAlt, r.Value()) : startColor;
  p.age = 0;
  if (localSpace) {
    p.position = offset;
    p.velocity = dir * speed;
  } else {
    const Transform& t = transform();
    p.position = t.TransformPoint(offset);
    // Only the rotation is applied to the velocity, so the object's scale does not change the
    // speed.
    p.velocity = t.rotation() * dir * speed;
  }
  particles_.push_back(p);
}

void ParticleSystem::EmitBurstsBetween(float from, float to, bool includeFrom) {
  for (const Burst& b : bursts)
    if ((b.time > from || (includeFrom && b.time == from)) && b.time <= to) Emit(b.count);
}

void ParticleSystem::Simulate(float dt) {
  // Most of a battle's effects wait in banks with nothing to do.
  if (!emitting_ && particles_.empty()) return;
  if (dt < 0) dt = 0;
  // Age and move what is alive.
  const Vec3 gravity{0, -9.81f * gravityModifier, 0};
  // Drag 2 over a 0.1 s step keeps 0.8 of the velocity; the clamp stops a long step from reversing
  // the motion.
  const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1;
  // Local particles live in the object's frame, so gravity is turned into it and still pulls down
  // in the world.
  const Vec3 g = localSpace ? glm::inverse(transform().rotation()) * gravity : gravity;
#if defined(__SSE2__)
  // Lane by lane the same float operations as the plain loop below. Velocity and age are one vector
  // (age gains dt and is kept times exactly 1), the position another whose last lane, the
  // velocity's x, the velocity's own store then rewrites.
  static_assert(offsetof(Particle, velocity) == offsetof(Particle, position) + 3 * sizeof(float) &&
                    offsetof(Particle, age) == offsetof(Particle, velocity) + 3 * sizeof(float),
                "position, velocity and age lie in a row");
  const Vec3 gdt = g * dt;
  const __m128 add = _mm_setr_ps(gdt.x, gdt.y, gdt.z, dt), times = _mm_setr_ps(keep, keep, keep, 1);
  const __m128 step = _mm_set1_ps(dt);
  for (Particle& p : particles_) {
    const __m128 position = _mm_loadu_ps(&p.position.x);
    const __m128 velocityAge = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&p.velocity.x), add), times);
    _mm_storeu_ps(&p.position.x, _mm_add_ps(position, _mm_mul_ps(velocityAge, step)));
    _mm_storeu_ps(&p.velocity.x, velocityAge);
  }
#else
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
  }
#endif
  // Expired particles go before emission, which frees room under maxParticles; new ones stay at
  // age 0 until the next step.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!emitting_) return;
  // The floor also lets the loop below end, as a cycle of 0 would never shorten the remaining
  // time.
  const float cycle = std::max(duration, 1e-3f);
  float from = time_;
  float to = time_ + dt;
  float emitFor = dt;
  // Burst windows leave out their start, which the previous step already covered; only the first
  // step and each new cycle include it, so a burst at time 0 fires once per cycle.
  bool includeFrom = firstStep_;
  firstStep_ = false;
  // With a cycle of 1, time 0.9 and a step of 0.3, a looping effect fires bursts in (0.9, 1],
  // wraps to 0.2, then fires those from 0 to 0.2.
  for (;;) {
    EmitBurstsBetween(from, std::min(to, cycle), includeFrom);
    if (to < cycle) break;
    if (!looping) {
      emitting_ = false;
      // The rate counts only up to the cycle's end: from 0.9 in a cycle of 1, that is 0.1 s.
      emitFor = std::max(0.0f, cycle - time_);
      to = cycle;
      break;
    }
    to -= cycle;
    from = 0;
    includeFrom = true;
  }
  // The fraction is carried over: 10 per second for 0.25 s gives 2.5, so 2 are emitted and 0.5
  // waits.
  rateCarry_ += rateOverTime * emitFor;
  // The slack keeps float sums such as ten steps of 0.1 s at 10 per second from coming up one short.
  const int n = static_cast<int>(rateCarry_ + 1e-4f);
  rateCarry_ -= n;
  Emit(n);
  time_ = to;
}

// Blends between the two keys around the particle's relative age and multiplies by its start
// colour. Keys must be in ascending time; before the first and after the last, the end colours
// hold.
Color ParticleSystem::ColorOf(const Particle& p) const {
  if (colorOverLifetime.empty()) return p.color;
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  const auto& k = colorOverLifetime;
  Color c = k.front().color;
  if (t >= k.back().time) {
    c = k.back().color;
  } else {
    for (size_t i = 1; i < k.size(); ++i) {
      if (t <= k[i].time) {
        const float span = k[i].time - k[i - 1].time;
        // Two keys at the same time have no span to divide by, so the later one wins.
        const float f = span > 0 ? (t - k[i - 1].time) / span : 1;
        c = t <= k[i - 1].time ? k[i - 1].color : glm::mix(k[i - 1].color, k[i].color, f);
        break;
      }
    }
  }
  return p.color * c;
}

// The range is a ramp here, not a random pick: min applies at birth and max at death. With size 2,
// min 1 and max 0, half the lifetime gives 1.
float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.size * (sizeOverLifetime.min + (sizeOverLifetime.max - sizeOverLifetime.min) * t);
}

}  // namespace engine
