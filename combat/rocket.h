// A ranged soldier's rocket launcher: launches a rocket when its soldier fires, flies it straight
// at the target and, when it reaches an enemy soldier, takes three of its life.
#pragma once

#include "engine/component.h"
#include "engine/template.h"

namespace kale {

class Validation;

class CornermanManager;

class Rocket : public Component {
 public:
  Ref<CornermanManager> cornerman;
  NodeRef target;
  NodeRef rocketPos;
  NodeRef particlePos;
  ObjectRef rocket;
  Template rocketPrefab;
  Template particle;
  bool shoot = false;
  bool shooting = false;
  // 0: a rocket is to be launched; 1: it flies; 2: it has hit a soldier.
  int summon = 0;
  float waitTime = 0;

  void OnFrame() override;

 private:
  void Launch();
  void Fly(GameObject& flying, GameObject& aim);
  void HitSoldier(GameObject& flying, GameObject& struck);
};

// A launcher's rockets are ranged weapons of its soldier's team (combat_checks.cpp).
void CheckLauncher(const Rocket& r, Validation& v);

}  // namespace kale
