// What content must hold for both kinds of builder (the team builders and the spare one): tower
// lists whose entries belong together, a full load of brick groups, the carried-brick icons, and
// a chop that can only strike at a tower. Their validation functions call these.
#pragma once

#include <vector>

#include "engine/handle.h"

namespace kale {

class Component;
class GameObject;
class Validation;

// A full load is 27 brick groups on the back.
inline constexpr size_t kFullLoadGroups = 27;

// Entry i of `walkTo` (collectibleTowers) belongs to entry i of `towers`
// (collectibleTowersTransform): equal lengths, Towers with matching IDs, no ID twice, bricks to
// take. `byTag`: the builder finds its tower by the "myTower" tag.
void CheckTowerLists(const Component& owner, const std::vector<ObjectRef>& walkTo,
                     const std::vector<ObjectRef>& towers, bool byTag, Validation& v);
// The groups of bricks shown on the back (collectedBricksBehind): a full load, off at the start.
void CheckBrickGroups(const Component& owner, const std::vector<ObjectRef>& groups, Validation& v);
// The icons of the carried-brick display (bricks): each with a canvas group and a BrickImage.
void CheckIcons(const Component& owner, const std::vector<NodeRef>& icons, Validation& v);
// The brick icon triggers "b0" .. "b<count-1>" that the builder fires on its own Animator.
void CheckIconTriggers(const Component& owner, size_t count, Validation& v);
// A builder stands at a tower with "chop" set and "walk" and "idle" clear; at home it has "idle"
// set, and "chop" may still be set from its last tower. A transition into a state whose clip
// strikes must therefore want all three, or the builder swings at home and its blow lands on
// the tower it left.
void CheckChopTransitions(const GameObject& builder, Validation& v);

}  // namespace kale
