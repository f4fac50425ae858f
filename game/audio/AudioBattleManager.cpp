/*
 * Plays battle sounds by cycling pre-made voices through one queue per kind: Awake fills the
 * queues, Play takes the front voice, and Release puts it back at the end once the clip's length
 * has passed. Stopping and muting use a separate list of the Battle voices, so they reach the busy
 * ones too.
 */
#include "game/audio/AudioBattleManager.h"

namespace game {

void AudioBattleManager::Awake() {
  audioInfo_Battle.clear();
  for (int k = 0; k < kKinds; ++k) {
    free_[k].clear();
    for (const auto& ref : voices[k]) {
      engine::GameObject* go = ref.get();
      engine::AudioSource* src = go ? go->GetComponent<engine::AudioSource>() : nullptr;
      if (!src) continue;  // a voice without a source can never play
      AudioInfo info{go->transform(), src, src->clip ? src->clip->length : 0.0f};
      free_[k].push_back(info);
      if (k == Battle) audioInfo_Battle.push_back(info);
    }
  }
}

engine::AudioSource* AudioBattleManager::Play(Kind k, const engine::Vec3& position) {
  auto& queue = free_[k];
  if (queue.empty()) return nullptr;
  // Copied, not referenced, because pop_front resets the slot that front() refers to.
  AudioInfo voice = queue.front();
  queue.pop_front();
  engine::AudioSource* src = voice.audioSource.get();
  if (engine::Transform* t = voice.transform.get()) t->SetPosition(position);
  if (src) src->Play();
  StartRoutine(Release(k, voice));
  return src;
}

engine::Routine AudioBattleManager::Release(Kind k, AudioInfo voice) {
  co_await engine::WaitForSeconds{voice.length};
  free_[k].push_back(voice);
}

void AudioBattleManager::StopAudio_Battle() {
  // Stopping does not free a voice early: its Release still waits out the full length.
  for (auto& v : audioInfo_Battle)
    if (auto* s = v.audioSource.get()) s->Stop();
}

void AudioBattleManager::SetMuted(bool muted) {
  for (auto& v : audioInfo_Battle)
    if (auto* s = v.audioSource.get()) s->mute = muted;
  for (auto& r : audio_FireDragon)
    if (auto* s = r.get()) s->mute = muted;
}

}  // namespace game
