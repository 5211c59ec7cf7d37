// The component registry: each component type declares, once and next to its class, its fields,
// its public operations and its timed routines:
//
//   KALE_COMPONENT(AIManager)
//       .field("collectedBricks", &AIManager::collectedBricks)
//       .operation("ChopTower", &AIManager::ChopTower)
//       .routine("FillBase", &AIManager::FillBase);
//
// The content loader, authored events, StartRoutine("Name"), the runner's probes and any
// inspector read this table; nothing else looks members up by name.
#pragma once

#include <functional>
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

class FieldInfo {
 public:
  // The type's name is asked for when first needed, not at registration: an enumeration's names
  // may be declared in a file whose registrations run after this field's.
  FieldInfo(std::string name, std::string (*typeName)())
      : name_(std::move(name)), typeNameOf_(typeName) {}
  virtual ~FieldInfo() = default;

  const std::string& name() const { return name_; }
  const std::string& typeName() const {
    if (typeName_.empty()) typeName_ = typeNameOf_();
    return typeName_;
  }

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

 private:
  std::string name_;
  std::string (*typeNameOf_)();
  mutable std::string typeName_;
};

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
  const TypeInfo* base() const;
  // True when components of `other` are also components of this type (same type or subtype).
  bool Accepts(const TypeInfo& other) const;
  // The engine's steps that the type overrides (StepBits), so that the world calls only those.
  unsigned steps() const { return steps_; }

 private:
  template <class T>
  friend class TypeBuilder;

  std::string name_;
  std::type_index cpp_;
  std::function<std::unique_ptr<Component>()> factory_;
  std::function<bool(const Component*)> isInstance_;
  std::vector<std::unique_ptr<FieldInfo>> fields_;
  std::vector<OperationInfo> operations_;
  std::vector<RoutineInfo> routines_;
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

 private:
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
      : FieldInfo(std::move(name), &FieldTraits<M>::TypeName), member_(member) {}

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

 private:
  M& Self(Component& c) const { return static_cast<T&>(c).*member_; }
  const M& Self(const Component& c) const { return static_cast<const T&>(c).*member_; }
  M C::*member_;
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
  TypeInfo* info_;
};

template <class T>
TypeBuilder<T> DeclareComponent(const char* name) {
  TypeInfo& info = Registry::Get().Declare(name, std::type_index(typeid(T)));
  TypeBuilder<T> builder(info);
  return builder;
}

#define KALE_CONCAT_INNER(a, b) a##b
#define KALE_CONCAT(a, b) KALE_CONCAT_INNER(a, b)
// Registers a component type under its class name; chain .field/.operation/.routine after it.
#define KALE_COMPONENT(Type)                                                                      \
  [[maybe_unused]] static const ::kale::TypeBuilder<Type> KALE_CONCAT(kaleComponent_, __LINE__) = \
      ::kale::DeclareComponent<Type>(#Type)

}  // namespace kale
