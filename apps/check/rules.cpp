/*
 * Applies the registry's rules to loaded objects and records what breaks them. CheckHierarchy,
 * CheckLevelRoot and CheckScene each build a Walk, which validators see as their Validation and
 * which passes problems on to Findings. CheckHierarchy first gathers the objects switched on
 * later, then goes down the tree, checking each object itself, then its components, then its
 * children. Templates named by fields are resolved through the Walk's Shelf, which copies them
 * into the scratch world, so that world must outlive the Walk.
 */
#include "apps/check/rules.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/parse.h"
#include "engine/registry.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale::check {

std::vector<std::string> RuleTableErrors() {
  return Registry::Get().SchemaErrors();
}

// Two problems are the same only if file, place and text all match. The linear search keeps the
// list in the order found, and lets callers report the same fault repeatedly without harm.
void Findings::Add(std::string where, std::string what) {
  Problem p{file_, std::move(where), std::move(what)};
  if (std::find(problems_.begin(), problems_.end(), p) == problems_.end())
    problems_.push_back(std::move(p));
}

void Findings::At(const GameObject& object, std::string_view field, std::string what) {
  std::string where = object.Path();
  if (!field.empty()) where += "/" + std::string(field);
  Add(std::move(where), std::move(what));
}

namespace {

// Copies the templates that content names, once each, to look at their roots as the game
// would make them.
class Shelf {
 public:
  explicit Shelf(World& scratch) : scratch_(scratch) {}

  // Returns null with `error` untouched for an unset template, and null with `error` filled when
  // loading fails. Failures are not stored, so each later use of the name tries again and gets the
  // error for its own field.
  const GameObject* Root(const Template& t, std::string& error) {
    if (!t) return nullptr;
    // A live object serves as a template too; the loader has checked that it exists.
    if (GameObject* source = t.source().TryGet()) return source;
    std::string name = t.name();
    if (auto it = copies_.find(name); it != copies_.end()) return it->second.TryGet();
    auto loaded = scratch_.content().LoadTemplate(name);
    if (!loaded.value) {
      error = loaded.error;
      return nullptr;
    }
    ObjectRef copy = scratch_.Copy(loaded.value);
    // Stored by name, so a template that many fields name is copied once per Shelf.
    copies_[name] = copy;
    return copy.TryGet();
  }

 private:
  World& scratch_;
  std::map<std::string, ObjectRef> copies_;
};

// Joins the state a rule may ask for (is this object placed, what does this template's root look
// like) with the place its problems go. Each Walk has its own Shelf, so copies are not shared
// between two Walks.
class Walk final : public Validation {
 public:
  Walk(World& scratch, Findings& findings) : shelf_(scratch), findings_(findings) {}

  bool placed() const override { return placed_; }
  void At(const GameObject& object, std::string_view field, std::string what) override {
    findings_.At(object, field, std::move(what));
  }
  void Add(std::string what) override { findings_.Add("", std::move(what)); }
  const GameObject* Root(const Component&, const Template& t, std::string& error) override {
    return shelf_.Root(t, error);
  }
  void SetPlaced(bool placed) { placed_ = placed; }
  Findings& findings() { return findings_; }

 private:
  Shelf shelf_;
  Findings& findings_;
  // Starts true, so level and scene rules, which run without SetPlaced, see placed() as true.
  bool placed_ = true;
};

// A rule set by placement is skipped while the current object is not placed. An empty `when` means
// the rule has no condition.
bool Applies(SetBy by, const ComponentTest& when, const Component& c, const Walk& walk) {
  if (by == SetBy::Placement && !walk.placed()) return false;
  return !when || when(c);
}

// The objects a reference names, for what they must carry: a template through its root.
std::vector<const GameObject*> Targets(const Component& c, const FieldInfo& f, Walk& walk,
                                       std::string& error) {
  std::vector<const GameObject*> out;
  if (f.kind() == ValueKind::Template) {
    if (const GameObject* root = walk.Root(c, f.TemplateOf(c), error)) out.push_back(root);
    return out;
  }
  for (const FieldTarget& t : f.Targets(c))
    out.push_back(t.object ? t.object : &t.component->gameObject());
  return out;
}

// Two separate demands: the field must be filled, and what it names must carry certain components.
// A rule may make either or both. An unset template resolves to no root and no error, so it is not
// also blamed for lacking components.
void CheckFieldRule(const Component& c, const FieldRule& rule, Walk& walk) {
  if (!Applies(rule.by, rule.when, c, walk)) return;
  const GameObject& self = c.gameObject();
  const FieldInfo& f = *rule.field;
  std::string at = FieldPath(c, f.name());
  if (rule.mustBeSet && f.IsEmpty(c)) walk.At(self, at, "left empty; " + rule.why);
  if (rule.carries.empty()) return;
  std::string error;
  std::vector<const GameObject*> targets = Targets(c, f, walk, error);
  if (!error.empty()) walk.At(self, at, error);
  for (const GameObject* target : targets) {
    // A template is named by the field's printed value, since its root may be a scratch copy whose
    // path means nothing to the author.
    std::string what = f.kind() == ValueKind::Template
                           ? "the template " + Quoted(f.Print(c)) + " has no "
                           : Quoted(target->Path()) + " has no ";
    for (std::type_index needed : rule.carries) {
      const TypeInfo* type = Registry::Get().Find(needed);
      if (type && !FindOfType(*target, *type))
        walk.At(self, at, what + type->name() + "; " + rule.why);
    }
  }
}

// Does not ask Applies, so templates and switched-off objects are held to ranges too. `owner` is
// the type that declares the rule, which may be a base of the component's type, and the message
// names that one. A field that yields no numbers fails.
void CheckRange(const Component& c, const TypeInfo& owner, const RangeRule& rule, Walk& walk) {
  std::vector<double> values = rule.field->Numbers(c);
  bool ok = !values.empty();
  for (double v : values)
    ok = ok && (rule.aboveMin ? v > rule.min : v >= rule.min) && v <= rule.max;
  if (!ok)
    walk.At(c.gameObject(), owner.name() + "." + rule.field->name(),
            "is " + rule.field->Print(c) + ", not " +
                RangeText(rule.min, rule.max, !rule.aboveMin) + "; " + rule.why);
}

void CheckComponent(const Component& c, Walk& walk) {
  const GameObject& self = c.gameObject();
  // Rules are declared per type, so the climb through the bases gives a derived component its
  // inherited rules as well as its own.
  for (const TypeInfo* t = &c.type(); t; t = t->base()) {
    for (const FieldRule& rule : t->fieldRules())
      CheckFieldRule(c, rule, walk);
    for (const RangeRule& rule : t->rangeRules())
      CheckRange(c, *t, rule, walk);
    for (const SiblingRule& rule : t->siblingRules()) {
      const TypeInfo* needed = Registry::Get().Find(rule.type);
      if (!Applies(rule.by, {}, c, walk) || !needed || FindOfType(self, *needed)) continue;
      walk.At(self, "",
              c.type().name() + " needs a " + needed->name() + " on its own object; " + rule.why);
    }
    for (const Validator& validate : t->validators())
      validate(c, walk);
  }
  // Outside the climb, so these run once per component however many bases it has.
  for (const Validator& validate : Registry::Get().componentRules())
    validate(c, walk);
}

void CheckObjectItself(const GameObject& o, Walk& walk) {
  for (const ObjectProperty& p : ObjectProperties())
    if (p.check)
      if (std::string what = p.check(o); !what.empty()) walk.At(o, "", what);
  // Tag rules work from tag to component: an object with the tag must carry the type, but one with
  // the type needs no tag.
  for (const Registry::TagRule& rule : Registry::Get().tagRules()) {
    if (o.tag() != rule.tag) continue;
    const TypeInfo* needed = Registry::Get().Find(rule.type);
    if (needed && !FindOfType(o, *needed))
      walk.At(o, "",
              "tagged " + Quoted(rule.tag) + " but carries no " + needed->name() + "; " + rule.why);
  }
}

// Objects that some component switches on when the match starts, though off at load.
std::set<const GameObject*> StartsLater(const World& world) {
  std::set<const GameObject*> out;
  for (const auto& o : world.objects())
    for (const auto& c : o->components())
      for (const TypeInfo* t = &c->type(); t; t = t->base())
        for (const FieldInfo* f : t->switchesOn())
          for (const FieldTarget& target : f->Targets(*c))
            if (target.object) out.insert(target.object);
  return out;
}

// `live`: the object runs in the game as it stands (placed, and on at load or at the start);
// anything else is a template or a stored record and answers only for what it sets itself.
void CheckObject(const GameObject& o, bool live, const std::set<const GameObject*>& startsLater,
                 Walk& walk) {
  // Must come before the checks, which read it through placed(). The recursion changes it for the
  // children, which is harmless only because they are visited last.
  walk.SetPlaced(live);
  CheckObjectItself(o, walk);
  for (const auto& c : o.components())
    CheckComponent(*c, walk);
  for (const GameObject* child : o.node().children())
    CheckObject(*child, live && (child->activeSelf() || startsLater.count(child) > 0), startsLater,
                walk);
}

}  // namespace

void CheckHierarchy(const GameObject& root, bool placed, World& scratch, Findings& findings) {
  Walk walk(scratch, findings);
  std::set<const GameObject*> startsLater = StartsLater(root.world());
  // With `placed` false nothing below can become live, so placement rules are skipped for the
  // whole tree.
  bool live = placed && (root.activeSelf() || startsLater.count(&root) > 0);
  CheckObject(root, live, startsLater, walk);
}

void CheckLevelRoot(const GameObject& root, World& scratch, Findings& findings) {
  Walk walk(scratch, findings);
  for (const auto& rule : Registry::Get().levelRules())
    rule(root, walk);
}

void CheckScene(World& world, World& scratch, Findings& findings) {
  Walk walk(scratch, findings);
  for (const auto& rule : Registry::Get().sceneRules())
    rule(world, walk);
}

// Keeps the order of the rules and does not drop repeats. The pointers belong to the world and are
// good only while its objects exist.
std::vector<const GameObject*> LoadedElsewhere(const World& world) {
  std::vector<const GameObject*> out;
  for (const auto& rule : Registry::Get().loadedElsewhere())
    for (const GameObject* o : rule(world))
      out.push_back(o);
  return out;
}

}  // namespace kale::check
