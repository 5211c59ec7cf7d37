// The castle building sequence, run by the builder on each delivery.
#include "builder/ai_manager.h"

namespace kale {

// Stand-in until the castle raises its pieces: it takes the delivered load in its first step,
// as the real sequence does.
Routine AIManager::BuildTower() {
  int delivered = collectedBricks;
  (void)delivered;
  co_return;
}

}  // namespace kale
