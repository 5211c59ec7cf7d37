#pragma once

#include <vector>

#include "castle/lines.h"
#include "engine/component.h"

namespace kale {

class Validation;

class AIManager;
class GameManager;
template <class T>
class TypeBuilder;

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

  static constexpr int kPieces = 8;

  void OnCreate() override;

  // Starts the endless soldier production; its first wait begins inside this call.
  void OnCreep();
  // The first batch of five soldiers, once per castle.
  void OnFirstSoldiers();

  // Pieces are numbered 1 to 8 in the order they are raised: tower1, duvar1, tower2, ...
  NodeRef Piece(int number) const;
  // A piece is complete once its first brick is on (bricks come on from the last to the first);
  // a piece without bricks is never incomplete.
  bool IsIncomplete(int number) const;
  // The pause after each brick of a piece: towers rise at half the pace of walls.
  static float BrickWait(int number);
  // Turns a delivery into castle parts, three bricks a part, and shortens the time between
  // batches of a castle that is already whole.
  void CountParts(int bricks);
  // The time between batches that a castle of `parts` parts calls for.
  void SetDelayForParts(int parts);

 private:
  friend class TypeBuilder<Kale>;
  static void Describe(TypeBuilder<Kale>& type);

  Routine ProduceMan();
  void MakeSoldier(bool produced);
};

// A castle's pieces start on with their bricks off, and castle and builder name each other.
void CheckCastle(const Kale& k, Validation& v);

}  // namespace kale
