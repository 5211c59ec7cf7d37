// What content must hold for the match flow: the match and the loader's own fields, a level's
// root, the app scene as a whole, and the components that the game's tags stand for.
#include <cmath>
#include <sstream>

#include "builder/ai_manager.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "engine/animation/animator_checks.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/validation.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/level.h"
#include "match/my_game_manager.h"
#include "match/tester.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {

void CheckEntries(const Component& owner, std::string_view field,
                  const std::vector<ObjectRef>& list, Validation& v) {
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i])
      v.At(owner.gameObject(), FieldPath(owner, field, i),
           "left empty; the start of the match switches every entry");
}

// The labels and flashes the loader animates have the triggers it fires.
void CheckTriggers(const GameManager& g, Validation& v) {
  struct Use {
    std::string_view field;
    const Component* target;
    const char* trigger;
    const char* why;
  };
  const Use uses[] = {
      {"greenMeleeCreepText", g.greenMeleeCreepText.TryGet(), "scale",
       "a changed count pulses the label"},
      {"greenRangedCreepText", g.greenRangedCreepText.TryGet(), "scale",
       "a changed count pulses the label"},
      {"blueMeleeCreepText", g.blueMeleeCreepText.TryGet(), "scale",
       "a changed count pulses the label"},
      {"blueRangedCreepText", g.blueRangedCreepText.TryGet(), "scale",
       "a changed count pulses the label"},
      {"greenDiamondWhite", g.greenDiamondWhite.TryGet(), "color", "a hit on the base flashes it"},
      {"playerDiamondWhite", g.playerDiamondWhite.TryGet(), "color",
       "a hit on the base flashes it"},
  };
  for (const Use& use : uses) {
    if (!use.target) continue;
    const GameObject& target = use.target->gameObject();
    std::vector<std::string> missing = MissingTriggers(target, {use.trigger});
    if (!missing.empty())
      v.At(g.gameObject(), FieldPath(g, use.field),
           Quoted(target.Path()) + "'s animation controller has no trigger " + QuotedList(missing) +
               "; " + use.why);
  }
}

std::string Plain(float x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

// The app scene's life bars start at the fills the level sets; each must be its base's life over
// its cap, or the bar shows a wrong life until the base is first hit.
void CheckLifeBars(const GameObject& root, Validation& v) {
  const Level* level = root.GetComponent<Level>();
  const MyGameManager* m = level ? level->manager.TryGet() : nullptr;
  if (!m) return;
  struct Bar {
    std::string_view field;
    float fill;
    const AIManager* builder;
    std::string_view team;
  };
  const Bar bars[] = {{"playerFill", level->playerFill, m->blueAIManager.TryGet(), "blue"},
                      {"greenFill", level->greenFill, m->greenAIManager.TryGet(), "green"}};
  for (const Bar& bar : bars) {
    const Nexus* base = bar.builder ? bar.builder->myNexus.TryGet() : nullptr;
    if (!base || base->baseLife <= 0) continue;
    float shown = base->life / base->baseLife;
    if (std::abs(bar.fill - shown) <= 1e-3f) continue;
    v.At(root, FieldPath(*level, bar.field),
         "is " + Plain(bar.fill) + " but the " + std::string(bar.team) + " base " +
             Quoted(base->gameObject().Path()) + " starts at " + Plain(base->life) + " of " +
             Plain(base->baseLife) + " (" + Plain(shown) +
             "); its life bar would show a wrong life until the first hit");
  }
}

// A level's root: a Level, exactly one match, life bars that start at their bases' lives.
void CheckLevelRoot(const GameObject& root, Validation& v) {
  if (!root.GetComponent<Level>())
    v.At(root, "", "a level's root needs a Level; the loader finds the match through it");
  int matches = 0;
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    if (o->GetComponent<MyGameManager>()) ++matches;
    for (const GameObject* c : o->node().children())
      stack.push_back(c);
  }
  if (matches != 1)
    v.At(root, "", "holds " + std::to_string(matches) + " MyGameManager; a level has exactly one");
  CheckLifeBars(root, v);
}

// The copy of the level the app scene's loader made, if any.
const GameObject* LevelCopy(const World& world) {
  const GameManager* loader = world.FindObjectOfType<GameManager>();
  return loader ? loader->level.TryGet() : nullptr;
}

bool IsInside(const GameObject& o, const GameObject* root) {
  for (const GameObject* p = &o; p; p = p->node().parent())
    if (p == root) return true;
  return false;
}

// The app scene: one loader of its own, and a tuning panel (the match clock) somewhere.
void CheckAppScene(World& world, Validation& v) {
  const GameObject* levelCopy = LevelCopy(world);
  int loaders = 0, panels = 0;
  for (const auto& o : world.objects()) {
    if (o->GetComponent<GameManager>() && !IsInside(*o, levelCopy)) ++loaders;
    if (o->GetComponent<tester>()) ++panels;
  }
  if (loaders != 1)
    v.Add("the app scene holds " + std::to_string(loaders) + " GameManager; it needs exactly one");
  if (panels == 0)
    v.Add("neither the app scene nor its level holds a tester; the match clock lives there");
}

[[maybe_unused]] const bool kContentRulesDeclared = [] {
  Registry& r = Registry::Get();
  r.DeclareLevelRule(CheckLevelRoot);
  r.DeclareSceneRule(CheckAppScene);
  // The level the loader copied answers in its own file.
  r.DeclareLoadedElsewhere([](const World& world) {
    std::vector<const GameObject*> out;
    if (const GameObject* level = LevelCopy(world)) out.push_back(level);
    return out;
  });
  const std::type_index soldier(typeid(CornermanManager));
  const char* searched = "the enemy soldiers' search reads one from every object with that tag";
  r.DeclareTagRule(std::string(tags::kBlue), soldier, searched);
  r.DeclareTagRule(std::string(tags::kGreen), soldier, searched);
  for (std::string_view base : {tags::kBlueDiamond, tags::kGreenDiamond}) {
    r.DeclareTagRule(std::string(base), std::type_index(typeid(Nexus)),
                     "enemy weapons take its life");
    r.DeclareTagRule(std::string(base), std::type_index(typeid(Collider)),
                     "enemy weapons must touch it");
  }
  return true;
}();

}  // namespace

void CheckMatch(const MyGameManager& m, Validation& v) {
  if (!v.placed()) return;
  if (const GameObject* hp = m.HPTower.TryGet(); hp && hp->activeSelf())
    v.At(m.gameObject(), "MyGameManager.HPTower",
         Quoted(hp->Path()) + " is switched on at load; the match shows it at 30 s");
  CheckEntries(m, "closedObjects", m.closedObjects, v);
  CheckEntries(m, "toCloseObjects", m.toCloseObjects, v);
}

void CheckLoader(const GameManager& g, Validation& v) {
  if (!v.placed()) return;
  CheckTriggers(g, v);
  if (const Text* banner = g.endText.TryGet(); banner && banner->gameObject().activeSelf())
    v.At(g.gameObject(), "GameManager.endText",
         Quoted(banner->gameObject().Path()) +
             " is switched on at the start; the end sequences show it");
  CheckEntries(g, "closedObjects", g.closedObjects, v);
  CheckEntries(g, "toCloseObjects", g.toCloseObjects, v);
}

}  // namespace kale
