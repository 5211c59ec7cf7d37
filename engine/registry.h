// The component registry: the one schema of the game's data. Each component type declares, once
// and next to its class, its fields (each of a kind: value, object reference, component
// reference, template or list), properties bound to a getter and setter where the component has
// a rule for a value, its public operations and timed routines, and what its operations expect of
// authored data: the references they use (`.required`), what the objects those name must carry
// (`.carries`), the components it needs beside it (`.needs`), the ranges of its numbers
// (`.range`), and a validation function for rules that tie several fields together:
//
//   KALE_COMPONENT(AIManager)
//       .field("kale", &AIManager::kale).required("every delivery builds this castle")
//       .field("collectedBricks", &AIManager::collectedBricks)
//       .property("isKinematic", &RigidBody::isKinematic, &RigidBody::SetKinematic)  // (RigidBody)
//       .needs<NavAgent>("its walks use it")
//       .operation("ChopTower", &AIManager::ChopTower)
//       .routine("FillBase", &AIManager::FillBase)
//       .validate(CheckBuilder);
//
// The content loader, authored events, StartRoutine("Name"), the runner's probes, the content
// checker and any inspector read this table; nothing else looks members up by name. The scene
// object's own properties (name, tag, active, placement) are a table of the same kind
// (ObjectProperties()).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/field_traits.h"
#include "engine/routine.h"

namespace kale {

class Component;
class Validation;
struct ObjectDesc;

class FieldInfo {
 public:
  // The type's name is asked for when first needed, not at registration: an enumeration's names
  // may be declared in a file whose registrations run after this field's.
  FieldInfo(std::string name, std::string (*typeName)(), ValueKind kind, ValueKind element)
      : name_(std::move(name)), typeNameOf_(typeName), kind_(kind), element_(element) {}
  virtual ~FieldInfo() = default;

  const std::string& name() const { return name_; }
  const std::string& typeName() const {
    if (typeName_.empty()) typeName_ = typeNameOf_();
    return typeName_;
  }
  ValueKind kind() const { return kind_; }
  // For a list, the kind of its entries; for anything else, the field's own kind.
  ValueKind elementKind() const { return element_; }
  // True for a reference, a template, or a list of references.
  bool IsReference() const { return element_ != ValueKind::Plain; }
  // A property: its value is read and written through the component's getter and setter.
  virtual bool IsProperty() const { return false; }

  // Validates an authored value, rewriting references into their resolved form. "" when fine.
  virtual std::string Check(nlohmann::json& value, const LoadScope& scope) const = 0;
  // Applies a value that Check accepted.
  virtual void Apply(Component& c, const nlohmann::json& value,
                     const InstanceScope& scope) const = 0;
  // The current value as a probe prints it.
  virtual std::string Print(const Component& c) const = 0;
  // Sets the value from text (the runner's `set`); false when the text does not parse.
  virtual bool Parse(Component& c, std::string_view text, World& world) const = 0;
  // For reference fields: what the reference reads now.
  virtual FieldTarget Follow(const Component& c) const = 0;
  // Copies the value from one component to another of the same type, remapping references
  // into a cloned hierarchy.
  virtual void CopyValue(const Component& from, Component& to, const CloneMap& map) const = 0;
  // A reference or template that reads none, or a list with no entries; a value never is.
  virtual bool IsEmpty(const Component& c) const = 0;
  // What the field names now: one object or component, or each entry of a list that is set.
  virtual std::vector<FieldTarget> Targets(const Component& c) const = 0;
  // The template a template field holds (none for any other field).
  virtual Template TemplateOf(const Component& c) const = 0;
  // The numbers of a number or vector field (empty for any other).
  virtual std::vector<double> Numbers(const Component& c) const = 0;

 private:
  std::string name_;
  std::string (*typeNameOf_)();
  mutable std::string typeName_;
  ValueKind kind_;
  ValueKind element_;
};

// Who must set a reference that a component's operations use: whoever places the component in
// a level or scene (the level sets a builder's castle), or the component's own template (a
// ranged soldier's launcher names its own muzzle). A template checked on its own answers only
// for what it sets itself.
enum class SetBy { Placement, Template };

// A condition on one component (a team, a kind of soldier); empty: always.
using ComponentTest = std::function<bool(const Component&)>;

// A reference an operation uses (`required`), or what the object it names must carry.
struct FieldRule {
  const FieldInfo* field = nullptr;
  bool mustBeSet = false;                // left empty, that operation stops there
  std::vector<std::type_index> carries;  // components the target carries (type or subtype)
  std::string why;                       // what needs it, for the message
  SetBy by = SetBy::Placement;
  ComponentTest when;
};

// A component its own object must carry beside it.
struct SiblingRule {
  std::type_index type;
  std::string why;
  SetBy by = SetBy::Placement;
};

// A number field (each part of a vector field) that must lie in [min, max], or above min when
// `aboveMin`.
struct RangeRule {
  const FieldInfo* field = nullptr;
  double min = 0;
  bool aboveMin = false;
  double max = 0;
  std::string why;
};

// The animation parameters a component sets on the Animator of its own object. `numbered`:
// it also fires the triggers made of this prefix and a number ("b0", "b1", ...), as many as
// its validation function asks for.
struct AnimatorUse {
  std::vector<std::string> bools;
  std::vector<std::string> triggers;
  SetBy by = SetBy::Placement;
  std::string numbered;
};

using Validator = std::function<void(const Component&, Validation&)>;

struct OperationInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct RoutineInfo {
  std::string name;
  std::function<Routine(Component&)> start;
};

class TypeInfo {
 public:
  TypeInfo(std::string name, std::type_index cppType) : name_(std::move(name)), cpp_(cppType) {}

  const std::string& name() const { return name_; }
  std::type_index cppType() const { return cpp_; }
  std::unique_ptr<Component> Create() const;

  // Own entries first, then those of the registered base type.
  const FieldInfo* FindField(std::string_view name) const;
  const OperationInfo* FindOperation(std::string_view name) const;
  const RoutineInfo* FindRoutine(std::string_view name) const;
  const std::vector<std::unique_ptr<FieldInfo>>& fields() const { return fields_; }
  // Own operations and routines, in registration order (the base type's are its own).
  const std::vector<OperationInfo>& operations() const { return operations_; }
  const std::vector<RoutineInfo>& routines() const { return routines_; }
  // What the type's operations expect of authored data; own entries only (walk base() for the
  // rest).
  const std::vector<FieldRule>& fieldRules() const { return fieldRules_; }
  const std::vector<SiblingRule>& siblingRules() const { return siblingRules_; }
  const std::vector<RangeRule>& rangeRules() const { return rangeRules_; }
  const std::vector<Validator>& validators() const { return validators_; }
  const std::optional<AnimatorUse>& animatorUse() const { return animatorUse_; }
  // Fields whose listed objects the component switches on when the match starts, so that
  // they count as running though they are off at load.
  const std::vector<const FieldInfo*>& switchesOn() const { return switchesOn_; }
  const TypeInfo* base() const;
  // True when components of `other` are also components of this type (same type or subtype).
  bool Accepts(const TypeInfo& other) const;
  // The engine's steps that the type overrides (StepBits), so that the world calls only those.
  unsigned steps() const { return steps_; }

 private:
  template <class T>
  friend class TypeBuilder;
  friend class Registry;

  std::string name_;
  std::type_index cpp_;
  std::function<std::unique_ptr<Component>()> factory_;
  std::function<bool(const Component*)> isInstance_;
  std::vector<std::unique_ptr<FieldInfo>> fields_;
  std::vector<OperationInfo> operations_;
  std::vector<RoutineInfo> routines_;
  std::vector<FieldRule> fieldRules_;
  std::vector<SiblingRule> siblingRules_;
  std::vector<RangeRule> rangeRules_;
  std::vector<Validator> validators_;
  std::optional<AnimatorUse> animatorUse_;
  std::vector<const FieldInfo*> switchesOn_;
  std::optional<std::type_index> base_;
  mutable std::unique_ptr<Component> prototype_;
  unsigned steps_ = ~0u;
};

class Registry {
 public:
  static Registry& Get();

  TypeInfo& Declare(std::string name, std::type_index cppType);
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index cppType) const;
  template <class T>
  const TypeInfo* Of() const {
    return Find(std::type_index(typeid(T)));
  }
  std::vector<const TypeInfo*> All() const;

  // A rule on every component, whatever its type (the Animator's library checks the
  // parameters each component's animatorUse() sets).
  void DeclareComponentRule(Validator rule) { componentRules_.push_back(std::move(rule)); }
  const std::vector<Validator>& componentRules() const { return componentRules_; }

  // Rules on whole content files, declared by the game where the rule belongs.
  using RootRule = std::function<void(const GameObject& root, Validation&)>;
  using SceneRule = std::function<void(World& world, Validation&)>;
  using ElsewhereRule = std::function<std::vector<const GameObject*>(const World& world)>;
  // The root object of a level file.
  void DeclareLevelRule(RootRule rule) { levelRules_.push_back(std::move(rule)); }
  const std::vector<RootRule>& levelRules() const { return levelRules_; }
  // The app scene as created at start-up.
  void DeclareSceneRule(SceneRule rule) { sceneRules_.push_back(std::move(rule)); }
  const std::vector<SceneRule>& sceneRules() const { return sceneRules_; }
  // Objects of the created app scene that came from another file (the level it loads): they
  // answer in their own file.
  void DeclareLoadedElsewhere(ElsewhereRule rule) { elsewhere_.push_back(std::move(rule)); }
  const std::vector<ElsewhereRule>& loadedElsewhere() const { return elsewhere_; }
  // An object with this tag must carry a component of `type` (or a subtype).
  struct TagRule {
    std::string tag;
    std::type_index type;
    std::string why;
  };
  void DeclareTagRule(std::string tag, std::type_index type, std::string why) {
    tagRules_.push_back({std::move(tag), type, std::move(why)});
  }
  const std::vector<TagRule>& tagRules() const { return tagRules_; }

  // Rules that name what the registry does not hold (a type required beside another that was
  // never registered): empty when the schema is sound.
  std::vector<std::string> SchemaErrors() const;

 private:
  std::vector<Validator> componentRules_;
  std::vector<RootRule> levelRules_;
  std::vector<SceneRule> sceneRules_;
  std::vector<ElsewhereRule> elsewhere_;
  std::vector<TagRule> tagRules_;
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  // Hashed, not ordered: on ARM EABI type_info::before is no strict weak order across types in
  // and outside anonymous namespaces, so an ordered map could take two types for one.
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

namespace detail {

template <class T, class C, class M>
class MemberField final : public FieldInfo {
 public:
  MemberField(std::string name, M C::*member)
      : FieldInfo(std::move(name), &FieldTraits<M>::TypeName, FieldShape<M>::kKind,
                  FieldShape<M>::kElement),
        member_(member) {}

  std::string Check(nlohmann::json& value, const LoadScope& scope) const override {
    return FieldTraits<M>::Check(value, scope);
  }
  void Apply(Component& c, const nlohmann::json& value, const InstanceScope& scope) const override {
    FieldTraits<M>::Read(value, scope, Self(c));
  }
  std::string Print(const Component& c) const override { return FieldTraits<M>::Print(Self(c)); }
  bool Parse(Component& c, std::string_view text, World& world) const override {
    return FieldTraits<M>::Parse(text, world, Self(c));
  }
  FieldTarget Follow(const Component& c) const override { return FieldTraits<M>::Follow(Self(c)); }
  void CopyValue(const Component& from, Component& to, const CloneMap& map) const override {
    M& value = Self(to);
    value = Self(from);
    RemapClone(value, map);
  }
  bool IsEmpty(const Component& c) const override { return FieldShape<M>::Empty(Self(c)); }
  std::vector<FieldTarget> Targets(const Component& c) const override {
    std::vector<FieldTarget> out;
    FieldShape<M>::Targets(Self(c), out);
    return out;
  }
  Template TemplateOf(const Component& c) const override {
    if constexpr (std::is_same_v<M, Template>)
      return Self(c);
    else
      return Template();
  }
  std::vector<double> Numbers(const Component& c) const override {
    std::vector<double> out;
    FieldShape<M>::Numbers(Self(c), out);
    return out;
  }

 private:
  M& Self(Component& c) const { return static_cast<T&>(c).*member_; }
  const M& Self(const Component& c) const { return static_cast<const T&>(c).*member_; }
  M C::*member_;
};

// A value the component guards with a rule: read through its getter, written through its
// setter, from content, `set`, and copies alike.
template <class T, class V, class Get, class Set>
class PropertyField final : public FieldInfo {
 public:
  PropertyField(std::string name, Get get, Set set)
      : FieldInfo(std::move(name), &FieldTraits<V>::TypeName, FieldShape<V>::kKind,
                  FieldShape<V>::kElement),
        get_(get),
        set_(set) {}

  bool IsProperty() const override { return true; }
  std::string Check(nlohmann::json& value, const LoadScope& scope) const override {
    return FieldTraits<V>::Check(value, scope);
  }
  void Apply(Component& c, const nlohmann::json& value, const InstanceScope& scope) const override {
    V v = Value(c);
    FieldTraits<V>::Read(value, scope, v);
    Store(c, v);
  }
  std::string Print(const Component& c) const override { return FieldTraits<V>::Print(Value(c)); }
  bool Parse(Component& c, std::string_view text, World& world) const override {
    V v = Value(c);
    if (!FieldTraits<V>::Parse(text, world, v)) return false;
    Store(c, v);
    return true;
  }
  FieldTarget Follow(const Component& c) const override { return FieldTraits<V>::Follow(Value(c)); }
  void CopyValue(const Component& from, Component& to, const CloneMap& map) const override {
    V v = Value(from);
    RemapClone(v, map);
    Store(to, v);
  }
  bool IsEmpty(const Component& c) const override { return FieldShape<V>::Empty(Value(c)); }
  std::vector<FieldTarget> Targets(const Component& c) const override {
    std::vector<FieldTarget> out;
    FieldShape<V>::Targets(Value(c), out);
    return out;
  }
  Template TemplateOf(const Component& c) const override {
    if constexpr (std::is_same_v<V, Template>)
      return Value(c);
    else
      return Template();
  }
  std::vector<double> Numbers(const Component& c) const override {
    std::vector<double> out;
    FieldShape<V>::Numbers(Value(c), out);
    return out;
  }

 private:
  V Value(const Component& c) const { return (static_cast<const T&>(c).*get_)(); }
  void Store(Component& c, const V& v) const { (static_cast<T&>(c).*set_)(v); }
  Get get_;
  Set set_;
};

}  // namespace detail

// A step that T inherits from Component untouched names Component's own member.
template <class T>
constexpr unsigned OverriddenSteps() {
  unsigned steps = 0;
  if (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>)
    steps |= StepBits::kPhysicsStep;
  if (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) steps |= StepBits::kFrame;
  if (!std::is_same_v<decltype(&T::OnScreenUI), void (Component::*)()>)
    steps |= StepBits::kScreenUI;
  if (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(const Contact&)>)
    steps |= StepBits::kTriggerEnter;
  return steps;
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(&info) {
    info.factory_ = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info.isInstance_ = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    info.steps_ = OverriddenSteps<T>();
  }

  template <class M, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& field(const char* name, M C::*member) {
    info_->fields_.push_back(std::make_unique<detail::MemberField<T, C, M>>(name, member));
    return *this;
  }
  // A value with a rule: `getter` reads it, `setter` (taking the value or a const reference)
  // applies the rule whenever content, `set` or a copy writes it.
  template <class C, class R, class A>
  requires std::is_base_of_v<C, T> TypeBuilder& property(const char* name, R (C::*getter)() const,
                                                         void (C::*setter)(A)) {
    using V = std::remove_cvref_t<R>;
    static_assert(std::is_same_v<V, std::remove_cvref_t<A>>, "getter and setter disagree");
    info_->fields_.push_back(
        std::make_unique<detail::PropertyField<T, V, decltype(getter), decltype(setter)>>(
            name, getter, setter));
    return *this;
  }

  // --- what the operations expect of authored data; each applies to the last field declared ---

  // The last field is a reference an operation uses: left empty, `why` stops there.
  TypeBuilder& required(const char* why, SetBy by = SetBy::Placement,
                        std::function<bool(const T&)> when = {}) {
    FieldRule rule = Rule(why, by, std::move(when));
    rule.mustBeSet = true;
    info_->fieldRules_.push_back(std::move(rule));
    return *this;
  }
  // What the object the last field names (or the root of the template it holds) carries.
  template <class... Components>
  TypeBuilder& carries(const char* why, SetBy by = SetBy::Placement,
                       std::function<bool(const T&)> when = {}) {
    FieldRule rule = Rule(why, by, std::move(when));
    rule.carries = {std::type_index(typeid(Components))...};
    info_->fieldRules_.push_back(std::move(rule));
    return *this;
  }
  // The last field's numbers lie in [min, max] (above min with `aboveMin`).
  TypeBuilder& range(double min, double max, const char* why, bool aboveMin = false) {
    info_->rangeRules_.push_back({LastField(), min, aboveMin, max, why});
    return *this;
  }
  TypeBuilder& above(double min, double max, const char* why) {
    return range(min, max, why, /*aboveMin=*/true);
  }
  // The objects the last field (a list) names are switched on when the match starts.
  TypeBuilder& switchesOn() {
    info_->switchesOn_.push_back(LastField());
    return *this;
  }

  // --- the component as a whole ---

  // Each of Components must sit on the component's own object.
  template <class... Components>
  TypeBuilder& needs(const char* why, SetBy by = SetBy::Placement) {
    (info_->siblingRules_.push_back({std::type_index(typeid(Components)), why, by}), ...);
    return *this;
  }
  // The parameters the component sets on its own object's Animator.
  TypeBuilder& drivesAnimator(AnimatorUse use) {
    info_->animatorUse_ = std::move(use);
    return *this;
  }
  // A rule that ties several fields, or the objects they name, together.
  TypeBuilder& validate(void (*check)(const T&, Validation&)) {
    info_->validators_.push_back(
        [check](const Component& c, Validation& v) { check(static_cast<const T&>(c), v); });
    return *this;
  }
  // Lets a class register its private state from a static member of its own, declared in
  // the class with `friend class TypeBuilder<T>; static void Describe(TypeBuilder<T>&);`:
  //   KALE_COMPONENT(Kale).field(...).describe();
  TypeBuilder& describe() {
    T::Describe(*this);
    return *this;
  }
  template <class C>
  requires std::is_base_of_v<C, T> TypeBuilder& operation(const char* name, void (C::*fn)()) {
    info_->operations_.push_back({name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  template <class C>
  requires std::is_base_of_v<C, T> TypeBuilder& routine(const char* name, Routine (C::*fn)()) {
    info_->routines_.push_back({name, [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  // Inherits the fields, operations and routines registered for the base class B.
  template <class B>
  requires std::is_base_of_v<B, T> TypeBuilder& base() {
    info_->base_ = std::type_index(typeid(B));
    return *this;
  }

 private:
  const FieldInfo* LastField() const {
    if (info_->fields_.empty()) {
      std::fprintf(stderr, "%s: a rule before any field\n", info_->name_.c_str());
      std::abort();
    }
    return info_->fields_.back().get();
  }
  FieldRule Rule(const char* why, SetBy by, std::function<bool(const T&)> when) const {
    FieldRule rule;
    rule.field = LastField();
    rule.why = why;
    rule.by = by;
    if (when)
      rule.when = [when = std::move(when)](const Component& c) {
        return when(static_cast<const T&>(c));
      };
    return rule;
  }

  TypeInfo* info_;
};

template <class T>
TypeBuilder<T> DeclareComponent(const char* name) {
  TypeInfo& info = Registry::Get().Declare(name, std::type_index(typeid(T)));
  TypeBuilder<T> builder(info);
  return builder;
}

// The scene object's own properties, as content files write them, probes read and set them, and
// an inspector shows them: one table for the loader, the probes and the content checker.
struct ObjectProperty {
  std::string name;        // as probes and an inspector name it ("position" is the world's)
  std::string contentKey;  // as content files write it ("position" is local); empty: not authored
  std::string typeName;
  std::function<std::string(const GameObject&)> print;
  // Sets it from text: "" when set, else what is wrong. Empty for a read-only property.
  std::function<std::string(GameObject&, std::string_view, World&)> set;
  // Reads an authored value into the object's description: "" when fine, else what is wrong.
  std::function<std::string(const nlohmann::json&, ObjectDesc&)> read;
  // What makes a loaded value unplayable: "" when fine.
  std::function<std::string(const GameObject&)> check;
};
const std::vector<ObjectProperty>& ObjectProperties();
const ObjectProperty* FindObjectProperty(std::string_view name);

#define KALE_CONCAT_INNER(a, b) a##b
#define KALE_CONCAT(a, b) KALE_CONCAT_INNER(a, b)
// Registers a component type under its class name; chain .field/.operation/.routine after it.
#define KALE_COMPONENT(Type)                                                                      \
  [[maybe_unused]] static const ::kale::TypeBuilder<Type> KALE_CONCAT(kaleComponent_, __LINE__) = \
      ::kale::DeclareComponent<Type>(#Type)

}  // namespace kale
