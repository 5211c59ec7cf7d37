// A sound bound to an object in content: played by its operation `PlaySound` (an animation's
// clip event, a button) or, with `playOnEnable`, whenever its object comes on (a launch flash
// copied at each shot). With `positional` it is heard from its object's place.
#pragma once

#include "engine/audio/sound.h"
#include "engine/component.h"

namespace kale {

class SoundCue : public Component {
 public:
  Sound sound;
  float volume = 1;  // times the sound's own; below 0 counts as 0
  bool playOnEnable = false;
  bool positional = true;

  void PlaySound();
  void OnEnable() override;
};

}  // namespace kale
