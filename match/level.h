#pragma once

#include "engine/component.h"

namespace kale {

class MyGameManager;

// On the root of every level template: tells the loader where the level's match controller is,
// and what the app scene's two life bars show when the level is handed them: each base's
// starting life over its cap, as the level's author sets the bases.
class Level : public Component {
 public:
  Ref<MyGameManager> manager;
  float playerFill = 0.5f;
  float greenFill = 0.5f;
};

}  // namespace kale
