#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

// A sound source on an object. The back end is chosen by the application; without one (headless,
// tests) a source keeps its state and plays silently for the clip's length in real time.
class AudioSource : public Component {
 public:
  void Play();  // from the start
  void Stop();
  bool isPlaying() const;

  AudioClipPtr clip;
  float volume = 1.0f;
  bool mute = false;
  bool loop = false;
  int playCount() const { return playCount_; }

 private:
  bool playing_ = false;
  double startedAt_ = 0.0;
  int playCount_ = 0;
};

}  // namespace engine
