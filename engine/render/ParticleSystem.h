#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Color.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// Short visual effects: flashes, blasts, dust, fire, glows. Particles are emitted from the object's
// transform and drawn as soft camera-facing discs.
//
// A system advances with the game clock in the frame's animate stage, whether or not anything is
// drawn, so "is it playing" reads the same headless and windowed. It draws from its own random
// source unless `useWorldRandom` is set; either way the same seed replays the same effect.
class ParticleSystem final : public Component {
 public:
  struct Range {
    float min;
    float max;
  };
  struct Burst {
    float time;  // seconds into the cycle
    int count;
  };
  struct ColorKey {
    float time;  // 0 at birth, 1 at death
    Color color;
  };
  enum class EmitShape : uint8_t { Point, Sphere, Hemisphere, Cone };
  struct Particle {
    Vec3 position;  // in world space, or relative to the object with localSpace
    Vec3 velocity;
    float age;
    float lifetime;
    float size;
    Color color;
  };

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& o);
  ~ParticleSystem() override;

  // --- authored values ---
  float duration = 1;  // seconds of one emission cycle
  bool looping = false;
  bool playOnAwake = true;  // starts whenever the object is shown
  Range startLifetime{1, 1};
  Range startSpeed{2, 2};
  Range startSize{0.3f, 0.3f};
  Color startColor = kWhite;
  Color startColorAlt = kWhite;  // each particle starts at a random blend of the two
  float gravityModifier = 0;     // times 9.81 downwards
  float drag = 0;                // fraction of speed lost per second
  int maxParticles = 500;
  bool localSpace = false;  // particles move with the object
  float rateOverTime = 10;  // particles per second while emitting
  std::vector<Burst> bursts;
  EmitShape shape = EmitShape::Cone;
  float shapeAngle = 25;                    // cone half angle, degrees, around forward
  float shapeRadius = 0.1f;                 // emission area radius
  std::vector<ColorKey> colorOverLifetime;  // multiplies the start colour; none keeps it
  Range sizeOverLifetime{1, 1};             // multiplier at birth and at death
  BlendMode blend = BlendMode::Additive;
  uint32_t randomSeed = 0;  // 0: taken from the object's creation order, so copies differ
  bool useWorldRandom = false;

  // --- control ---
  // Starts a cycle; does nothing while already emitting.
  void Play();
  // Stops emitting; live particles fade out unless `clear`.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emits `count` particles now (up to maxParticles).
  void Emit(int count);
  // Advances by `dt` seconds (the render system calls this every frame).
  void Simulate(float dt);

  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  float time() const { return time_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle as drawn now.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class>
  friend class RenderRegistry;
  Random& rng();
  void EmitBurstsBetween(float from, float to, bool includeFrom);
  void Spawn();

  RegistrySlot registrySlot_;
  Random random_;
  uint32_t plays_ = 0;
  bool emitting_ = false;
  bool firstStep_ = false;
  float time_ = 0;
  float rateCarry_ = 0;
  std::vector<Particle> particles_;
};

}  // namespace engine
