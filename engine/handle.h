// Weak handles: the only way game code keeps hold of scene objects and components across
// frames. A handle reads as none once its target has been destroyed (at the end of the frame in
// which the destroy took effect); testing, comparing or copying one never touches freed memory.
// Using a none handle throws MissingReference, which the engine catches at the boundary of the
// current step, call, contact or routine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kale {

class World;
class GameObject;
class Component;

// Thrown when game code uses a reference that is none.
class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void ThrowMissing(const char* what);

// A scene object's place in its world's table of objects, which handles read: a place taken
// again by a newer object has a newer generation, so an old handle to it reads as none.
struct ObjectSlot {
  GameObject* object = nullptr;
  uint32_t generation = 1;
};

// A handle to a scene object (and so to its node).
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(const GameObject* object);  // none for nullptr

  // The object, or nullptr when the handle is none.
  GameObject* TryGet() const {
    if (!slots_ || index_ >= slots_->size()) return nullptr;
    const ObjectSlot& slot = (*slots_)[index_];
    return slot.generation == generation_ ? slot.object : nullptr;
  }
  // The object; throws MissingReference when none.
  GameObject& Get() const {
    GameObject* o = TryGet();
    if (!o) ThrowMissing("scene object");
    return *o;
  }
  GameObject* operator->() const { return &Get(); }
  GameObject& operator*() const { return Get(); }
  explicit operator bool() const { return TryGet() != nullptr; }

  // Two handles are equal when they read the same object, or both read as none.
  bool operator==(const ObjectRef& o) const { return TryGet() == o.TryGet(); }

 private:
  const std::vector<ObjectSlot>* slots_ = nullptr;  // its world's table; lives as the world does
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Nodes belong one-to-one to scene objects, so a node reference is an object reference.
using NodeRef = ObjectRef;

// A handle to a component of type T (or a subtype). Components live exactly as long as their
// object, so the handle is valid while its object is.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* component);  // defined in component.h

  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
      : object_(o.object()), ptr_(o.TryGet()) {}

  T* TryGet() const { return object_.TryGet() ? ptr_ : nullptr; }
  T& Get() const {
    T* c = TryGet();
    if (!c) ThrowMissing("component");
    return *c;
  }
  T* operator->() const { return &Get(); }
  T& operator*() const { return Get(); }
  explicit operator bool() const { return TryGet() != nullptr; }
  bool operator==(const Ref& o) const { return TryGet() == o.TryGet(); }

  // The component's scene object (none when the component is).
  ObjectRef object() const { return TryGet() ? object_ : ObjectRef(); }

 private:
  ObjectRef object_;
  T* ptr_ = nullptr;
};

}  // namespace kale
