// What content must hold for a team builder beyond its single references: the tower lists and
// nodes, brick groups and icons, the grounds it falls through, its team's tags, its castle, and
// a chop that strikes only at a tower.
#include "builder/ai_manager.h"
#include "builder/builder_checks.h"
#include "castle/kale.h"
#include "castle/tower.h"
#include "combat/nexus.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "engine/validation.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {

std::string_view TeamName(MidMan team) {
  return team == MidMan::Player ? "Player" : team == MidMan::Green ? "Green" : "";
}

std::string_view SoldierTag(MidMan team) {
  return team == MidMan::Player ? tags::kBlue : team == MidMan::Green ? tags::kGreen : "";
}

std::string_view BaseTag(MidMan team) {
  return team == MidMan::Player  ? tags::kBlueDiamond
         : team == MidMan::Green ? tags::kGreenDiamond
                                 : "";
}

std::string_view EnemyBaseTag(MidMan team) {
  return team == MidMan::Player  ? BaseTag(MidMan::Green)
         : team == MidMan::Green ? BaseTag(MidMan::Player)
                                 : "";
}

// The `towers` and `towerPos` nodes: child k of one belongs to child k of the other, and
// regrowth brings back only towers that are children of `towers`.
void CheckTowerNodes(const AIManager& b, Validation& v) {
  const GameObject* towers = b.towers.TryGet();
  const GameObject* spots = b.towerPos.TryGet();
  if (!towers || !spots) return;
  const GameObject& self = b.gameObject();
  int n = towers->node().childCount(), m = spots->node().childCount();
  if (n != m)
    v.At(self, "AIManager.towerPos",
         Quoted(spots->Path()) + " has " + std::to_string(m) + " children but " +
             Quoted(towers->Path()) + " (towers) has " + std::to_string(n) +
             "; child k of one belongs to child k of the other");
  for (int k = 0; k < std::min(n, m); ++k) {
    const GameObject* tower = towers->node().GetChild(k);
    const GameObject* spot = spots->node().GetChild(k);
    const Tower* t = tower->GetComponent<Tower>();
    const Tower* s = spot->GetComponent<Tower>();
    if (!t) v.At(*tower, "", "a child of a builder's towers carries no Tower");
    if (!s) v.At(*spot, "", "a child of a builder's towerPos carries no Tower");
    if (t && s && t->ID != s->ID)
      v.At(*spot, "Tower.ID",
           "is " + std::to_string(s->ID) + " but its tower " + Quoted(tower->Path()) + " has ID " +
               std::to_string(t->ID));
  }
  for (size_t i = 0; i < b.collectibleTowersTransform.size(); ++i) {
    const GameObject* t = b.collectibleTowersTransform[i].TryGet();
    if (t && t->node().parent() != towers)
      v.At(self, FieldPath(b, "collectibleTowersTransform", i),
           Quoted(t->Path()) + " is not a child of " + Quoted(towers->Path()) +
               "; regrowth would never bring it back");
  }
}

// A strike picks child k of the icon holder and entry k of `bricks` together.
void CheckIconHolder(const AIManager& b, Validation& v) {
  const GameObject* parent = b.bircksParent.TryGet();
  if (!parent) return;
  const GameObject& self = b.gameObject();
  int n = parent->node().childCount();
  if (size_t(n) != b.bricks.size())
    v.At(self, "AIManager.bricks",
         "holds " + std::to_string(b.bricks.size()) + " icons but " + Quoted(parent->Path()) +
             " (bircksParent) has " + std::to_string(n) +
             " children; a strike lights child k and entry k together");
  for (int k = 0; k < n && size_t(k) < b.bricks.size(); ++k) {
    const GameObject* icon = b.bricks[size_t(k)].TryGet();
    if (icon && icon != parent->node().GetChild(k))
      v.At(self, FieldPath(b, "bricks", size_t(k)),
           Quoted(icon->Path()) + " is not child " + std::to_string(k) + " of " +
               Quoted(parent->Path()));
  }
  CheckIconTriggers(b, size_t(n), v);
}

// Falling off the map switches off the ground's mesh colliders, and a stumble the builder's
// capsule.
void CheckFall(const AIManager& b, Validation& v) {
  const GameObject& self = b.gameObject();
  if (b.grounds.empty())
    v.At(self, "AIManager.grounds", "empty; the player's builder falls through them");
  for (size_t i = 0; i < b.grounds.size(); ++i) {
    std::string at = FieldPath(b, "grounds", i);
    const GameObject* ground = b.grounds[i].TryGet();
    if (!ground)
      v.At(self, at, "left empty");
    else if (!ground->GetComponent<MeshCollider>())
      v.At(self, at, Quoted(ground->Path()) + " has no MeshCollider to switch off");
  }
  if (!self.GetComponentInChildren<CapsuleCollider>(true))
    v.At(self, "",
         "the player's builder needs a CapsuleCollider on itself or a child; a stumble switches "
         "it off");
}

// The base it defends, the base its soldiers march on, the tag of its soldiers.
void CheckTeams(const AIManager& b, Validation& v) {
  const GameObject& self = b.gameObject();
  std::string team(TeamName(b.midMan));
  if (const GameObject* base = b.myNexus ? &b.myNexus->gameObject() : nullptr;
      base && !BaseTag(b.midMan).empty() && base->tag() != BaseTag(b.midMan))
    v.At(self, "AIManager.myNexus",
         Quoted(base->Path()) + " is tagged " + Quoted(base->tag()) + "; the " + team +
             " builder's base is tagged " + Quoted(BaseTag(b.midMan)));
  if (const GameObject* enemy = b.enemyBase.TryGet();
      enemy && !EnemyBaseTag(b.midMan).empty() && enemy->tag() != EnemyBaseTag(b.midMan))
    v.At(self, "AIManager.enemyBase",
         Quoted(enemy->Path()) + " is tagged " + Quoted(enemy->tag()) +
             "; the soldiers' weapons hurt only a base tagged " + Quoted(EnemyBaseTag(b.midMan)));
  if (const Kale* castle = b.kale.TryGet();
      castle && castle->aIManager && castle->aIManager.TryGet() != &b)
    v.At(self, "AIManager.kale",
         Quoted(castle->gameObject().Path()) +
             " names another builder in its aIManager; builder and castle name each other");
  // The other way round: a castle that names this builder is the one it builds.
  for (const auto& o : b.world().objects())
    for (const auto& c : o->components())
      if (const Kale* castle = dynamic_cast<const Kale*>(c.get());
          castle && castle->aIManager.TryGet() == &b && b.kale && b.kale.TryGet() != castle)
        v.At(castle->gameObject(), "Kale.aIManager",
             Quoted(self.Path()) +
                 " builds another castle (its kale); builder and castle name each other");
}

// The soldier template a builder makes its soldiers from carries its team's tag.
void CheckSoldierTemplate(const AIManager& b, Validation& v) {
  std::string_view tag = SoldierTag(b.midMan);
  if (tag.empty()) return;
  std::string error;
  const GameObject* root = v.Root(b, b.meleeCreep, error);
  if (root && root->tag() != tag)
    v.At(b.gameObject(), "AIManager.meleeCreep",
         "the template " + Quoted(b.meleeCreep.name()) + " is tagged " + Quoted(root->tag()) +
             "; the " + std::string(TeamName(b.midMan)) + " builder's soldiers are found by " +
             Quoted(tag));
}

}  // namespace

void CheckBuilder(const AIManager& b, Validation& v) {
  CheckChopTransitions(b.gameObject(), v);
  if (!v.placed()) return;
  if (b.playState != PlayState::GoToCollect)
    v.At(b.gameObject(), "AIManager.playState",
         "is " + b.type().FindField("playState")->Print(b) +
             ", not \"GoToCollect\"; nothing else starts the builder's cycle");
  CheckTowerLists(b, b.collectibleTowers, b.collectibleTowersTransform, b.isPlayer(), v);
  CheckTowerNodes(b, v);
  CheckBrickGroups(b, b.collectedBricksBehind, v);
  CheckIcons(b, b.bricks, v);
  CheckIconHolder(b, v);
  if (b.isPlayer()) CheckFall(b, v);
  CheckTeams(b, v);
  CheckSoldierTemplate(b, v);
}

}  // namespace kale
