/*
 * Plays the bound sound through the audio world, on request or when the component is enabled. A
 * positional cue passes its node's position at that moment; any other passes null.
 */
#include "engine/audio/sound_cue.h"

#include "engine/audio/audio_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void SoundCue::PlaySound() {
  Vec3 at = node().position();
  world().GetService<AudioWorld>().Play(sound, volume, positional ? &at : nullptr);
}

void SoundCue::OnEnable() {
  if (playOnEnable) PlaySound();
}

KALE_COMPONENT(SoundCue)
    .field("sound", &SoundCue::sound)
    .field("volume", &SoundCue::volume)
    .field("playOnEnable", &SoundCue::playOnEnable)
    .field("positional", &SoundCue::positional)
    .operation("PlaySound", &SoundCue::PlaySound);

}  // namespace kale
