// The battle on the road between the purple and yellow bases. Their soldiers stand still on
// their own, so this component marches the troops the spare builders send (the match
// controller's `purpleToYellowTroops` and `yellowToPurpleTroops`) to the meeting point of the
// two roads, lets a purple and a yellow soldier that meet there trade blows, and records every
// kill: `whoKilledWho` is set and `SetRoads()` called once per death, so the meeting point moves
// towards the loser's base until that base is captured. Each side walks to the FP node of its
// road (`purpleToYellowFP`, `yellowToPurpleFP`), which the map keeps at the roads' shared end,
// so the troops follow the meeting point as it moves.
#pragma once

#include <vector>

#include "engine/component.h"

namespace kale {

class MyGameManager;
class AIYedek;

class KillRecorder : public Component {
 public:
  // The scene's match controller when not authored.
  Ref<MyGameManager> gameManager;
  // The spare builders that make the soldiers. A capture adds a spawn point to the builder
  // record of the match controller; these are the characters that actually read the count.
  Ref<AIYedek> purpleBuilder;
  Ref<AIYedek> yellowBuilder;
  // Soldiers walk at the pace of every soldier and meet within melee reach (a squared distance).
  float walkSpeed = 5;
  float reachSquared = 2.5f;
  // One blow falls per swing of the attack clip; who lands it is a coin toss.
  float strikeInterval = 0.8f;
  // Kills so far, by the side that dealt them.
  int purpleKills = 0;
  int yellowKills = 0;

  void OnCreate() override;
  void OnFrame() override;

 private:
  struct Duel {
    ObjectRef purple;
    ObjectRef yellow;
    float untilBlow = 0;
  };

  void ForgetTheFallen(MyGameManager& gm);
  void FightDuels(MyGameManager& gm, float dt);
  void PairUp(MyGameManager& gm);
  void March(const std::vector<ObjectRef>& troops, const Vec3& meetingPoint, float dt);
  // One blow of the duel, by the purple soldier or the yellow one; a soldier left without life
  // is a kill for the other side. Returns true when the duel is over.
  bool Blow(MyGameManager& gm, Duel& duel, bool purpleStrikes);
  void RecordKill(MyGameManager& gm, GameObject& fallen, bool purpleWon);
  bool InDuel(const GameObject& soldier) const;

  std::vector<Duel> duels_;
};

}  // namespace kale
