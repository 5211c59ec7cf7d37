// A castle starts as an empty frame: its pieces on, their bricks off, each brick with a body for
// enemy blows to knock off. (That castle and builder name each other is the builder's rule.)
#include "castle/kale.h"
#include "engine/physics/rigid_body.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale {

void CheckCastle(const Kale& k, Validation& v) {
  if (!v.placed()) return;
  for (int piece = 1; piece <= Kale::kPieces; ++piece) {
    const GameObject* node = k.Piece(piece).TryGet();
    if (!node) continue;
    if (!node->activeSelf())
      v.At(*node, "", "a castle piece switched off at the start; its bricks never show");
    for (const GameObject* brick : node->node().children()) {
      if (brick->activeSelf())
        v.At(*brick, "",
             "a castle brick switched on at the start; the castle starts as an empty frame");
      if (!brick->GetComponent<RigidBody>())
        v.At(*brick, "", "a castle brick without a RigidBody; enemy blows knock it off");
    }
  }
}

}  // namespace kale
