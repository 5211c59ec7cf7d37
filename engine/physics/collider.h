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

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center;  // in the node's own space
  int layer = 0;
  std::vector<int> ignoreLayers;

  // The shape; a bare Collider has none and takes no part. (Read by the physics every step for
  // every collider, so it is no virtual call: each kind of collider names its form.)
  ColliderShape shape() const;
  // Whether shape() reads as `s`, a shape it gave before, without making it: only the fields of
  // its own form are compared.
  bool ShapeReads(const ColliderShape& s) const;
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

 private:
  friend class PhysicsWorld;
  Form form_ = Form::None;
  uint64_t physicsId_ = 0;  // nonzero while registered with the physics world
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Form::Box) {}
  Vec3 size = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Form::Sphere) {}
  float radius = 0.5f;
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Form::Capsule) {}
  float radius = 0.5f;
  float height = 2;  // end to end, caps included
  CapsuleDirection direction = CapsuleDirection::Y;
};

// Ground pieces and other level geometry. There are no mesh assets, so the mesh is a box of
// `size` around `center`: a thin size in y makes a flat ground plate.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Form::Mesh) {}
  Vec3 size = Vec3::One();
};

inline ColliderShape Collider::shape() const {
  switch (form_) {
    case Form::None:
      break;
    case Form::Box:
      return ColliderShape::Box(static_cast<const BoxCollider*>(this)->size);
    case Form::Sphere:
      return ColliderShape::Sphere(static_cast<const SphereCollider*>(this)->radius);
    case Form::Capsule: {
      const auto* capsule = static_cast<const CapsuleCollider*>(this);
      return ColliderShape::Capsule(capsule->radius, capsule->height, int(capsule->direction));
    }
    case Form::Mesh:
      return ColliderShape::Box(static_cast<const MeshCollider*>(this)->size);
  }
  return {};
}

inline bool Collider::ShapeReads(const ColliderShape& s) const {
  switch (form_) {
    case Form::None:
      return s.kind == ColliderShape::Kind::None;
    case Form::Box:
      return s.kind == ColliderShape::Kind::Box &&
             static_cast<const BoxCollider*>(this)->size == s.size;
    case Form::Sphere:
      return s.kind == ColliderShape::Kind::Sphere &&
             static_cast<const SphereCollider*>(this)->radius == s.radius;
    case Form::Capsule: {
      const auto* capsule = static_cast<const CapsuleCollider*>(this);
      return s.kind == ColliderShape::Kind::Capsule && capsule->radius == s.radius &&
             capsule->height == s.height && int(capsule->direction) == s.axis;
    }
    case Form::Mesh:
      return s.kind == ColliderShape::Kind::Box &&
             static_cast<const MeshCollider*>(this)->size == s.size;
  }
  return false;
}

}  // namespace kale
