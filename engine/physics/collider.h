// Colliders: the shapes of scene objects. A collider belongs to the nearest rigid body on its
// object or up the hierarchy and follows its own node's placement under that body (an animated
// child is a moving part of the body); with no body anywhere above it, it is static.
//
// A trigger collider does not push anything; it reports when an overlap with another collider
// begins, provided at least one of the two belongs to a rigid body. A solid collider collides
// with dynamic bodies.
//
// Layers thin out the reports: a collider on `layer` (0 to 31) reports nothing with colliders
// whose layer it, or they, list in `ignoreLayers` (soldiers' weapons ignore each other, so a
// crowd of soldiers costs no pairs among their blades).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace kale {

class RigidBody;

// A collider's shape in its node's own space, before the node's scale.
struct ColliderShape {
  enum class Kind { None, Box, Sphere, Capsule };
  Kind kind = Kind::None;
  Vec3 size;         // box: full size
  float radius = 0;  // sphere, capsule
  float height = 0;  // capsule: full height, caps included
  int axis = 1;      // capsule: 0 x, 1 y, 2 z

  static ColliderShape Box(const Vec3& size) { return {Kind::Box, size, 0, 0, 1}; }
  static ColliderShape Sphere(float radius) { return {Kind::Sphere, {}, radius, 0, 1}; }
  static ColliderShape Capsule(float radius, float height, int axis) {
    return {Kind::Capsule, {}, radius, height, axis};
  }
};

// Every field is written through its setter (content, `set` and copies too), so that the physics
// looks at a collider again only when something it reads changed.
class Collider : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger) { Set(isTrigger_, trigger); }
  const Vec3& center() const { return center_; }  // in the node's own space
  void SetCenter(const Vec3& center) { Set(center_, center); }
  int layer() const { return layer_; }
  void SetLayer(int layer) { Set(layer_, layer); }
  const std::vector<int>& ignoreLayers() const { return ignoreLayers_; }
  void SetIgnoreLayers(const std::vector<int>& layers) { Set(ignoreLayers_, layers); }

  // The shape; a bare Collider has none and takes no part. (Read by the physics every step for
  // every collider, so it is no virtual call: each kind of collider names its form.)
  ColliderShape shape() const;
  // The body this collider moves with; nullptr when it is static.
  RigidBody* attachedRigidBody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  enum class Form { None, Box, Sphere, Capsule, Mesh };
  explicit Collider(Form form) : form_(form) {}

 public:
  Collider() = default;

 protected:
  // Tells the physics, while it holds the collider, to look at it again in the next step.
  void Changed() {
    fieldsChanged_ = true;
    if (watch_) watch_->Raise();
  }
  template <class T>
  void Set(T& field, const T& value) {
    field = value;
    Changed();
  }

 private:
  friend class PhysicsWorld;
  Form form_ = Form::None;
  bool isTrigger_ = false;
  int layer_ = 0;
  Vec3 center_;
  std::vector<int> ignoreLayers_;
  uint64_t physicsId_ = 0;           // nonzero while registered with the physics world
  PlacementWatch* watch_ = nullptr;  // the physics' flag for it while registered
  // A setter ran since the physics last read the fields: while it stays false, they read as
  // they did then, and a collider that only moved is placed without reading them again.
  bool fieldsChanged_ = true;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Form::Box) {}
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& size) { Set(size_, size); }

 private:
  friend class Collider;
  Vec3 size_ = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Form::Sphere) {}
  float radius() const { return radius_; }
  void SetRadius(float radius) { Set(radius_, radius); }

 private:
  friend class Collider;
  float radius_ = 0.5f;
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Form::Capsule) {}
  float radius() const { return radius_; }
  void SetRadius(float radius) { Set(radius_, radius); }
  float height() const { return height_; }  // end to end, caps included
  void SetHeight(float height) { Set(height_, height); }
  CapsuleDirection direction() const { return direction_; }
  void SetDirection(CapsuleDirection direction) { Set(direction_, direction); }

 private:
  friend class Collider;
  float radius_ = 0.5f;
  float height_ = 2;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

// Ground pieces and other level geometry. There are no mesh assets, so the mesh is a box of
// `size` around `center`: a thin size in y makes a flat ground plate.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Form::Mesh) {}
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& size) { Set(size_, size); }

 private:
  friend class Collider;
  Vec3 size_ = Vec3::One();
};

inline ColliderShape Collider::shape() const {
  switch (form_) {
    case Form::None:
      break;
    case Form::Box:
      return ColliderShape::Box(static_cast<const BoxCollider*>(this)->size_);
    case Form::Sphere:
      return ColliderShape::Sphere(static_cast<const SphereCollider*>(this)->radius_);
    case Form::Capsule: {
      const auto* capsule = static_cast<const CapsuleCollider*>(this);
      return ColliderShape::Capsule(capsule->radius_, capsule->height_, int(capsule->direction_));
    }
    case Form::Mesh:
      return ColliderShape::Box(static_cast<const MeshCollider*>(this)->size_);
  }
  return {};
}

}  // namespace kale
