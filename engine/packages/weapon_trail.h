// A weapon trail: the streak behind a swung weapon. The simulation keeps only whether it is
// emitting; the window draws it from the weapon's poses while it is active.
#pragma once

#include "engine/component.h"

namespace kale {

class WeaponTrail : public Component {
 public:
  bool active = false;  // emitting now

  // Prepares the trail, cleared and not emitting.
  void Init();
  void Activate();
  void Deactivate();
  bool isActive() const { return active; }
  bool isInitialized() const { return initialized_; }

 private:
  bool initialized_ = false;
};

}  // namespace kale
