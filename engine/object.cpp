#include "engine/object.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/tags.h"
#include "engine/world.h"
#include "engine/world_access.h"

namespace kale {

// --- handles ---

void ThrowMissing(const char* what) {
  throw MissingReference(std::string("missing reference to a ") + what);
}

ObjectRef::ObjectRef(const GameObject* object) {
  if (!object) return;
  slots_ = &WorldAccess::Slots(*object->world_);
  index_ = object->slot_;
  generation_ = object->generation_;
}

// --- nodes ---

namespace {

constexpr uint32_t kOneBits = 0x3f800000;  // 1.0f

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

// A node that only groups its children: at the origin (+0 exactly), unturned and unscaled.
bool Plain(const Vec3& position, const Quat& rotation, const Vec3& scale) {
  uint32_t zeros = Bits(position.x) | Bits(position.y) | Bits(position.z) | Bits(rotation.x) |
                   Bits(rotation.y) | Bits(rotation.z);
  uint32_t ones = (Bits(rotation.w) ^ kOneBits) | (Bits(scale.x) ^ kOneBits) |
                  (Bits(scale.y) ^ kOneBits) | (Bits(scale.z) ^ kOneBits);
  return (zeros | ones) == 0;
}

bool Finite(const Vec3& v) {
  constexpr uint32_t kExponent = 0x7f800000;
  return (Bits(v.x) & kExponent) != kExponent && (Bits(v.y) & kExponent) != kExponent &&
         (Bits(v.z) & kExponent) != kExponent;
}

}  // namespace

// Through each node's local placement from this one up to the root (a loop, not a call per
// level: every collider's and every moved node's placement comes through here). A node that only
// groups its children hands a finite point on as the sums would: the scale by one and the turn
// by the unit quaternion add signed zeros, and the +0 position then leaves every zero a +0, which
// is what adding +0 does.
Vec3 Node::TransformPoint(const Vec3& local) const {
  Vec3 p = local;
  bool known = !dirty_;
  for (const Node* n = this; n; n = n->parent_ ? &n->parent_->node_ : nullptr) {
    bool plain = known ? n->plain_ : Plain(n->localPosition_, n->localRotation_, n->localScale_);
    if (plain && Finite(p))
      p = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    else
      p = n->localPosition_ + n->localRotation_ * Scale(n->localScale_, p);
  }
  return p;
}

// From the root down to this node, each node undoing its own local placement.
Vec3 Node::InverseTransformPoint(const Vec3& world) const {
  // A grouping node gives back a finite point without zeros as it came: undoing its +0 position
  // and unit turn changes nothing but the sign of a zero, and dividing by one nothing at all.
  bool known = !dirty_;
  auto undo = [known](const Node& n, const Vec3& q) -> Vec3 {
    if (q.x != 0 && q.y != 0 && q.z != 0 && Finite(q) &&
        (known ? n.plain_ : Plain(n.localPosition_, n.localRotation_, n.localScale_)))
      return q;
    Vec3 p = n.localRotation_.Inverse() * (q - n.localPosition_);
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(p.x, n.localScale_.x), safeDiv(p.y, n.localScale_.y),
            safeDiv(p.z, n.localScale_.z)};
  };
  constexpr int kChain = 16;
  const Node* chain[kChain];
  int depth = 0;
  const Node* n = this;
  for (; n && depth < kChain; n = n->parent_ ? &n->parent_->node_ : nullptr)
    chain[depth++] = n;
  // Deeper than the chain holds: the part above it first, the same way.
  Vec3 q = n ? n->InverseTransformPoint(world) : world;
  while (depth > 0)
    q = undo(*chain[--depth], q);
  return q;
}

namespace {
uint64_t nextPlacementStamp = 1;
}  // namespace

void Node::MarkSubtree() {
  dirty_ = true;
  kept_ = 0;
  for (PlacementWatch* w = watches_; w; w = w->next)
    w->Raise();
  // A child already dirty may keep parts of its placement, which this change above it spoils;
  // a child not worked out since the last mark is dirty and keeps nothing.
  uint32_t clean = cleanChildren_;
  if (!clean) return;
  cleanChildren_ = 0;
  for (GameObject* child : children_) {
    Node& c = child->node_;
    if (!(clean & ChildBit(&c))) continue;
    c.kept_ = 0;
    c.MarkMoved();
  }
}

void Node::Recompute() const {
  if (parent_) {
    const Node& p = parent_->node_;
    p.Refresh();
    p.cleanChildren_ |= ChildBit(this);
    if (!(kept_ & kPositionKept)) positionDue_ = true;
    if (!(kept_ & kTurnKept)) {
      worldRotation_ = (p.worldRotation_ * localRotation_).Normalized();
      worldScale_ = Scale(p.worldScale_, localScale_);
    }
  } else {
    worldPosition_ = localPosition_;
    positionDue_ = false;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  plain_ = Plain(localPosition_, localRotation_, localScale_);
  stamp_ = nextPlacementStamp++;
  dirty_ = false;
  kept_ = 0;
}

void Node::PlacePosition() const {
  worldPosition_ = parent_->node_.TransformPoint(localPosition_);
  positionDue_ = false;
}

void Node::AddWatch(PlacementWatch& watch) const {
  watch.next = watches_;
  watches_ = &watch;
  watch.Raise();
}

void Node::RemoveWatch(PlacementWatch& watch) const {
  for (PlacementWatch** at = &watches_; *at; at = &(*at)->next)
    if (*at == &watch) {
      *at = watch.next;
      watch.next = nullptr;
      return;
    }
}

void Node::SetPosition(const Vec3& p) {
  PlaceLocalPosition(parent_ ? parent_->node().InverseTransformPoint(p) : p);
}

// Under a parent, the local turn is worked out from the world one through the parent's turn,
// which is read anyway; with the same turn asked for under a parent whose stamp reads the same
// (every node above it as it was), that gives the same bits as last time.
void Node::SetRotation(const Quat& q) {
  if (!parent_) {
    PlaceLocalRotation(q.Normalized());
    return;
  }
  const Node& parent = parent_->node();
  uint64_t under = parent.placementStamp();
  if (under != setRotationUnder_ || !SameBits(q, setRotationFrom_)) {
    setRotationTo_ = (parent.rotation().Inverse() * q).Normalized();
    setRotationFrom_ = q;
    setRotationUnder_ = under;
  }
  PlaceLocalRotation(setRotationTo_);
}

void Node::SetParent(GameObject* parent, bool keepWorldPlacement) {
  if (parent == parent_) return;
  // Walks up from the new parent; meeting the owner, which may be the new parent itself, would
  // close a cycle and make every upward walk endless.
  for (GameObject* p = parent; p; p = p->node().parent_)
    if (p == owner_) {
      LogError("cannot make \"", owner_->Path(), "\" a child of its own descendant");
      return;
    }
  bool wasActive = owner_->activeInHierarchy();
  // Read before relinking, since later reads go through the new parent. The local scale is kept,
  // so the world scale may change.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  if (parent_) std::erase(parent_->node().children_, owner_);
  parent_ = parent;
  if (parent_) parent_->node().children_.push_back(owner_);
  MarkSubtree();
  owner_->RefreshActive();
  owner_->world().HierarchyChanged();
  if (keepWorldPlacement) {
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  bool isActive = owner_->activeInHierarchy();
  // Reported last, so whatever reacts to the switch finds the final parent and placement.
  if (wasActive != isActive) WorldAccess::OnActiveChanged(owner_->world(), *owner_, isActive);
}

GameObject* Node::GetChild(int i) const {
  return i >= 0 && size_t(i) < children_.size() ? children_[size_t(i)] : nullptr;
}

void Node::LookAt(const Vec3& point) {
  Vec3 dir = point - position();
  if (dir.SqrLength() < 1e-12f) return;
  if (!looked_ || !SameBits(dir, lookDirection_)) {
    looked_ = true;
    lookDirection_ = dir;
    lookRotation_ = Quat::LookRotation(dir, Vec3::Up());
  }
  SetRotation(lookRotation_);
}

// --- objects ---

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), node_(*this) {}

GameObject::~GameObject() = default;

const std::string& GameObject::tag() const {
  return TagName(tag_);
}

void GameObject::SetTag(std::string_view tag) {
  int id = FindTag(tag);
  if (id < 0) {
    LogError("tag \"", tag, "\" is not declared; \"", Path(), "\" keeps \"", this->tag(), "\"");
    return;
  }
  if (id == tag_) return;
  // Both the tag being left and the one being joined are reported, while tag_ still holds the old
  // one.
  WorldAccess::TagMembershipChanged(*world_, tag_);
  WorldAccess::TagMembershipChanged(*world_, id);
  tag_ = id;
}

bool GameObject::CompareTag(std::string_view tag) const {
  return TagName(tag_) == tag;
}

// Relies on the parent's flag being right already, so it works from the top down.
void GameObject::RefreshActive() {
  const GameObject* p = node_.parent();
  activeInHierarchy_ = activeSelf_ && (!p || p->activeInHierarchy_);
  for (GameObject* child : node_.children_)
    child->RefreshActive();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool parentActive = !node_.parent() || node_.parent()->activeInHierarchy();
  activeSelf_ = active;
  // Under an inactive parent only the own switch changes: the subtree is inactive before and
  // after, so there is nothing to report.
  if (parentActive) {
    RefreshActive();
    WorldAccess::OnActiveChanged(*world_, *this, active);
  }
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  // The reference is taken before ownership moves to the world's attach step; the pointer must not
  // be null.
  Component& c = *component;
  WorldAccess::AttachComponent(*world_, *this, std::move(component));
  return c;
}

std::string GameObject::Path() const {
  std::string path = name_;
  for (const GameObject* p = node_.parent(); p; p = p->node_.parent())
    path = p->name_ + "/" + path;
  return path;
}

}  // namespace kale
