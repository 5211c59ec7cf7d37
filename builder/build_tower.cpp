// The castle building sequence, run by the builder on each delivery.
#include "builder/ai_manager.h"
#include "builder/tuning.h"
#include "castle/kale.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

Routine AIManager::BuildTower() {
  // This first step runs inside the start call, before the unloading clears the load.
  if (gameManager->gameState != GameState::Start) co_return;
  // A short load still earns a whole part.
  if (collectedBricks > 0 && collectedBricks < tuning::kTowerLoad)
    collectedBricks = tuning::kTowerLoad;
  kale->CountParts(collectedBricks);
  if (kale->kaleParts > 0 && produceCreeps == 0) {
    kale->OnCreep();
    produceCreeps = 1;
  }
  int parts = kale->kaleParts;
  if (parts >= 1 && parts <= Kale::kPieces) {
    kale->SetDelayForParts(parts);
    // The earlier pieces are made good first, each tested as the ones before it finish; the
    // piece the new count calls for is raised again even when it stands already, and its
    // bricks are then listed twice.
    for (int piece = 1; piece <= parts; ++piece) {
      if (piece < parts && !kale->IsIncomplete(piece)) continue;
      for (int j = kale->Piece(piece)->node().childCount(); j > 0; --j) {
        // Re-read after every wait: a brick knocked off meanwhile may have gone.
        if (GameObject* brick = kale->Piece(piece)->node().GetChild(j - 1)) {
          brick->SetActive(true);
          kale->aLL.push_back(brick->ref());
        }
        co_await WaitSeconds{Kale::BrickWait(piece)};
      }
    }
  }
  kale->OnFirstSoldiers();
}

}  // namespace kale
