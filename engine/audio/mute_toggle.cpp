/*
 * Flips the audio world's muted flag and swaps two icons to match. The flag lives in the audio
 * world; `shown_` only remembers what the icons show.
 */
#include "engine/audio/mute_toggle.h"

#include "engine/audio/audio_world.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

// The scene's sound switch readies the sounds for its match.
void MuteToggle::OnCreate() {
  world().GetService<AudioWorld>().Prepare();
}

void MuteToggle::Toggle() {
  AudioWorld& audio = world().GetService<AudioWorld>();
  audio.SetMuted(!audio.muted());
  Show();
}

void MuteToggle::Show() {
  int muted = world().GetService<AudioWorld>().muted() ? 1 : 0;
  // Starting at -1, this lets the first call through, and later frames stop here until the flag
  // changes.
  if (muted == shown_) return;
  shown_ = muted;
  onIcon->SetActive(!muted);
  offIcon->SetActive(muted);
}

KALE_COMPONENT(MuteToggle)
    .field("onIcon", &MuteToggle::onIcon)
    .field("offIcon", &MuteToggle::offIcon)
    .operation("Toggle", &MuteToggle::Toggle);

}  // namespace kale
