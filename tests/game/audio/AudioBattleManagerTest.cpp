/*
 * Checks how AudioBattleManager shares out a fixed set of voices: which source plays next, how
 * long it counts as busy, and which sources mute and stop reach. Each test builds a Voices
 * fixture, plays through the manager, moves game time on with Run and reads the sources directly.
 */
#include <gtest/gtest.h>

#include "engine/core/HeadlessDriver.h"
#include "engine/core/World.h"
#include "game/audio/AudioBattleManager.h"

namespace game {
namespace {

struct Voices {
  engine::World world{3};
  AudioBattleManager* manager = nullptr;
  std::vector<engine::AudioSource*> sources;

  // `count` voices of one kind, clips `length` seconds long.
  Voices(AudioBattleManager::Kind kind, int count, float length) {
    auto clip = std::make_shared<engine::AudioClip>(engine::AudioClip{"clip", length});
    auto& go = world.CreateObject("AudioBattleManager");
    // Kept inactive until the voices are in, so that whatever the manager sets up on activation
    // finds the full list.
    go.SetActive(false);
    manager = &go.AddComponent<AudioBattleManager>();
    for (int i = 0; i < count; ++i) {
      auto& v = world.CreateObject("voice" + std::to_string(i), &go.transform());
      auto& s = v.AddComponent<engine::AudioSource>();
      s.clip = clip;
      sources.push_back(&s);
      // Added in the same order as sources, so sources[i] is the manager's voice i.
      manager->voices[kind].emplace_back(v);
    }
    go.SetActive(true);
  }
  // Time moves in steps of 0.02 s, so the tests keep clear of the exact end of a clip.
  void Run(float s) { engine::HeadlessDriver(world, 0.02f).RunFor(s); }
};

TEST(BattleAudio, VoicesAreHandedOutOldestFirstAndBusyForTheirClipLength) {
  Voices v(AudioBattleManager::FireArrow, 2, 1.0f);
  v.manager->PlayAudio_FireArrow({1, 0, 0});
  v.Run(0.3f);
  v.manager->PlayAudio_FireArrow({2, 0, 0});
  v.manager->PlayAudio_FireArrow({3, 0, 0});  // both busy: dropped
  EXPECT_EQ(v.sources[0]->playCount(), 1);
  EXPECT_EQ(v.sources[1]->playCount(), 1);
  EXPECT_EQ(v.sources[1]->transform().position(), engine::Vec3(2, 0, 0));
  v.Run(0.75f);  // the first voice is free again, the second not yet
  // The time is now 1.05 s. Voice 0 started at 0 and was busy until 1.0; voice 1 started at 0.3
  // and is busy until 1.3, so the second call is dropped.
  v.manager->PlayAudio_FireArrow({4, 0, 0});
  v.manager->PlayAudio_FireArrow({5, 0, 0});
  EXPECT_EQ(v.sources[0]->playCount(), 2);
  EXPECT_EQ(v.sources[1]->playCount(), 1);
}

TEST(BattleAudio, ACutRifleVoiceStaysBusyAndPausedTimeDoesNotFreeIt) {
  Voices v(AudioBattleManager::FireM16, 1, 1.0f);
  engine::AudioSource* voice = v.manager->PlayAudio_FireM16({0, 0, 0});
  ASSERT_EQ(voice, v.sources[0]);
  voice->Stop();
  // Busy is counted from the start of the clip, not from whether the source still sounds, so the
  // call gets null.
  EXPECT_EQ(v.manager->PlayAudio_FireM16({0, 0, 0}), nullptr);
  v.world.time().SetTimeScale(0);
  // At time scale 0 these two seconds add nothing to game time, and the voice still has its full
  // second to wait.
  v.Run(2.0f);
  EXPECT_EQ(v.manager->freeVoices(AudioBattleManager::FireM16), 0u);
  v.world.time().SetTimeScale(1);
  v.Run(1.1f);
  EXPECT_NE(v.manager->PlayAudio_FireM16({0, 0, 0}), nullptr);
}

TEST(BattleAudio, StopAndMuteReachClashesAndDragonFireOnly) {
  Voices v(AudioBattleManager::Battle, 2, 5.0f);
  auto& shot = v.world.CreateObject("shot").AddComponent<engine::AudioSource>();
  auto& fire = v.world.CreateObject("fire").AddComponent<engine::AudioSource>();
  v.manager->RegisterFireDragon(fire);
  v.manager->PlayAudio_Battle({});
  v.manager->PlayAudio_Battle({});
  v.manager->MuteAudio();
  EXPECT_TRUE(v.sources[0]->mute && v.sources[1]->mute && fire.mute);
  EXPECT_FALSE(shot.mute);
  v.manager->UnmuteAudio();
  EXPECT_FALSE(v.sources[0]->mute || fire.mute);
  // The clips last 5 s and no time has passed, so only the stop can have silenced them.
  v.manager->StopAudio_Battle();
  EXPECT_FALSE(v.sources[0]->isPlaying() || v.sources[1]->isPlaying());
}

}  // namespace
}  // namespace game
