#pragma once

#include <vector>

#include "castle/lines.h"
#include "engine/component.h"

namespace kale {

class AIManager;
class GameManager;

// A team's castle: eight pieces raised brick by brick from delivered bricks, and the soldiers
// it sends out.
class Kale : public Component {
 public:
  std::vector<Lines> lines;
  std::vector<ObjectRef> wall1, wall2, wall3, wall4;
  std::vector<ObjectRef> kule1, kule2, kule3, kule4;
  std::vector<ObjectRef> aLL;
  NodeRef duvar1, duvar2, duvar3, duvar4;
  NodeRef tower1, tower2, tower3, tower4;
  int kaleParts = 0;
  Ref<AIManager> aIManager;
  float xOffSet = 0;
  float zOffSet = 0;
  float delay = 10;
  int firstSoldiers = 0;
  Ref<GameManager> gameManager;

  void OnCreate() override;
};

}  // namespace kale
