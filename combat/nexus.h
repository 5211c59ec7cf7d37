#pragma once

#include "engine/component.h"

namespace kale {

class Validation;

class MyGameManager;

// A team's base life. A plain record: every change to it is made by the hits, the HP tower and
// the base's own builder.
class Nexus : public Component {
 public:
  float life = 30;
  float baseLife = 60;
  bool isAttacked = false;

  void OnCreate() override;
  // Waits three seconds, again and again, for as long as the base exists.
  Routine Nex();

 private:
  Ref<kale::MyGameManager> MyGameManager;
};

// A base starts within its full life (combat_checks.cpp).
void CheckBaseLife(const Nexus& n, Validation& v);

}  // namespace kale
