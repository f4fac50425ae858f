#pragma once
#include <array>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/audio/RingQueue.h"

namespace game {

// One battle voice: a pre-made sound object moved to where the sound happens.
struct AudioInfo {
  engine::Ref<engine::Transform> transform;
  engine::Ref<engine::AudioSource> audioSource;
  float length = 0.0f;
};

// Battle sounds from small fixed sets of voices, one set per kind. A sound takes the oldest free voice
// of its kind; the voice is busy for its clip's length on the game clock; with none free the sound is
// dropped. Found by the tag "AudioBattleManager".
class AudioBattleManager : public engine::Component {
 public:
  enum Kind {
    FireArrow,
    FirePistol,
    FireMusket,
    FireCannon,
    Battle,
    GiantHit,
    FireCatapult,
    FireBallista,
    FireMage,
    MageHit,
    BomberHit,
    FireM16,
    kKinds
  };

  void Awake() override;

  void PlayAudio_FireArrow(const engine::Vec3& p) { Play(FireArrow, p); }
  void PlayAudio_FirePistol(const engine::Vec3& p) { Play(FirePistol, p); }
  void PlayAudio_FireMusket(const engine::Vec3& p) { Play(FireMusket, p); }
  void PlayAudio_FireCannon(const engine::Vec3& p) { Play(FireCannon, p); }
  void PlayAudio_Battle(const engine::Vec3& p) { Play(Battle, p); }
  void PlayAudio_GiantHit(const engine::Vec3& p) { Play(GiantHit, p); }
  void PlayAudio_FireCatapult(const engine::Vec3& p) { Play(FireCatapult, p); }
  void PlayAudio_FireBallista(const engine::Vec3& p) { Play(FireBallista, p); }
  void PlayAudio_FireMage(const engine::Vec3& p) { Play(FireMage, p); }
  void PlayAudio_MageHit(const engine::Vec3& p) { Play(MageHit, p); }
  void PlayAudio_BomberHit(const engine::Vec3& p) { Play(BomberHit, p); }
  // The source that plays, for the shooter to cut off; none when every voice was busy.
  engine::AudioSource* PlayAudio_FireM16(const engine::Vec3& p) { return Play(FireM16, p); }

  void StopAudio_Battle();
  void MuteAudio() { SetMuted(true); }
  void UnmuteAudio() { SetMuted(false); }
  // A dragon's fire-breath source, muted with the clashes while paused.
  void RegisterFireDragon(engine::AudioSource& source) { audio_FireDragon.emplace_back(source); }

  // Template data: the voice objects of each kind.
  std::array<std::vector<engine::Ref<engine::GameObject>>, kKinds> voices;
  std::vector<engine::Ref<engine::AudioSource>> audio_FireDragon;

  size_t freeVoices(Kind k) const { return free_[k].size(); }

 private:
  engine::AudioSource* Play(Kind k, const engine::Vec3& position);
  engine::Routine Release(Kind k, AudioInfo voice);
  void SetMuted(bool muted);

  std::array<RingQueue<AudioInfo>, kKinds> free_;
  std::vector<AudioInfo> audioInfo_Battle;
};

}  // namespace game
