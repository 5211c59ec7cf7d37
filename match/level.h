#pragma once

#include "engine/component.h"

namespace kale {

class MyGameManager;

// On the root of every level template: tells the loader where the level's match controller is.
class Level : public Component {
 public:
  Ref<MyGameManager> manager;
};

}  // namespace kale
