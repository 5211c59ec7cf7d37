#pragma once

#include "engine/component.h"

namespace kale {

class Button;
class InputField;
class Text;
class MyGameManager;

// The match clock and the tuning panel behind it.
class tester : public Component {
 public:
  Ref<Button> reset;
  Ref<Button> speedB;
  Ref<Button> horB;
  Ref<Button> levelButton;
  Ref<InputField> horIn;
  Ref<InputField> speedIn;
  Ref<InputField> tapIn;
  Ref<InputField> levelInp;
  Ref<Text> timeText;
  float time = 0;
  bool startTimer = false;
  Ref<MyGameManager> manager;

  // The clock counts game time while the match runs and reads 0 otherwise.
  void OnFrame() override;

  void TimerOn() { startTimer = true; }
  void TimerOff() { startTimer = false; }
  // Erases all stored progress, so the next load starts at level 1, and reloads.
  void Reset();
  // Saves the stored settings and reloads; the stored level does not change.
  void SetLevel();
  void SetSpeed() {}
  void SetHorSpeed() {}
  void Tap() {}
};

}  // namespace kale
