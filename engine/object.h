// Scene objects and their nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace kale {

class World;
class Component;
class GameObject;

// A flag a node raises whenever its world placement may change: the node or one above it moved,
// turned, was scaled or re-parented. Whoever keeps what a node's placement was (the physics)
// lowers it after reading the placement, and until it is raised again has nothing to look at.
struct PlacementWatch {
  bool moved = false;
  // Where a watch is listed as it is raised (none: only the flag), and for whom it watches.
  std::vector<PlacementWatch*>* raised = nullptr;
  void* owner = nullptr;
  PlacementWatch* next = nullptr;  // the next watch of the same node

  void Raise() {
    if (moved) return;
    moved = true;
    if (raised) raised->push_back(this);
  }
};

// Placement of a scene object: local position, rotation and scale under an optional parent.
class Node {
 public:
  explicit Node(GameObject& owner) : owner_(&owner) {}

  // World placement. A node without a parent stands where its own placement puts it, and is
  // read straight from it.
  Vec3 position() const {
    if (!parent_) return localPosition_;
    Refresh();
    if (positionDue_) PlacePosition();
    return worldPosition_;
  }
  void SetPosition(const Vec3& p);
  Quat rotation() const {
    if (!parent_) return localRotation_;
    Refresh();
    return worldRotation_;
  }
  void SetRotation(const Quat& q);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(Quat::Euler(degrees)); }
  // Product of the local scales up the hierarchy (exact without rotated non-uniform parents).
  Vec3 lossyScale() const {
    if (!parent_) return localScale_;
    Refresh();
    return worldScale_;
  }

  // Local placement, relative to the parent.
  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p) { PlaceLocalPosition(p); }
  const Quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q) { PlaceLocalRotation(q.Normalized()); }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(const Vec3& degrees) { PlaceLocalRotation(Quat::Euler(degrees)); }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s) {
    if (SameBits(s, localScale_)) return;
    localScale_ = s;
    MarkMovedKeeping(kPositionKept);
  }

  // Changes whenever the world placement (position, rotation or scale) may have changed: equal
  // stamps mean an unchanged placement.
  uint64_t placementStamp() const {
    Refresh();
    return stamp_;
  }

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  // Re-parents this node; with keepWorldPlacement its world position and rotation stay.
  void SetParent(GameObject* parent, bool keepWorldPlacement = true);
  int childCount() const { return int(children_.size()); }
  // Child i in hierarchy order; nullptr when out of range.
  GameObject* GetChild(int i) const;
  const std::vector<GameObject*>& children() const { return children_; }

  // Turns the node so that its forward points at `point`, with world up as up.
  void LookAt(const Vec3& point);
  // Moves along the node's own axes (rotation only, in world units).
  void Translate(const Vec3& delta) { SetPosition(position() + rotation() * delta); }
  void TranslateWorld(const Vec3& delta) { SetPosition(position() + delta); }
  // Turns about the node's own axes, by Euler degrees.
  void Rotate(const Vec3& degrees) { SetLocalRotation(localRotation_ * Quat::Euler(degrees)); }

  // Asks for the node's own and kept world placement to be brought near ahead of a read: a walk
  // over many nodes calls this a few nodes ahead, so that their loads overlap instead of
  // queueing.
  void Prefetch() const {
    __builtin_prefetch(&dirty_);
    __builtin_prefetch(&stamp_);
  }

  // Watches raised by every change of the world placement, until taken off (before the node
  // goes). A watch is raised as it is put on.
  void AddWatch(PlacementWatch& watch) const;
  void RemoveWatch(PlacementWatch& watch) const;

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;

  GameObject& gameObject() const { return *owner_; }

 private:
  friend class World;
  friend class GameObject;
  // The world placement is kept from the last read until this node or an ancestor moves: a
  // moved node marks its subtree (a dirty node's descendants are all dirty, so marking stops
  // there), and a read recomputes the node after its ancestors, by the same arithmetic as
  // without the cache.
  void MarkMoved() {
    if (!dirty_) MarkSubtree();
  }
  // What a change of the node's own placement leaves of its kept world placement: its world
  // position stands while only its own turn or scale changed, its world turn and scale while
  // only its own position did (nothing above it changed in either case).
  static constexpr uint8_t kPositionKept = 1;
  static constexpr uint8_t kTurnKept = 2;
  void MarkMovedKeeping(uint8_t kept) {
    bool wasKept = !dirty_;
    MarkMoved();
    kept_ = wasKept ? kept : uint8_t(kept_ & kept);
  }
  // A placement written again with the very same bits moves nothing: the node and its subtree
  // keep their kept world placement and stamps (the bits, not ==, so that a -0 stays a -0).
  void PlaceLocalPosition(const Vec3& p) {
    if (SameBits(p, localPosition_)) return;
    localPosition_ = p;
    MarkMovedKeeping(kTurnKept);
  }
  void PlaceLocalRotation(const Quat& q) {
    if (SameBits(q, localRotation_)) return;
    localRotation_ = q;
    MarkMovedKeeping(kPositionKept);
  }
  void MarkSubtree();
  void Refresh() const {
    if (dirty_) Recompute();
  }
  void Recompute() const;
  // Works out the kept world position a recompute left due: only what reads it pays for it.
  void PlacePosition() const;
  // The bit a child sets in its parent's record of children that may need marking (several
  // children may share one: marking one that did not need it changes nothing).
  static uint32_t ChildBit(const Node* child) {
    auto at = uint64_t(reinterpret_cast<uintptr_t>(child) / alignof(Node));
    return uint32_t(1) << ((at * 0x9e3779b97f4a7c15u) >> 59);
  }

  // What every step reads and writes of many nodes sits side by side at the node's start: the
  // flags, the own placement, the children to mark, the parent and the watches, then the kept
  // world placement and its stamp. (Aligning the node to a cache line measured slower: the larger
  // objects cost more memory traffic than the fewer lines per node saved.)
  mutable bool dirty_ = true;
  // While dirty: the parts of the kept world placement that still stand (kPositionKept,
  // kTurnKept), worked out again by the next read only where they do not.
  mutable uint8_t kept_ = 0;
  // While clean: whether the node only groups its children (at the origin, unturned, unscaled),
  // as its last recompute found. A clean node's ancestors are all clean, so a walk up from a
  // clean node reads this instead of testing each node's placement again.
  mutable bool plain_ = false;
  // While clean: the kept world position is still to be worked out from the placements above,
  // which stay as they are until the node is marked again.
  mutable bool positionDue_ = false;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  // The children that were worked out since this node was last marked, by ChildBit: only they
  // can hold a kept placement for a mark to spoil (every other child is marked already), so a
  // mark passes the rest by without reading them.
  mutable uint32_t cleanChildren_ = 0;
  GameObject* parent_ = nullptr;
  mutable PlacementWatch* watches_ = nullptr;

  mutable uint64_t stamp_ = 0;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  mutable Vec3 worldScale_ = Vec3::One();

  GameObject* owner_;
  std::vector<GameObject*> children_;
  // The last world turn set under a parent, the local one it gave, and the parent's stamp
  // then: set again under an unmoved parent (a soldier holding its heading), it gives the same
  // without being worked out again.
  uint64_t setRotationUnder_ = 0;
  Quat setRotationFrom_, setRotationTo_;
  // The last turn LookAt worked out, and the direction it was for: a soldier standing at its
  // target looks the very same way frame after frame.
  bool looked_ = false;
  Vec3 lookDirection_;
  Quat lookRotation_;
};

class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return *world_; }
  Node& node() { return node_; }
  const Node& node() const { return node_; }
  ObjectRef ref() const { return ObjectRef(this); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::string& tag() const;
  int tagId() const { return tag_; }
  // An undeclared tag is an authored-content error: logged, tag unchanged.
  void SetTag(std::string_view tag);
  bool CompareTag(std::string_view tag) const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Switching an object on runs pending creation steps of its subtree inside this call;
  // switching it off ends the timed routines of every component that goes inactive.
  void SetActive(bool active);

  // Components in their listed order.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const;
  // On this object or its children, depth-first; inactive objects are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // Adds a registered component; its creation step runs now if the object is active.
  template <class T>
  T& AddComponent();
  Component& AddComponent(std::unique_ptr<Component> component);

  // Position in creation order (smaller is older).
  uint64_t creationIndex() const { return creationIndex_; }
  bool destroyRequested() const { return destroyRequested_; }
  // "Root/Child/Grandchild", for messages.
  std::string Path() const;

 private:
  friend class World;
  friend class ObjectRef;
  friend class Node;

  // Sets activeInHierarchy_ of this object and its subtree from the own flags.
  void RefreshActive();

  World* world_;
  std::string name_;
  int tag_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // kept up to date by every change of a flag or a parent
  bool destroyRequested_ = false;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  uint64_t creationIndex_ = 0;
  Node node_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace kale
