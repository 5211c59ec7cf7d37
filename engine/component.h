// Components: the game's behaviour, attached to scene objects.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace kale {

class TypeInfo;
class Collider;

// The per-frame steps a component type may override (TypeInfo::steps()).
struct StepBits {
  static constexpr unsigned kPhysicsStep = 1;
  static constexpr unsigned kFrame = 2;
  static constexpr unsigned kScreenUI = 4;
  static constexpr unsigned kTriggerEnter = 8;
};

// A trigger contact as the receiving component sees it.
struct Contact {
  ObjectRef other;               // the other collider's scene object
  Ref<Component> otherCollider;  // the other collider itself
};

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Node& node() const { return object_->node(); }
  World& world() const { return object_->world(); }
  const TypeInfo& type() const { return *type_; }
  bool attached() const { return object_ != nullptr; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
  // The registered type, or nullptr while a component added by code is not yet attached.
  const TypeInfo* typeInfo() const { return type_; }

  template <class T>
  T* GetComponent() const {
    return object_->GetComponent<T>();
  }

  // Starts a registered routine by name; its first step runs inside this call. Refused, with a
  // log line, on an inactive object or for an unknown name.
  void StartRoutine(std::string_view name);
  void StartRoutine(Routine routine, std::string_view name = "routine");
  // Ends every run of every routine of this component (a run that stops itself ends at its
  // next wait).
  void StopAllRoutines();
  int runningRoutines() const { return runCount_; }

  // Calls a registered operation by name; false (and a log line) when there is none.
  bool CallOperation(std::string_view name);
  // What an authored event does with a name: calls the operation, or starts the routine, of
  // that name. False, silently, when the component registers neither.
  bool RespondTo(std::string_view name);

  // --- steps the engine calls; override what the component needs ---
  // Creation step: on copy or load, or when the object first becomes active.
  virtual void OnCreate() {}
  // Once, at the start of the first frame after creation while active and enabled.
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnTriggerEnter(const Contact&) {}
  virtual void OnQuit() {}
  virtual void OnPause(bool /*paused*/) {}
  // The screen UI pass (immediate-mode labels), after rendering.
  virtual void OnScreenUI() {}
  // Engine services hook these to register and unregister what they simulate.
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class World;
  friend class GameObject;

  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;  // creation step has run
  bool started_ = false;  // first-frame step has run
  bool live_ = false;     // OnEnable delivered, OnDisable not yet
  // Its runs, linked through the runs themselves, so that starting one grows no list.
  RoutineRun* runs_ = nullptr;
  int runCount_ = 0;
  void LinkRun(RoutineRun& run);
  void UnlinkRun(RoutineRun& run);
};

// A component looked up at run time, or a missing reference when there is none.
template <class T>
T& Require(T* component) {
  if (!component) ThrowMissing("component");
  return *component;
}

template <class T>
Ref<T>::Ref(T* component)
    : object_(component ? ObjectRef(&component->gameObject()) : ObjectRef()), ptr_(component) {}

namespace detail {
// Whether a component is a T, answered once per registered type and then read from a short
// list (a T has few concrete types), so that searches in every frame pay no dynamic_cast. The
// engine runs on one thread.
template <class T>
struct IsA {
  static bool Test(const Component& c) {
    const TypeInfo* type = c.typeInfo();
    if (!type) return dynamic_cast<const T*>(&c) != nullptr;
    for (const auto& [seenType, yes] : seen)
      if (seenType == type) return yes;
    bool yes = dynamic_cast<const T*>(&c) != nullptr;
    seen.emplace_back(type, yes);
    return yes;
  }
  // Room for every type a search meets, made before the first frame.
  static inline std::vector<std::pair<const TypeInfo*, bool>> seen = [] {
    std::vector<std::pair<const TypeInfo*, bool>> list;
    list.reserve(64);
    return list;
  }();
};

template <class T>
T* As(Component* c) {
  return IsA<T>::Test(*c) ? static_cast<T*>(c) : nullptr;
}
}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (T* t = detail::As<T>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (GameObject* child : node_.children()) {
    if (!includeInactive && !child->activeSelf()) continue;
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (const auto& c : components_)
    if (T* t = detail::As<T>(c.get())) out.push_back(t);
  for (GameObject* child : node_.children()) {
    if (!includeInactive && !child->activeSelf()) continue;
    auto more = child->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

template <class T>
T& GameObject::AddComponent() {
  auto component = std::make_unique<T>();
  T& ref = *component;
  AddComponent(std::move(component));
  return ref;
}

}  // namespace kale
