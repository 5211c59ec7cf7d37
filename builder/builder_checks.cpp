/*
 * Tests a builder's scene content against what its strikes, carrying and regrowth rely on, and
 * hands each finding to the Validation it is given. The checks share no state and a finding does
 * not stop them, so one run can report several. Missing entries are reported and then stepped
 * over, which lets later tests read the rest. The tower, group and icon checks look at lists,
 * while the last two turn to the Animator.
 */
#include "builder/builder_checks.h"

#include <algorithm>
#include <map>

#include "castle/brick_image.h"
#include "castle/tower.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_checks.h"
#include "engine/registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/validation.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {

// A null `object` is an empty list entry; an object with a null `tower` carries no Tower. Both
// were reported already when the entry was made.
struct TowerEntry {
  const GameObject* object = nullptr;
  const Tower* tower = nullptr;
};

// Entry i of a list of scene objects that should carry a Tower; problems on the way.
std::vector<TowerEntry> TowerEntries(const Component& owner, std::string_view field,
                                     const std::vector<ObjectRef>& list, Validation& v) {
  std::vector<TowerEntry> out;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string at = FieldPath(owner, field, i);
    GameObject* o = list[i].TryGet();
    if (!o) {
      v.At(owner.gameObject(), at, "left empty");
      // The blank entry keeps the places aligned, so that out[i] still speaks of list[i] and can
      // be paired with the other list.
      out.push_back({});
      continue;
    }
    const Tower* tower = o->GetComponent<Tower>();
    if (!tower) v.At(owner.gameObject(), at, Quoted(o->Path()) + " carries no Tower");
    out.push_back({o, tower});
  }
  return out;
}

}  // namespace

void CheckTowerLists(const Component& owner, const std::vector<ObjectRef>& walkTo,
                     const std::vector<ObjectRef>& towers, bool byTag, Validation& v) {
  const GameObject& self = owner.gameObject();
  if (walkTo.size() != towers.size())
    v.At(self, FieldPath(owner, "collectibleTowers"),
         "holds " + std::to_string(walkTo.size()) + " walk-to points but " +
             FieldPath(owner, "collectibleTowersTransform") + " holds " +
             std::to_string(towers.size()) +
             " towers; entry i of one belongs to entry i of the "
             "other");
  auto spots = TowerEntries(owner, "collectibleTowers", walkTo, v);
  auto listed = TowerEntries(owner, "collectibleTowersTransform", towers, v);
  // Stops at the shorter list, the length having been reported above; entries without a Tower were
  // reported too and have no ID to compare.
  for (size_t i = 0; i < std::min(spots.size(), listed.size()); ++i) {
    if (!spots[i].tower || !listed[i].tower || spots[i].tower->ID == listed[i].tower->ID) continue;
    v.At(self, FieldPath(owner, "collectibleTowers", i),
         "has ID " + std::to_string(spots[i].tower->ID) + " but its tower " +
             Quoted(listed[i].object->Path()) + " has ID " + std::to_string(listed[i].tower->ID));
  }
  std::map<int, size_t> seen;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (!listed[i].tower) continue;
    // emplace keeps the first holder of an ID: with IDs 4, 7, 4, entry 2 is reported as repeating
    // entry 0. The spare builder's regrowth matches by ID, so a shared one would refill a namesake
    // as well.
    auto [it, fresh] = seen.emplace(listed[i].tower->ID, i);
    if (!fresh)
      v.At(self, FieldPath(owner, "collectibleTowersTransform", i),
           "repeats the ID " + std::to_string(listed[i].tower->ID) + " of entry " +
               std::to_string(it->second) + "; builders remember towers by ID");
  }
  for (const auto& entry : listed) {
    if (!entry.tower) continue;
    if (byTag && entry.object->tag() != tags::kMyTower)
      v.At(*entry.object, "",
           "a collectible tower tagged " + Quoted(entry.object->tag()) +
               " instead of \"myTower\"; the player's builder finds towers by that tag");
    const auto& bricks = entry.tower->bricks;
    if (bricks.empty())
      v.At(*entry.object, "Tower.bricks", "empty; every strike takes bricks off it");
    for (size_t k = 0; k < bricks.size(); ++k)
      if (!bricks[k]) v.At(*entry.object, "Tower.bricks[" + std::to_string(k) + "]", "left empty");
  }
}

void CheckBrickGroups(const Component& owner, const std::vector<ObjectRef>& groups, Validation& v) {
  const GameObject& self = owner.gameObject();
  // Only too few is reported: a 28th group passes, 26 do not.
  if (groups.size() < kFullLoadGroups)
    v.At(self, FieldPath(owner, "collectedBricksBehind"),
         "holds " + std::to_string(groups.size()) + " brick groups; a full load needs " +
             std::to_string(kFullLoadGroups));
  for (size_t i = 0; i < groups.size(); ++i) {
    std::string at = FieldPath(owner, "collectedBricksBehind", i);
    const GameObject* g = groups[i].TryGet();
    if (!g)
      v.At(self, at, "left empty");
    else if (g->activeSelf())
      v.At(self, at, Quoted(g->Path()) + " is switched on at the start; the back starts empty");
  }
}

void CheckIcons(const Component& owner, const std::vector<NodeRef>& icons, Validation& v) {
  const GameObject& self = owner.gameObject();
  if (icons.empty()) v.At(self, FieldPath(owner, "bricks"), "empty; every strike lights icons");
  for (size_t k = 0; k < icons.size(); ++k) {
    std::string at = FieldPath(owner, "bricks", k);
    const GameObject* icon = icons[k].TryGet();
    if (!icon) {
      v.At(self, at, "left empty");
      continue;
    }
    // The two tests stand apart, so an icon lacking both gives two findings. A strike demands the
    // CanvasGroup of the icon it draws, and the BrickImage when that icon is to show its label.
    if (!icon->GetComponent<CanvasGroup>())
      v.At(self, at, Quoted(icon->Path()) + " has no CanvasGroup; a strike fades it in");
    if (!icon->GetComponent<BrickImage>())
      v.At(self, at,
           Quoted(icon->Path()) + " has no BrickImage; every third brick shows its label");
  }
}

void CheckIconTriggers(const Component& owner, size_t count, Validation& v) {
  std::vector<std::string> triggers;
  // A count of 3 asks for the triggers of icons 0, 1 and 2; the names come from the function the
  // strikes use, so both stay in step.
  for (size_t k = 0; k < count; ++k)
    triggers.push_back(anim::BrickIcon(int(k)));
  CheckAnimatorParameters(owner.gameObject(), owner.type().name(), {}, triggers, v);
}

void CheckChopTransitions(const GameObject& builder, Validation& v) {
  const Animator* animator = builder.GetComponent<Animator>();
  const AnimatorController* controller = animator ? animator->controller.get() : nullptr;
  // Without an Animator or a controller there are no transitions to test, and nothing is reported
  // here.
  if (!controller) return;
  struct Wanted {
    std::string_view name;
    bool value;
  };
  const Wanted standing[] = {{anim::kChop, true}, {anim::kWalk, false}, {anim::kIdle, false}};
  for (const AnimatorLayer& layer : controller->layers)
    for (const AnimatorTransition& t : layer.transitions) {
      const AnimatorState& to = layer.states[size_t(t.to)];
      // A striking state is known by its clip's events, not by its name: one event calling
      // "ChopTower" is enough.
      bool strikes = std::any_of(to.clip.events.begin(), to.clip.events.end(),
                                 [](const ClipEvent& e) { return e.operation == "ChopTower"; });
      if (!strikes) continue;
      std::vector<std::string> missing;
      for (const Wanted& w : standing) {
        // The value counts as much as the name: a condition wanting walk true does not meet the
        // wanted false.
        bool required = std::any_of(t.conditions.begin(), t.conditions.end(), [&](auto& c) {
          return controller->parameters[size_t(c.parameter)].name == w.name &&
                 c.expected == w.value;
        });
        // With only chop required, the list reads !walk and !idle; the mark means the parameter
        // must be false.
        if (!required) missing.push_back((w.value ? "" : "!") + std::string(w.name));
      }
      if (missing.empty()) continue;
      std::string from = t.fromAny ? "any state" : "";
      for (int f : t.from)
        from += (from.empty() ? "" : ", ") + Quoted(layer.states[size_t(f)].name);
      v.At(builder, "Animator.controller",
           Quoted(animator->controller.name()) + ": the transition from " + from + " to " +
               Quoted(to.name) + ", whose clip strikes, does not require " + QuotedList(missing) +
               "; a builder could swing away from any tower and strike the one it left");
    }
}

}  // namespace kale
