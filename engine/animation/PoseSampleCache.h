#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class AnimatorController;
struct AnimatorState;

// Curve samples shared by the animators of a world, kept from frame to frame. An army's units start
// together, so nearly every animator in a state samples its clip at the same time as the others in
// that state; and with a fixed frame time, units that entered a state on different frames still pass
// through the same clip times, one frame apart. So each state keeps the samples of many clip times
// and most frames evaluate no curve at all. The samples are the same function of the same inputs
// either way, so the poses are bit for bit those of sampling each unit alone.
class PoseSampleCache {
 public:
  // One curve's value at one time: a rotation (the Euler value turned into a quaternion, normalised
  // as a transform stores it) for rotation curves, otherwise the vector itself. Sixteen bytes, so an entry of
  // a dozen curves is a few lines.
  struct Sample {
    float v[4];
    Quat rotation() const {
      Quat q;
      std::memcpy(&q, v, sizeof q);
      return q;
    }
    Vec3 value() const { return Vec3(v[0], v[1], v[2]); }
  };
  static_assert(sizeof(Quat) == sizeof(Sample::v), "a sample holds a quaternion");

  // Clip times kept per state: sets of a few ways each, picked by the time's bits. A state played for
  // a couple of seconds at 60 frames a second fits with room to spare.
  static constexpr uint32_t kSetBits = 7;
  static constexpr uint32_t kSets = 1u << kSetBits;
  static constexpr uint32_t kWays = 4;

  // One sample per curve of `state` (a state of `owner`) at clip time t. The pointer is good until
  // the next Get or Forget.
  const Sample* Get(const std::shared_ptr<const AnimatorController>& owner, const AnimatorState& state,
                    float t);
  // Ends the frame: the room of controllers that have gone away is released (another's states may
  // come to live where theirs were). Living controllers keep theirs, so units moving from state to
  // state allocate nothing.
  void Forget();

 private:
  struct Table {
    // Whose state this is. Weak, so the controller may go away; while held, its control block cannot
    // be reused, so a controller built later where the old one lived is told apart.
    std::weak_ptr<const AnimatorController> keeper;
    size_t curves = 0;
    std::vector<uint64_t> keys;  // per slot: the time's bits with bit 32 set, or 0 when empty
    std::vector<uint8_t> next;   // per set: the way to replace next
    // Per slot, `curves` samples. Left unwritten until used, so the pages of times never played
    // are never touched.
    std::unique_ptr<Sample[]> samples;
    size_t room = 0;
  };
  // The table of a state, looked up by address before the map: a small battle's animators switch
  // state at nearly every call.
  struct Front {
    const AnimatorState* state = nullptr;
    Table* table = nullptr;
  };
  static constexpr uint32_t kFrontBits = 6;

  static bool SameOwner(const std::weak_ptr<const AnimatorController>& a,
                        const std::shared_ptr<const AnimatorController>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
  }
  // Room for every state of a controller seen for the first time, all at once.
  void Prepare(const std::shared_ptr<const AnimatorController>& owner);
  static void Reset(Table& table, const std::shared_ptr<const AnimatorController>& owner, size_t curves);
  static void Fill(const AnimatorState& state, float t, Sample* out);

  std::unordered_map<const AnimatorState*, Table> tables_;  // nodes stay put, so Table* do too
  Front front_[1u << kFrontBits];
  const AnimatorState* lastState_ = nullptr;
  Table* last_ = nullptr;
  uint64_t lastKey_ = 0;
  const Sample* lastSamples_ = nullptr;
};

}  // namespace engine
