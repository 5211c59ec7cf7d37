// The on-screen sound switch: bind a button's operation to "Toggle". It shows `onIcon` while the
// sound plays and `offIcon` while it is muted, also when the stored setting changes by other
// means (erasing the settings turns the sound back on).
#pragma once

#include "engine/component.h"

namespace kale {

class MuteToggle : public Component {
 public:
  ObjectRef onIcon;
  ObjectRef offIcon;

  void Toggle();
  void OnFirstFrame() override { Show(); }
  void OnFrame() override { Show(); }

 private:
  void Show();
  int shown_ = -1;  // the state the icons show: -1 none yet, 0 on, 1 muted
};

}  // namespace kale
