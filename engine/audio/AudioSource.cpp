/*
 * Tracks playback by timestamp: Play records the unscaled start time, and isPlaying compares the
 * time elapsed with the clip's length on demand.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/World.h"

namespace engine {

void AudioSource::Play() {
  playing_ = true;
  startedAt_ = world().time().unscaledTime();
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  return world().time().unscaledTime() - startedAt_ < clip->length;
}

}  // namespace engine
