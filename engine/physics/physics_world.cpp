#include "engine/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace kale {

namespace {

// Bullet multiplies the frictions of the two sides: 0.6 each gives 0.36 per contact.
constexpr float kFriction = 0.6f;
// Below these speeds a dynamic body counts as at rest and its velocity reads exactly zero. The
// contact solver leaves a body on the ground trembling far below them, while gravity alone
// takes a body past them within one step.
constexpr float kRestSpeed = 1e-3f;
constexpr float kRestSpin = 1e-2f;
// A body at rest that the step moves less than this stays exactly where it was: the solver's
// last tremble on a resting contact is not motion.
constexpr float kRestCreep = 1e-4f;
// Closer than this, moving a compound child would only chase rounding.
constexpr float kChildTolerance = 1e-6f;
// Bullet needs shapes of some thickness; thinner sizes are rounded up to this.
constexpr float kMinHalfExtent = 0.0025f;

btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
Quat FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

struct Pose {
  Vec3 position;
  Quat rotation;
  bool operator==(const Pose&) const = default;
};

btTransform ToBt(const Pose& p) {
  return btTransform(ToBt(p.rotation), ToBt(p.position));
}

// `child` seen from `parent`.
Pose Relative(const Pose& parent, const Pose& child) {
  Quat inverse = parent.rotation.Inverse();
  return {inverse * (child.position - parent.position), (inverse * child.rotation).Normalized()};
}

// Within `distance` metres and about as many radians of each other.
bool NearlySame(const Pose& a, const Pose& b, float distance) {
  auto sqr = [](float x) { return x * x; };
  const Quat& p = a.rotation;
  const Quat& q = b.rotation;
  // q and -q are the same turn; a small turn of angle t moves the quaternion by about t / 2.
  float minus = sqr(p.x - q.x) + sqr(p.y - q.y) + sqr(p.z - q.z) + sqr(p.w - q.w);
  float plus = sqr(p.x + q.x) + sqr(p.y + q.y) + sqr(p.z + q.z) + sqr(p.w + q.w);
  return SqrDistance(a.position, b.position) < sqr(distance) &&
         std::min(minus, plus) < sqr(distance * 0.5f);
}

Pose NodePose(const Node& node) {
  return {node.position(), node.rotation()};
}

// A zero with its sign bit set.
bool NegativeZero(float f) {
  return f == 0 && std::signbit(f);
}

Pose ColliderPose(const Collider& c, const Node& node) {
  // With no centre the collider stands at its node's own position, which the node keeps: the
  // zero offset goes through the same sums and changes nothing but the sign of a zero, so only
  // a node placed at a negative zero has it worked out again.
  const Vec3& local = node.localPosition();
  if (c.center() == Vec3::Zero() && !NegativeZero(local.x) && !NegativeZero(local.y) &&
      !NegativeZero(local.z))
    return {node.position(), node.rotation()};
  return {node.TransformPoint(c.center()), node.rotation()};
}

// A collider's shape with its node's scale applied: what the Bullet shape is made from.
struct ScaledShape {
  ColliderShape::Kind kind = ColliderShape::Kind::None;
  Vec3 halfExtents;
  float radius = 0;
  float halfCylinder = 0;  // capsule: half the distance between the centres of its caps
  int axis = 1;
  bool operator==(const ScaledShape&) const = default;
};

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
  return a.kind == b.kind && a.size == b.size && a.radius == b.radius && a.height == b.height &&
         a.axis == b.axis;
}

ScaledShape ScaleShape(const ColliderShape& s, const Vec3& nodeScale) {
  Vec3 scale = Abs(nodeScale);
  ScaledShape out;
  out.kind = s.kind;
  switch (s.kind) {
    case ColliderShape::Kind::None:
      break;
    case ColliderShape::Kind::Box: {
      Vec3 half = Scale(Abs(s.size), scale) * 0.5f;
      out.halfExtents = {std::max(half.x, kMinHalfExtent), std::max(half.y, kMinHalfExtent),
                         std::max(half.z, kMinHalfExtent)};
      break;
    }
    case ColliderShape::Kind::Sphere:
      out.radius =
          std::max(std::abs(s.radius) * std::max({scale.x, scale.y, scale.z}), kMinHalfExtent);
      break;
    case ColliderShape::Kind::Capsule: {
      out.axis = std::clamp(s.axis, 0, 2);
      float axial = scale[out.axis];
      float radial = std::max(scale[(out.axis + 1) % 3], scale[(out.axis + 2) % 3]);
      out.radius = std::max(std::abs(s.radius) * radial, kMinHalfExtent);
      out.halfCylinder = std::max(0.0f, std::abs(s.height) * axial * 0.5f - out.radius);
      break;
    }
  }
  return out;
}

std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& s) {
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      return std::make_unique<btBoxShape>(ToBt(s.halfExtents));
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(s.radius);
    case ColliderShape::Kind::Capsule:
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, 2 * s.halfCylinder);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, 2 * s.halfCylinder);
      return std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfCylinder);
    case ColliderShape::Kind::None:
      break;
  }
  return std::make_unique<btEmptyShape>();
}

Vec3 LinearFactor(const RigidBody& b) {
  return {b.freezePositionX ? 0.0f : 1.0f, b.freezePositionY ? 0.0f : 1.0f,
          b.freezePositionZ ? 0.0f : 1.0f};
}

Vec3 AngularFactor(const RigidBody& b) {
  return {b.freezeRotationX ? 0.0f : 1.0f, b.freezeRotationY ? 0.0f : 1.0f,
          b.freezeRotationZ ? 0.0f : 1.0f};
}

using Pair = std::pair<uint64_t, uint64_t>;  // collider ids, older first

// What a body's step reads from its component, bit for bit: the mass, then a byte for each
// switch.
struct BodyInputs {
  uint32_t mass = 0;
  uint64_t flags = 0;
  bool operator==(const BodyInputs&) const = default;
};

BodyInputs InputsOf(const RigidBody& b, bool kinematic) {
  const bool bytes[8] = {b.useGravity,      b.freezePositionX, b.freezePositionY, b.freezePositionZ,
                         b.freezeRotationX, b.freezeRotationY, b.freezeRotationZ, kinematic};
  BodyInputs in;
  in.mass = std::bit_cast<uint32_t>(b.mass);
  std::memcpy(&in.flags, bytes, sizeof in.flags);
  return in;
}

// The bytes of an object a walk is about to read.
void PrefetchBytes(const void* p, size_t size) {
  const char* c = static_cast<const char*>(p);
  for (size_t at = 0; at < size; at += 64)
    __builtin_prefetch(c + at);
}

// Every step walks every record, each with its node and component elsewhere in memory: asking
// for those a few records ahead overlaps their loads.
constexpr size_t kAheadRecord = 8;
constexpr size_t kAheadNode = 4;
// The fields of a record that every step reads come first: its first two cache lines.
constexpr size_t kHotBytes = 128;
template <class Rec, class Part>
void PrefetchAhead(const std::vector<Rec*>& order, size_t i, Part part) {
  if (i + kAheadRecord < order.size()) PrefetchBytes(order[i + kAheadRecord], kHotBytes);
  if (i + kAheadNode < order.size()) part(*order[i + kAheadNode]);
}

}  // namespace

// Two Bullet worlds share the work. The simulation holds what pushes: each body with the solid
// colliders that belong to it as one compound shape, and each static solid collider as an
// object of its own. The overlap world holds every collider as its own object, placed where its
// node is after the step, and only keeps pairs that can report, so the broadphase does all the
// pruning and thousands of kinematic triggers cost little.
struct PhysicsWorld::Impl {
  struct ColliderRec {
    // What every step reads of every collider comes first, together.
    Collider* collider = nullptr;
    const Node* node = nullptr;  // the collider's node
    // Raised by the node when its placement may have changed since the step last read it.
    PlacementWatch watch;
    // Nothing changed in its last step: while its node, shape, centre, trigger flag, layers and
    // owner read the same, the step has nothing to do for it.
    bool settled = false;
    bool trigger = false;
    uint64_t settledStamp = 0;
    bool ownerKnown = false;  // foundOwner below
    uint32_t layerBit = 1;    // the collider's layer as a bit; 0 for a layer out of range
    uint32_t ignoreMask = 0;  // the layers it reports nothing with
    uint64_t ownerHierarchy = 0;
    Vec3 placedCenter;
    // What `scaled` was made from: unchanged, the shape is not worked out again.
    ColliderShape scaledFrom;

    uint64_t id = 0;
    uint64_t owner = 0;     // body id; 0 for a static collider
    bool resolved = false;  // owner, trigger, layers and shape have been looked at once
    ScaledShape scaled;
    uint64_t scaledStamp = 0;
    Vec3 scaledBy;        // the node's scale `pending` was made with
    ScaledShape pending;  // the shape as the node stands now
    std::unique_ptr<btCollisionShape> shape;
    Pose pose;
    uint64_t compoundOf = 0;                   // body whose compound holds the shape
    std::unique_ptr<btCollisionObject> fixed;  // a static solid collider in the simulation
    Pose fixedPose;
    std::unique_ptr<btCollisionObject> probe;  // in the overlap world
    Pose probePose;
    bool probeJoined = false;  // added to the overlap world since the last step
    bool probeMoved = false;   // placed anew (or added) in this step
    uint64_t probeStep = 0;    // the step that last listed it to be looked at after the step
    // Where the collider stands, kept while its node and centre (placedCenter) stay as they
    // were.
    Pose placed;
    uint64_t placedStamp = 0;
    // The body it belongs to (when ownerKnown), kept until a body comes on its object or above
    // it, that body goes, or a node changes parent (ownerHierarchy).
    uint64_t foundOwner = 0;
  };

  struct BodyRec {
    RigidBody* body = nullptr;
    uint64_t id = 0;
    // A sleeping kinematic body whose node, children and component read as they did at its
    // last step has nothing to do: what that step read.
    bool quiet = false;
    bool listedQuiet = false;  // in quietBodies
    BodyInputs quietInputs;
    bool childMoved = false;  // a child collider took another placement since the last step
    bool rebuild = true;      // its solid colliders changed: the compound is made again
    Node* node = nullptr;     // the body's node
    // Raised when the body may have something to do in the next step: its node or one above
    // moved (while the body is in the simulation), its colliders changed, its kinematic switch
    // turned, or it is not quiet.
    PlacementWatch watch;
    bool watchingNode = false;  // its watch is on its node
    uint64_t quietStamp = 0;
    uint64_t quietGravity = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> bullet;
    std::vector<uint64_t> solids;  // compound child i is collider solids[i]
    std::vector<Pose> childPoses;  // where each child sits in the body, as last set
    // What childPoses were worked out from: the body's placement and each child's, so that an
    // unmoved body with unmoved children costs comparisons. The records of the children stay
    // put until the body is built again.
    std::vector<ColliderRec*> solidRecs;
    std::vector<Pose> childInputs;
    Pose childrenPlacedAt;
    bool kinematic = false;  // as built
    // A kinematic body with nothing solid can push nothing and be pushed by nothing: it stays
    // out of the simulation (its colliders still report through the overlap world).
    bool inSimulation = false;
    float mass = 0;       // as applied
    Pose kinematicPose;   // last placement given to a kinematic body
    int stillSteps = 0;   // steps a kinematic body and its children have not moved
    bool asleep = false;  // a kinematic body put to sleep
    Pose written;         // node placement after the last write back
    bool hasWritten = false;
    Pose before;  // placement at the start of the step, for the frozen axes
    bool restingBefore = false;
    // The factors and gravity last given to Bullet; given again only when they change (or the
    // body is built or its mass changes, which reset what Bullet derives from them).
    bool propertiesApplied = false;
    Vec3 appliedLinear, appliedAngular, appliedGravity;
    // The colliders on its object and below, kept while no collider comes or goes and no node
    // changes parent.
    std::vector<ColliderRec*> below;
    uint64_t belowColliders = 0;
    uint64_t belowHierarchy = 0;
  };

  // A pair of leaves into a broadphase's cache as Bullet's own tree collider adds it: the lower
  // id first, counted among the step's new pairs.
  static void AddLeafPair(btDbvtBroadphase& broadphase, btDbvtProxy* a, btDbvtProxy* b) {
    if (a->m_uniqueId > b->m_uniqueId) std::swap(a, b);
    broadphase.m_paircache->addOverlappingPair(a, b);
    ++broadphase.m_newpairs;
  }

  // Lets the overlap world keep a pair only when it can report.
  struct OverlapFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* a = static_cast<const ColliderRec*>(
          static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
      auto* b = static_cast<const ColliderRec*>(
          static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
      return a && b && CanReport(*a, *b);
    }
  };

  // The overlap world's broadphase keeps colliders that ignore their own layer (the soldiers'
  // weapons and rockets) in a tree of their own and never looks for pairs inside it: a clump of
  // blades costs no walk over blade against blade. The others live in Bullet's two sets as
  // usual: only colliders that moved are refreshed each step, so those at rest (the ground,
  // standing bricks, soldiers waiting at home) migrate into Bullet's fixed set and cost nothing
  // until they move. A pair is looked for whenever either leaf changes: a blade's leaf against
  // both of Bullet's sets, another leaf against the blades' tree as well. (With colliders of
  // two or more such layers, which may report with each other, the blades' tree is searched
  // for a blade too.)
  struct AsideBroadphase : btDbvtBroadphase {
    // Finds the pairs of one leaf, as Bullet's own tree collider does.
    struct PairFinder : btDbvt::ICollide {
      AsideBroadphase* broadphase;
      btDbvtProxy* proxy;
      void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        AddLeafPair(*broadphase, static_cast<btDbvtProxy*>(a->data),
                    static_cast<btDbvtProxy*>(b->data));
      }
      void Process(const btDbvtNode* n) override { Process(n, proxy->leaf); }
    };

    static uint32_t AsideLayer(const void* userPtr) {
      auto* object = static_cast<const btCollisionObject*>(userPtr);
      auto* rec = static_cast<const ColliderRec*>(object->getUserPointer());
      return rec && (rec->ignoreMask & rec->layerBit) ? rec->layerBit : 0;
    }
    // An aside proxy's filter group (unused: the overlap filter decides) holds its layer.
    static constexpr int kAsideGroup = 1 << 20;
    // The stage of an aside proxy: in none of Bullet's stage lists, so never migrated.
    static constexpr int kAsideStage = STAGECOUNT + 1;
    static bool IsAside(const btBroadphaseProxy* p) {
      return (p->m_collisionFilterGroup & kAsideGroup) != 0;
    }
    bool SearchAside() const {
      int layers = 0;
      for (int count : asideCount)
        layers += count > 0;
      return layers > 1;
    }
    void Search(btDbvt& set, btDbvtProxy* proxy) {
      PairFinder finder;
      finder.broadphase = this;
      finder.proxy = proxy;
      set.collideTTpersistentStack(set.m_root, proxy->leaf, finder);
    }
    // The pairs of an aside leaf that changed.
    void FindPairs(btDbvtProxy* proxy) {
      Search(m_sets[DYNAMIC_SET], proxy);
      Search(m_sets[FIXED_SET], proxy);
      if (SearchAside()) Search(aside, proxy);
    }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int group, int mask,
                                   btDispatcher* dispatcher) override {
      uint32_t layer = AsideLayer(userPtr);
      if (!layer) {
        auto* proxy = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(
            aabbMin, aabbMax, shapeType, userPtr, group & ~kAsideGroup, mask, dispatcher));
        Search(aside, proxy);
        return proxy;
      }
      int index = std::countr_zero(layer);
      void* memory = btAlignedAlloc(sizeof(btDbvtProxy), 16);
      auto* proxy = new (memory) btDbvtProxy(aabbMin, aabbMax, userPtr, kAsideGroup | index, mask);
      proxy->stage = kAsideStage;
      proxy->m_uniqueId = ++m_gid;
      proxy->leaf = aside.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
      ++asideCount[index];
      FindPairs(proxy);
      return proxy;
    }

    void destroyProxy(btBroadphaseProxy* p, btDispatcher* dispatcher) override {
      if (!IsAside(p)) {
        btDbvtBroadphase::destroyProxy(p, dispatcher);
        return;
      }
      --asideCount[p->m_collisionFilterGroup & 31];
      auto* proxy = static_cast<btDbvtProxy*>(p);
      aside.remove(proxy->leaf);
      m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
      proxy->~btDbvtProxy();
      btAlignedFree(proxy);
      m_needcleanup = true;
    }

    void setAabb(btBroadphaseProxy* p, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher*) override {
      auto* proxy = static_cast<btDbvtProxy*>(p);
      btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
      btDbvtVolume roomy = aabb;
      roomy.Expand(btVector3(kMargin, kMargin, kMargin));
      bool changed = true;
      if (IsAside(p)) {
        if (proxy->leaf->volume.Contain(aabb))
          changed = false;
        else
          aside.update(proxy->leaf, roomy);
      } else {
        // As Bullet moves a leaf, with a roomier margin: a resting leaf comes back into the
        // dynamic set, and one whose box left its leaf is placed again.
        if (proxy->stage == STAGECOUNT) {
          m_sets[FIXED_SET].remove(proxy->leaf);
          proxy->leaf = m_sets[DYNAMIC_SET].insert(roomy, proxy);
        } else if (proxy->leaf->volume.Contain(aabb)) {
          changed = false;
        } else {
          m_sets[DYNAMIC_SET].update(proxy->leaf, roomy);
        }
        // Listed in this stage again: only a leaf left alone for a while goes to rest.
        ListRemove(proxy, m_stageRoots[proxy->stage]);
        proxy->stage = m_stageCurrent;
        ListAppend(proxy, m_stageRoots[m_stageCurrent]);
      }
      // A resting leaf is made from these.
      proxy->m_aabbMin = aabbMin;
      proxy->m_aabbMax = aabbMax;
      if (!changed) return;
      m_needcleanup = true;
      if (IsAside(p)) {
        FindPairs(proxy);
      } else {
        Search(m_sets[FIXED_SET], proxy);
        Search(m_sets[DYNAMIC_SET], proxy);
        Search(aside, proxy);
      }
    }

    // Bullet's per-step pass, which tidies each tree by taking a leaf out and putting it back
    // in at every step, does so only for large trees: here no result depends on the shape
    // of a tree (a leaf's pairs are looked up wherever it sits, a pair is handed to the narrow
    // phase only where its boxes meet, and the step's overlaps are sorted), so a small tree is
    // left as its inserts made it. Leaves left alone long enough still go to rest in the fixed
    // set, and pairs whose leaves parted are still cleared a few at a time, as Bullet does.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override {
      if (m_sets[DYNAMIC_SET].m_leaves >= kTidyLeaves) m_sets[DYNAMIC_SET].optimizeIncremental(1);
      if (m_sets[FIXED_SET].m_leaves >= kTidyLeaves && m_fixedleft > 0) {
        m_sets[FIXED_SET].optimizeIncremental(1);
        --m_fixedleft;
      }
      m_stageCurrent = (m_stageCurrent + 1) % STAGECOUNT;
      btDbvtProxy* current = m_stageRoots[m_stageCurrent];
      if (current) {
        do {
          btDbvtProxy* next = current->links[1];
          ListRemove(current, m_stageRoots[current->stage]);
          ListAppend(current, m_stageRoots[STAGECOUNT]);
          m_sets[DYNAMIC_SET].remove(current->leaf);
          btDbvtVolume volume = btDbvtVolume::FromMM(current->m_aabbMin, current->m_aabbMax);
          current->leaf = m_sets[FIXED_SET].insert(volume, current);
          current->stage = STAGECOUNT;
          current = next;
        } while (current);
        m_fixedleft = m_sets[FIXED_SET].m_leaves;
        m_needcleanup = true;
      }
      if (m_needcleanup) {
        btBroadphasePairArray& pairs = m_paircache->getOverlappingPairArray();
        if (pairs.size() > 0) {
          int count = std::min(pairs.size(), std::max(m_newpairs, pairs.size() * m_cupdates / 100));
          for (int i = 0; i < count; ++i) {
            btBroadphasePair& pair = pairs[(m_cid + i) % pairs.size()];
            auto* pa = static_cast<btDbvtProxy*>(pair.m_pProxy0);
            auto* pb = static_cast<btDbvtProxy*>(pair.m_pProxy1);
            if (!Intersect(pa->leaf->volume, pb->leaf->volume)) {
              if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
              m_paircache->removeOverlappingPair(pa, pb, dispatcher);
              --count;
              --i;
            }
          }
          m_cid = pairs.size() > 0 ? (m_cid + count) % pairs.size() : 0;
        }
      }
      ++m_pid;
      m_newpairs = 1;
      m_needcleanup = false;
      performDeferredRemoval(dispatcher);
    }

    static void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
      item->links[0] = nullptr;
      item->links[1] = list;
      if (list) list->links[0] = item;
      list = item;
    }
    static void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
      if (item->links[0])
        item->links[0]->links[1] = item->links[1];
      else
        list = item->links[1];
      if (item->links[1]) item->links[1]->links[0] = item->links[0];
    }

    // Room around a moving leaf: a collider that moves a little each step (a walking soldier,
    // a swung blade) is placed in the tree again every few steps rather than every step. The
    // pairs this finds early cost a box test each step until their boxes meet (NearCallback).
    // Which pairs are kept early changes nothing reported: a pair is looked at only where the
    // boxes meet, and from this step's placements alone. Half a metre of room: in a match the
    // tree work saved outweighs the extra box tests; in a dense clump of 100 to 300 soldiers
    // (bench_crowd) it costs about 6 % over a quarter of a metre.
    static constexpr btScalar kMargin = btScalar(0.5);
    // A tree of fewer leaves costs more to tidy at every step than its untidiness costs; in a
    // crowd of thousands of soldiers, tidying pays.
    static constexpr int kTidyLeaves = 512;
    btDbvt aside;  // the leaves of colliders that ignore their own layer
    int asideCount[32] = {};
  };

  static const ColliderRec& RecOf(const void* collisionObject) {
    return *static_cast<const ColliderRec*>(
        static_cast<const btCollisionObject*>(collisionObject)->getUserPointer());
  }

  // The simulation's broadphase: Bullet's own, trees and all, with one saving. A kinematic body
  // pairs only with dynamic bodies, yet Bullet's search for its pairs walks every leaf near it
  // (in a crowd, every soldier around it). Its tree is kept exactly as Bullet keeps it, and its
  // pairs are added in the order Bullet's walk would add them, so every step is the same; only
  // the walk is replaced. Bullet's clean-up looks at as many pairs as the step's walks met
  // leaves (at most all of them), so the other leaves are still counted, but only until there
  // are as many as pairs: past that, the count makes no difference.
  struct SimBroadphase : btDbvtBroadphase {
    SimBroadphase() {
      partners.reserve(256);
      met.reserve(256);
      stack.reserve(256);
    }

    static bool CanPairWithKinematic(const btBroadphaseProxy* p) {
      return (p->m_collisionFilterGroup & btBroadphaseProxy::DefaultFilter) &&
             (p->m_collisionFilterMask & btBroadphaseProxy::KinematicFilter);
    }
    static bool IsKinematic(const btBroadphaseProxy* p) {
      return p->m_collisionFilterGroup == btBroadphaseProxy::KinematicFilter &&
             p->m_collisionFilterMask == btBroadphaseProxy::DefaultFilter;
    }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int group, int mask,
                                   btDispatcher* dispatcher) override {
      auto* proxy = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(
          aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
      if (CanPairWithKinematic(proxy)) partners.push_back(proxy);
      return proxy;
    }

    void destroyProxy(btBroadphaseProxy* p, btDispatcher* dispatcher) override {
      if (CanPairWithKinematic(p)) std::erase(partners, static_cast<btDbvtProxy*>(p));
      btDbvtBroadphase::destroyProxy(p, dispatcher);
    }

    void setAabb(btBroadphaseProxy* p, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override {
      if (!IsKinematic(p) || m_deferedcollide) {
        btDbvtBroadphase::setAabb(p, aabbMin, aabbMax, dispatcher);
        return;
      }
      // Bullet moves the leaf as always, but defers its walk; whether it would have walked
      // shows in the clean-up flag it raises.
      bool cleanup = m_needcleanup;
      m_needcleanup = false;
      m_deferedcollide = true;
      btDbvtBroadphase::setAabb(p, aabbMin, aabbMax, dispatcher);
      m_deferedcollide = false;
      bool walk = m_needcleanup;
      m_needcleanup = cleanup || walk;
      if (walk) FindPairs(static_cast<btDbvtProxy*>(p));
    }

    // Bullet's tree collider.
    struct Walker : btDbvt::ICollide {
      SimBroadphase* broadphase;
      void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        AddLeafPair(*broadphase, static_cast<btDbvtProxy*>(a->data),
                    static_cast<btDbvtProxy*>(b->data));
      }
    };

    void FindPairs(btDbvtProxy* proxy) {
      for (const btDbvtProxy* partner : partners)
        if (partner->stage == STAGECOUNT) {
          // A partner at rest in the fixed set (none is: dynamic bodies never sleep): Bullet's
          // own walks.
          Walker walker;
          walker.broadphase = this;
          m_sets[FIXED_SET].collideTTpersistentStack(m_sets[FIXED_SET].m_root, proxy->leaf, walker);
          m_sets[DYNAMIC_SET].collideTTpersistentStack(m_sets[DYNAMIC_SET].m_root, proxy->leaf,
                                                       walker);
          return;
        }
      // Every leaf the kinematic body can pair with is in the dynamic set: the walk would meet
      // those its leaf touches in the order of the tree, the second child's side first.
      met.clear();
      for (btDbvtProxy* partner : partners)
        if (Intersect(partner->leaf->volume, proxy->leaf->volume)) met.push_back(partner);
      if (met.size() > 1)
        std::sort(met.begin(), met.end(), [](const btDbvtProxy* a, const btDbvtProxy* b) {
          return WalkedBefore(a->leaf, b->leaf);
        });
      for (btDbvtProxy* partner : met)
        AddLeafPair(*this, partner, proxy);
      // The other leaves the walk would meet count too, but only until there are as many as
      // pairs: from there on the count no longer matters (each pair added later adds one).
      int enough = m_paircache->getNumOverlappingPairs();
      Count(m_sets[FIXED_SET].m_root, proxy->leaf, enough);
      Count(m_sets[DYNAMIC_SET].m_root, proxy->leaf, enough);
    }

    void Count(const btDbvtNode* root, const btDbvtNode* leaf, int enough) {
      if (!root) return;
      stack.clear();
      stack.push_back(root);
      while (!stack.empty() && m_newpairs < enough) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (n == leaf || !Intersect(n->volume, leaf->volume)) continue;
        if (n->isinternal()) {
          stack.push_back(n->childs[0]);
          stack.push_back(n->childs[1]);
        } else if (!CanPairWithKinematic(static_cast<const btDbvtProxy*>(n->data))) {
          ++m_newpairs;
        }
      }
    }

    // Whether Bullet's walk of a tree meets leaf a before leaf b: below the node where their
    // paths part, the side of the second child goes first.
    static bool WalkedBefore(const btDbvtNode* a, const btDbvtNode* b) {
      int depthA = Depth(a), depthB = Depth(b);
      while (depthA > depthB)
        a = Up(a, depthA);
      while (depthB > depthA)
        b = Up(b, depthB);
      if (a == b) return false;  // one below the other: cannot happen for two leaves
      while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
      }
      return a->parent->childs[1] == a;
    }
    static int Depth(const btDbvtNode* n) {
      int depth = 0;
      for (; n->parent; n = n->parent)
        ++depth;
      return depth;
    }
    static const btDbvtNode* Up(const btDbvtNode* n, int& depth) {
      --depth;
      return n->parent;
    }

    std::vector<btDbvtProxy*> partners;  // the proxies a kinematic body can pair with
    std::vector<btDbvtProxy*> met;
    std::vector<const btDbvtNode*> stack;
  };

  // Bullet's simulation, which walks every object it holds at each step to refresh the boxes of
  // those awake and save the placements of kinematic bodies awake. Static colliders and
  // kinematic bodies asleep are most of them, and neither walk does anything for them: here
  // both walk only the bodies that SyncBodies left awake for the step, the boxes in the order
  // of Bullet's own list.
  // A body of the simulation. Bullet works out a kinematic body's speed from how far it moved
  // at the start of every step, yet reads it only where the body has contacts to solve, which
  // in a match is seldom: the body keeps where the step began instead, and its speed is worked
  // out, by Bullet's own call on the same placements, only when the solver is about to read it.
  struct SimBody : btRigidBody {
    using btRigidBody::btRigidBody;

    // Bullet's save of a kinematic placement, with the speed left owed.
    void SavePlacement(btScalar step) {
      if (step == 0) return;
      owed = true;
      owedFrom = m_interpolationWorldTransform;
      owedStep = step;
      m_interpolationWorldTransform = m_worldTransform;
    }
    // The speed the last save would have given, from the same placements.
    void PaySpeed() {
      if (!owed) return;
      owed = false;
      m_interpolationWorldTransform = owedFrom;
      saveKinematicState(owedStep);
    }

    bool owed = false;
    btTransform owedFrom;
    btScalar owedStep = 0;
    int nonStaticIndex = -1;  // where it sits in the simulation's list of moving bodies
  };

  struct Simulation : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    std::vector<btRigidBody*> awake;       // dynamic bodies and kinematic ones not asleep
    std::vector<SimBody*> awakeKinematic;  // of those, the kinematic ones

    // Bullet looks a body up in its list of moving bodies to take it out, so a world emptied
    // of thousands takes a time that grows with their square: each body keeps where it sits,
    // and is taken out as Bullet takes it out, the last body moving into its place.
    void addRigidBody(btRigidBody* body, int group, int mask) override {
      btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
      int last = m_nonStaticRigidBodies.size() - 1;
      if (last >= 0 && m_nonStaticRigidBodies[last] == body)
        static_cast<SimBody*>(body)->nonStaticIndex = last;
    }
    void removeRigidBody(btRigidBody* body) override {
      auto* b = static_cast<SimBody*>(body);
      int at = b->nonStaticIndex;
      int last = m_nonStaticRigidBodies.size() - 1;
      if (at < 0 || at > last || m_nonStaticRigidBodies[at] != body) {
        btDiscreteDynamicsWorld::removeRigidBody(body);
        return;
      }
      m_nonStaticRigidBodies.swap(at, last);
      static_cast<SimBody*>(m_nonStaticRigidBodies[at])->nonStaticIndex = at;
      m_nonStaticRigidBodies.pop_back();
      b->nonStaticIndex = -1;
      btCollisionWorld::removeCollisionObject(body);
    }

    void saveKinematicState(btScalar timeStep) override {
      for (SimBody* body : awakeKinematic)
        body->SavePlacement(timeStep);
    }

    // The solver reads the speed of each body with contacts (with none yet, too).
    void solveConstraints(btContactSolverInfo& solverInfo) override {
      btDispatcher& dispatcher = *getDispatcher();
      for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
        for (const btCollisionObject* o : {m.getBody0(), m.getBody1()})
          if (o->isKinematicObject())
            static_cast<SimBody*>(const_cast<btCollisionObject*>(o))->PaySpeed();
      }
      btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    }

    void updateAabbs() override {
      std::sort(awake.begin(), awake.end(), [](const btRigidBody* a, const btRigidBody* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
      });
#ifndef NDEBUG
      int active = 0, listed = 0;
      for (int i = 0; i < m_collisionObjects.size(); ++i)
        active += m_collisionObjects[i]->isActive();
      for (const btRigidBody* body : awake)
        listed += body->isActive();
      if (active != listed) std::abort();  // an object woke that no body knows of
#endif
      for (btRigidBody* body : awake)
        if (body->isActive()) updateSingleAabb(body);
    }
  };

  // Colliders touch only where their boxes (with Bullet's contact threshold) meet: a pair whose
  // boxes are apart is not handed to the narrow phase, and its cleared contacts say so.
  // A pair already looked at, of which neither side moved, keeps what it found.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info) {
    const btBroadphaseProxy* a = pair.m_pProxy0;
    const btBroadphaseProxy* b = pair.m_pProxy1;
    if (pair.m_algorithm && !RecOf(a->m_clientObject).probeMoved &&
        !RecOf(b->m_clientObject).probeMoved)
      return;
    if (!TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) return;
    if (pair.m_algorithm && MarkOneBoxInsideTheOther(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  }

  // A box wholly inside another, with room to spare on every side, touches it: Bullet's box
  // against box would find them overlapping along every axis and report a contact inside. The
  // common case is a weapon swung within the trigger of the base its soldier waits at, every
  // step. Its contact stands for what the narrow phase would find (only whether the pair
  // touches is read), so the pair's cleared contacts say it touches.
  static bool MarkOneBoxInsideTheOther(btBroadphasePair& pair) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCollisionShape* sa = a->getCollisionShape();
    const btCollisionShape* sb = b->getCollisionShape();
    if (sa->getShapeType() != BOX_SHAPE_PROXYTYPE || sb->getShapeType() != BOX_SHAPE_PROXYTYPE)
      return false;
    const auto& boxA = *static_cast<const btBoxShape*>(sa);
    const auto& boxB = *static_cast<const btBoxShape*>(sb);
    if (!BoxInside(boxA, a->getWorldTransform(), boxB, b->getWorldTransform()) &&
        !BoxInside(boxB, b->getWorldTransform(), boxA, a->getWorldTransform()))
      return false;
    thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    if (manifolds.size() != 1) return false;
    btPersistentManifold& m = *manifolds[0];
    m.clearManifold();
    btVector3 zero(0, 0, 0);
    m.addManifoldPoint(btManifoldPoint(zero, zero, btVector3(0, 1, 0), -kInsideRoom));
    return true;
  }

  // Room a box inside another keeps from each of its faces; far above float rounding at the
  // sizes and distances of a level.
  static constexpr btScalar kInsideRoom = btScalar(1e-3);

  // Whether box `inner` placed at `innerAt` lies inside box `outer` at `outerAt`, at least
  // kInsideRoom from each of its faces.
  static bool BoxInside(const btBoxShape& inner, const btTransform& innerAt,
                        const btBoxShape& outer, const btTransform& outerAt) {
    btVector3 half = inner.getHalfExtentsWithMargin();
    btVector3 room = outer.getHalfExtentsWithMargin();
    const btMatrix3x3& o = outerAt.getBasis();
    btMatrix3x3 turn = o.transposeTimes(innerAt.getBasis());
    btVector3 offset = (innerAt.getOrigin() - outerAt.getOrigin()) * o;  // in outer's axes
    for (int i = 0; i < 3; ++i) {
      btScalar reach = std::abs(offset[i]) + std::abs(turn[i][0]) * half.x() +
                       std::abs(turn[i][1]) * half.y() + std::abs(turn[i][2]) * half.z();
      if (!(reach <= room[i] - kInsideRoom)) return false;
    }
    return true;
  }

  static bool CanReport(const ColliderRec& a, const ColliderRec& b) {
    if (!a.trigger && !b.trigger) return false;
    if ((a.ignoreMask & b.layerBit) || (b.ignoreMask & a.layerBit)) return false;
    if (a.owner == 0 && b.owner == 0) return false;
    return a.owner != b.owner;
  }

  explicit Impl(World& w) : world(w) {
    sim.setGravity(ToBt(gravity));
    // Penetration is always resolved by moving bodies apart rather than by giving them
    // speed, so a landing body comes to rest at once instead of creeping up for a second.
    sim.getSolverInfo().m_splitImpulse = 1;
    sim.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    sim.getSolverInfo().m_erp2 = 0.8f;
    // Resting contacts settle this deep. Bullet drops the contact of a body part that no longer
    // overlaps the other side's box, so a body lifted exactly flush with the ground would fall
    // a little every few steps.
    sim.getSolverInfo().m_linearSlop = 1e-3f;
    // Only awake objects have their boxes refreshed each step: static colliders sleep (see
    // ResolveColliders).
    sim.setForceUpdateAllAabbs(false);
    overlaps.getPairCache()->setOverlapFilterCallback(&overlapFilter);
    overlapDispatcher.setNearCallback(&NearCallback);
    // Entries made now for the bodies and colliders that a match switches on (the bricks of
    // a castle, a tower that grows again), so that their frames allocate nothing.
    spareBodies.reserve(1024);
    spareColliders.reserve(4096);
    bodyOrder.reserve(1024);
    colliderOrder.reserve(4096);
    for (uint64_t id = 1; id <= 256; ++id) {
      BodyRec& b = bodies[id];
      b.solids.reserve(8);
      b.childPoses.reserve(8);
      b.solidRecs.reserve(8);
      b.childInputs.reserve(8);
      b.below.reserve(8);
      spareBodies.push_back(bodies.extract(id));
    }
    for (uint64_t id = 1; id <= 1024; ++id) {
      colliders[id];
      spareColliders.push_back(colliders.extract(id));
    }
    overlapping.reserve(1024);
    probeCheck.reserve(4096);
    raisedColliders.reserve(4096);
    raisedBodies.reserve(1024);
    syncing.reserve(1024);
    quietBodies.reserve(1024);
    resolving.reserve(4096);
    dynamicBodies.reserve(1024);
    sim.awake.reserve(1024);
    sim.awakeKinematic.reserve(1024);
    probesMoved.reserve(4096);
    now.reserve(1024);
    began.reserve(1024);
  }

  // The scene is gone before the service, so nothing here touches components any more.
  ~Impl() {
    for (auto& [id, rec] : colliders) {
      if (rec.fixed) sim.removeCollisionObject(rec.fixed.get());
      if (rec.probe) overlaps.removeCollisionObject(rec.probe.get());
    }
    for (auto& [id, b] : bodies)
      if (b.inSimulation) sim.removeRigidBody(b.bullet.get());
  }

  World& world;
  Vec3 gravity{0, -9.81f, 0};

  btDefaultCollisionConfiguration simConfig;
  btCollisionDispatcher simDispatcher{&simConfig};
  SimBroadphase simBroadphase;
  btSequentialImpulseConstraintSolver solver;
  Simulation sim{&simDispatcher, &simBroadphase, &solver, &simConfig};

  btDefaultCollisionConfiguration overlapConfig;
  btCollisionDispatcher overlapDispatcher{&overlapConfig};
  AsideBroadphase overlapBroadphase;
  OverlapFilter overlapFilter;
  btCollisionWorld overlaps{&overlapDispatcher, &overlapBroadphase, &overlapConfig};

  uint64_t nextId = 1;
  uint64_t gravityVersion = 0;  // changes whenever the gravity is set
  std::map<uint64_t, BodyRec> bodies;
  std::map<uint64_t, ColliderRec> colliders;
  // Entries of bodies and colliders that went, kept for those that come: a body or collider
  // switched off and on again in a steady frame allocates nothing.
  std::vector<std::map<uint64_t, BodyRec>::node_type> spareBodies;
  std::vector<std::map<uint64_t, ColliderRec>::node_type> spareColliders;

  // The same records in id order (registration order), for the walks of every step: a list
  // is quicker to walk than the map. A record stays where it is while it is in the map.
  std::vector<BodyRec*> bodyOrder;
  std::vector<ColliderRec*> colliderOrder;

  template <class Map, class Spares, class Rec>
  typename Map::mapped_type& Insert(Map& map, Spares& spares, std::vector<Rec*>& order,
                                    uint64_t id) {
    Rec* rec;
    if (spares.empty()) {
      rec = &map[id];
    } else {
      auto node = std::move(spares.back());
      spares.pop_back();
      node.key() = id;
      rec = &map.insert(std::move(node)).position->second;
    }
    order.push_back(rec);  // ids only grow
    return *rec;
  }
  template <class Map, class Spares, class Rec>
  void Erase(Map& map, Spares& spares, std::vector<Rec*>& order, typename Map::iterator it) {
    uint64_t id = it->first;
    auto at = std::lower_bound(order.begin(), order.end(), id,
                               [](const Rec* r, uint64_t key) { return r->id < key; });
    if (at != order.end() && (*at)->id == id) order.erase(at);
    auto node = map.extract(it);
    Reset(node.mapped());
    spares.push_back(std::move(node));
  }
  static void Reset(ColliderRec& rec) {
    rec = {};
  }
  static void Reset(BodyRec& b) {
    // The lists keep their room.
    std::vector<uint64_t> solids = std::move(b.solids);
    std::vector<Pose> childPoses = std::move(b.childPoses);
    std::vector<ColliderRec*> solidRecs = std::move(b.solidRecs);
    std::vector<Pose> childInputs = std::move(b.childInputs);
    std::vector<ColliderRec*> below = std::move(b.below);
    solids.clear();
    childPoses.clear();
    solidRecs.clear();
    childInputs.clear();
    below.clear();
    b = {};
    b.solids = std::move(solids);
    b.childPoses = std::move(childPoses);
    b.solidRecs = std::move(solidRecs);
    b.childInputs = std::move(childInputs);
    b.below = std::move(below);
  }
  // The colliders the overlap world looks at after a step: those the step did not pass over,
  // and those below a body that physics moved. Nothing else moves in the step.
  uint64_t stepCount = 0;
  // A body came, or a body's solid colliders changed: the bodies gather theirs again.
  bool solidsChanged = false;
  std::vector<BodyRec*> dynamicBodies;  // this step's, in registration order
  std::vector<ColliderRec*> probeCheck;
  std::vector<ColliderRec*> probesMoved;  // whose probeMoved is set
  void CheckProbe(ColliderRec& rec) {
    if (rec.probeStep == stepCount) return;
    rec.probeStep = stepCount;
    probeCheck.push_back(&rec);
  }
  uint64_t colliderEpoch = 1;  // changes whenever a collider comes or goes
  void CheckProbesBelow(BodyRec& b) {
    uint64_t hierarchy = world.hierarchyVersion();
    if (b.belowColliders != colliderEpoch || b.belowHierarchy != hierarchy) {
      b.below.clear();
      FindCollidersBelow(b.body->gameObject(), b.below);
      b.belowColliders = colliderEpoch;
      b.belowHierarchy = hierarchy;
    }
    for (ColliderRec* rec : b.below)
      CheckProbe(*rec);
  }
  void FindCollidersBelow(const GameObject& object, std::vector<ColliderRec*>& out) {
    for (const auto& component : object.components())
      if (auto* c = detail::As<Collider>(component.get()); c && c->physicsId_)
        if (auto it = colliders.find(c->physicsId_); it != colliders.end())
          out.push_back(&it->second);
    for (const GameObject* child : object.node().children())
      FindCollidersBelow(*child, out);
  }

  // The watches of colliders raised since the last step (a node above moved, a field changed,
  // the owner may have changed, or its last step changed something), and those of this step.
  std::vector<PlacementWatch*> raisedColliders, resolving;
  uint64_t resolvedHierarchy = 0;  // the hierarchy the last step's owners were found in
  // The same for bodies, and the quiet bodies whose fields are compared at each step.
  std::vector<PlacementWatch*> raisedBodies, syncing;
  uint64_t syncedGravity = 0;  // the gravity the last step's bodies took
  struct QuietBody {
    BodyRec* rec;
    uint64_t id;  // the body's; another means the record went
  };
  std::vector<QuietBody> quietBodies;

  std::vector<Pair> overlapping;  // sorted; the pairs that overlapped after the last step
  std::vector<Pair> now, began;   // this step's, kept between steps

  // --- registration ---

  void AddBody(RigidBody& rb) {
    if (rb.physicsId_) return;
    rb.physicsId_ = nextId++;
    BodyRec& b = Insert(bodies, spareBodies, bodyOrder, rb.physicsId_);
    b.body = &rb;
    b.node = &rb.node();
    b.id = rb.physicsId_;
    b.watch.raised = &raisedBodies;
    b.watch.owner = &b;
    b.node->AddWatch(b.watch);
    b.watchingNode = true;
    rb.watch_ = &b.watch;
    solidsChanged = true;
    // The colliders on its object and below may belong to it now; no other can.
    ForgetOwnersBelow(rb.gameObject());
  }

  // The colliders on `object` and below look for their body again: all of them, or only those
  // that had found `body`.
  void ForgetOwnersBelow(const GameObject& object, uint64_t body = 0) {
    for (const auto& component : object.components())
      if (auto* c = detail::As<Collider>(component.get()); c && c->physicsId_)
        if (auto it = colliders.find(c->physicsId_);
            it != colliders.end() && (body == 0 || it->second.foundOwner == body)) {
          it->second.ownerKnown = false;
          it->second.watch.Raise();
        }
    for (const GameObject* child : object.node().children())
      ForgetOwnersBelow(*child, body);
  }

  void RemoveBody(RigidBody& rb) {
    auto it = bodies.find(rb.physicsId_);
    rb.physicsId_ = 0;
    if (it == bodies.end()) return;
    // Its colliders look for their body again. Those found under the hierarchy as it stands are
    // on its object or below it; any other was found before a node changed parent, and looks
    // again anyway.
    ForgetOwnersBelow(rb.gameObject(), it->first);
    BodyRec& b = it->second;
    if (b.watchingNode) b.node->RemoveWatch(b.watch);
    rb.watch_ = nullptr;
    // Its watch may stay listed: a lowered watch with no owner is passed over (TakeRaised).
    if (b.inSimulation) sim.removeRigidBody(b.bullet.get());
    for (uint64_t id : b.solids)
      if (auto c = colliders.find(id); c != colliders.end()) c->second.compoundOf = 0;
    Erase(bodies, spareBodies, bodyOrder, it);
  }

  void AddCollider(Collider& c) {
    if (c.physicsId_) return;
    c.physicsId_ = nextId++;
    ++colliderEpoch;
    ColliderRec& rec = Insert(colliders, spareColliders, colliderOrder, c.physicsId_);
    rec.collider = &c;
    rec.node = &c.node();
    rec.id = c.physicsId_;
    rec.watch.raised = &raisedColliders;
    rec.watch.owner = &rec;
    rec.node->AddWatch(rec.watch);
    c.watch_ = &rec.watch;
  }

  void RemoveCollider(Collider& c) {
    auto it = colliders.find(c.physicsId_);
    c.physicsId_ = 0;
    if (it == colliders.end()) return;
    ++colliderEpoch;
    ColliderRec& rec = it->second;
    rec.node->RemoveWatch(rec.watch);
    c.watch_ = nullptr;
    // Its watch may stay listed: a lowered watch with no owner is passed over (TakeRaised).
    DetachFromSimulation(rec);
    if (rec.probe) overlaps.removeCollisionObject(rec.probe.get());
    std::erase(probeCheck, &rec);
    std::erase(probesMoved, &rec);
    Erase(colliders, spareColliders, colliderOrder, it);
  }

  // Takes the collider's shape out of the simulation, so that it can change or go.
  void DetachFromSimulation(ColliderRec& rec) {
    if (rec.fixed) {
      sim.removeCollisionObject(rec.fixed.get());
      rec.fixed.reset();
    }
    if (rec.compoundOf) {
      if (auto b = bodies.find(rec.compoundOf); b != bodies.end()) {
        // The compound must not keep a pointer to a shape that may be freed before the rebuild.
        if (b->second.compound) b->second.compound->removeChildShape(rec.shape.get());
        b->second.rebuild = true;
        b->second.watch.Raise();
        solidsChanged = true;
      }
      rec.compoundOf = 0;
    }
  }

  RigidBody* FindOwner(const Collider& c) const {
    for (const GameObject* o = &c.gameObject(); o; o = o->node().parent())
      for (const auto& component : o->components())
        if (auto* rb = detail::As<RigidBody>(component.get()); rb && rb->physicsId_) return rb;
    return nullptr;
  }

  uint64_t OwnerId(ColliderRec& rec) {
    uint64_t hierarchy = world.hierarchyVersion();
    if (!rec.ownerKnown || rec.ownerHierarchy != hierarchy) {
      RigidBody* owner = FindOwner(*rec.collider);
      rec.foundOwner = owner ? owner->physicsId_ : 0;
      rec.ownerKnown = true;
      rec.ownerHierarchy = hierarchy;
    }
    return rec.foundOwner;
  }

  // The collider's pose; an unmoved node (the ground, a base) costs a comparison.
  const Pose& PoseOf(ColliderRec& rec) {
    const Collider& c = *rec.collider;
    uint64_t stamp = rec.node->placementStamp();
    if (stamp != rec.placedStamp || !(c.center() == rec.placedCenter)) {
      rec.placed = ColliderPose(c, *rec.node);
      rec.placedStamp = stamp;
      rec.placedCenter = c.center();
    }
    return rec.placed;
  }

  // --- one step ---

  void Advance(float step) {
    ResolveColliders();
    SyncBodies();
    sim.stepSimulation(step, 0);
    WriteBack();
    Deliver(FindOverlapsThatBegan());
  }

  // A layer out of 0..31 is no layer: nothing ignores it, and it ignores nothing out of range.
  static uint32_t LayerBit(int layer) {
    return uint32_t(layer) < 32 ? 1u << layer : 0u;
  }
  static uint32_t IgnoreMask(const Collider& c) {
    uint32_t mask = 0;
    for (int l : c.ignoreLayers())
      mask |= LayerBit(l);
    return mask;
  }
  static std::pair<uint32_t, uint32_t> LayerBits(const Collider& c) {
    return {LayerBit(c.layer()), IgnoreMask(c)};
  }

  // Who each collider belongs to and what shape it has now; static solids follow their nodes.
  static void PrefetchCollider(const ColliderRec& rec) {
    PrefetchBytes(rec.collider, 128);
  }

  void ResolveColliders() {
    ++stepCount;
    probeCheck.clear();
    uint64_t hierarchy = world.hierarchyVersion();
    if (hierarchy != resolvedHierarchy) {
      // A node changed parent: every collider looks for its owner again.
      resolvedHierarchy = hierarchy;
      raisedColliders.clear();
      for (size_t i = 0; i < colliderOrder.size(); ++i) {
        PrefetchAhead(colliderOrder, i, PrefetchCollider);
        Resolve(*colliderOrder[i], hierarchy);
      }
    } else {
#ifndef NDEBUG
      // Every collider whose watch stands lowered reads as it did when it was settled.
      for (ColliderRec* rec : colliderOrder)
        if (!rec->watch.moved && !Unchanged(*rec, hierarchy)) std::abort();
#endif
      // Only colliders whose watch was raised can have changed.
      VisitRaised(colliderOrder, raisedColliders, resolving, PrefetchCollider,
                  [&](ColliderRec& rec) { Resolve(rec, hierarchy); });
    }
  }

  // Above one in this many of the records raised, they are found by a walk over all.
  static constexpr size_t kFewRaised = 8;

  // Visits the records of `order` whose watch was raised since the last step, in registration
  // order. With many raised (a crowd on the move), a walk over all that looks at the raised
  // ones costs less than putting them in order.
  template <class Rec, class Part, class Visit>
  static void VisitRaised(const std::vector<Rec*>& order, std::vector<PlacementWatch*>& raised,
                          std::vector<PlacementWatch*>& scratch, Part part, Visit visit) {
    if (raised.size() > order.size() / kFewRaised) {
      raised.clear();
      for (size_t i = 0; i < order.size(); ++i) {
        PrefetchAhead(order, i, part);
        if (order[i]->watch.moved) visit(*order[i]);
      }
      return;
    }
    TakeRaised(raised, scratch,
               [](const PlacementWatch* w) { return static_cast<const Rec*>(w->owner)->id; });
    for (PlacementWatch* w : scratch)
      visit(*static_cast<Rec*>(w->owner));
    scratch.clear();
  }

  // Nothing changed since the step that settled the collider: its node's stamp, owner, shape,
  // centre, trigger flag and layers read the same.
  bool Unchanged(ColliderRec& rec, uint64_t hierarchy) {
    const Collider& c = *rec.collider;
    auto [layerBit, ignoreMask] = LayerBits(c);
    return rec.settled && rec.node->placementStamp() == rec.settledStamp && rec.ownerKnown &&
           rec.ownerHierarchy == hierarchy && c.isTrigger() == rec.trigger &&
           layerBit == rec.layerBit && ignoreMask == rec.ignoreMask &&
           c.center() == rec.placedCenter && SameShape(c.shape(), rec.scaledFrom);
  }

  void Resolve(ColliderRec& rec, uint64_t hierarchy) {
    rec.watch.moved = false;
    Collider& c = *rec.collider;
    if (!c.fieldsChanged_ && rec.resolved && rec.ownerKnown && rec.ownerHierarchy == hierarchy &&
        rec.foundOwner == rec.owner) {
      // Its fields and owner read as its last step read them.
      uint64_t stamp = rec.node->placementStamp();
      if (rec.settled && stamp == rec.settledStamp) return;
      if (rec.trigger && stamp != rec.scaledStamp &&
          SameBits(rec.node->lossyScale(), rec.scaledBy)) {
        // A trigger that only moved (a soldier's blade as it walks or swings): what Place would
        // do for it. Its probe follows after the step.
        CheckProbe(rec);
        rec.settled = false;
        rec.settledStamp = stamp;
        rec.scaledStamp = stamp;
        rec.watch.Raise();
        return;
      }
    }
    if (Unchanged(rec, hierarchy)) {
      c.fieldsChanged_ = false;
      return;
    }
    c.fieldsChanged_ = false;
    Place(rec);
    // Looked at again in the next step until a step changes nothing.
    if (!rec.settled) rec.watch.Raise();
  }

  void Place(ColliderRec& rec) {
    const Collider& c = *rec.collider;
    ColliderShape authored = c.shape();
    uint64_t stamp = rec.node->placementStamp();
    auto [layerBit, ignoreMask] = LayerBits(c);
    // Settled again only after a step that changed nothing.
    CheckProbe(rec);
    rec.settled = false;
    rec.settledStamp = stamp;
    uint64_t ownerId = OwnerId(rec);
    bool changed = false;
    if (!rec.shape || stamp != rec.scaledStamp || !SameShape(authored, rec.scaledFrom)) {
      // The same shape under the same scale scales the same: a moved node is seldom rescaled.
      Vec3 scale = rec.node->lossyScale();
      if (!rec.shape || !SameShape(authored, rec.scaledFrom) || !SameBits(scale, rec.scaledBy))
        rec.pending = ScaleShape(authored, scale);
      rec.scaledBy = scale;
      rec.scaledFrom = authored;
      rec.scaledStamp = stamp;
      changed = true;
    }
    const ScaledShape& scaled = rec.pending;
    bool shapeChanged = !rec.shape || !(scaled == rec.scaled);
    bool roleChanged = !rec.resolved || ownerId != rec.owner || c.isTrigger() != rec.trigger ||
                       layerBit != rec.layerBit || ignoreMask != rec.ignoreMask;
    if (shapeChanged || roleChanged) {
      changed = true;
      DetachFromSimulation(rec);
      if (rec.probe) overlaps.removeCollisionObject(rec.probe.get());
      if (shapeChanged) {
        rec.shape = MakeShape(scaled);
        rec.scaled = scaled;
      }
      rec.owner = ownerId;
      rec.trigger = c.isTrigger();
      rec.layerBit = layerBit;
      rec.ignoreMask = ignoreMask;
      rec.resolved = true;
      if (ownerId && !rec.trigger) {
        BodyRec& owner = bodies.at(ownerId);
        owner.rebuild = true;
        owner.watch.Raise();
        solidsChanged = true;
      }
      // Re-adding the probe makes the overlap world filter its pairs afresh.
      if (!rec.probe) {
        rec.probe = std::make_unique<btCollisionObject>();
        rec.probe->setUserPointer(&rec);
        rec.probe->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      }
      // Placed before it joins, so that it never meets everything at the origin.
      rec.probe->setCollisionShape(rec.shape.get());
      rec.probePose = PoseOf(rec);
      rec.probe->setWorldTransform(ToBt(rec.probePose));
      rec.probeJoined = true;
      overlaps.addCollisionObject(rec.probe.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
    }
    if (rec.trigger) {
      rec.settled = !changed;
      return;
    }
    const Pose& pose = PoseOf(rec);
    if (!(pose == rec.pose)) {
      changed = true;
      if (rec.compoundOf) {
        BodyRec& body = bodies.at(rec.compoundOf);
        body.childMoved = true;
        body.watch.Raise();
      }
    }
    rec.pose = pose;
    if (rec.owner) {
      rec.settled = !changed;
      return;
    }
    if (rec.fixed && rec.fixedPose == rec.pose) {
      rec.settled = !changed;
    } else if (!rec.fixed) {
      rec.fixed = std::make_unique<btCollisionObject>();
      rec.fixed->setCollisionShape(rec.shape.get());
      rec.fixed->setFriction(kFriction);
      rec.fixed->setWorldTransform(ToBt(rec.pose));
      rec.fixedPose = rec.pose;
      sim.addCollisionObject(rec.fixed.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::DefaultFilter);
      // Asleep, Bullet leaves its box alone in every step; it is moved here when its node
      // moves. Bodies still meet it: they are awake.
      rec.fixed->setActivationState(ISLAND_SLEEPING);
    } else if (!(rec.fixedPose == rec.pose)) {
      rec.fixed->setWorldTransform(ToBt(rec.pose));
      rec.fixedPose = rec.pose;
      sim.updateSingleAabb(rec.fixed.get());
    }
  }

  // The solid colliders of each body whose membership changed, in registration order.
  void GatherSolids() {
    if (!solidsChanged) return;
    solidsChanged = false;
    bool any = false;
    for (BodyRec* body : bodyOrder) {
      BodyRec& b = *body;
      if (b.bullet && !b.rebuild) continue;
      b.rebuild = true;
      b.watch.Raise();
      b.solids.clear();
      any = true;
    }
    if (!any) return;
    for (const ColliderRec* r : colliderOrder) {
      const ColliderRec& rec = *r;
      if (!rec.owner || rec.trigger) continue;
      BodyRec& b = bodies.at(rec.owner);
      if (b.rebuild) b.solids.push_back(rec.id);
    }
  }

  static void PrefetchBody(const BodyRec& b) {
    PrefetchBytes(b.body, 128);
  }

  void SyncBodies() {
    GatherSolids();
    dynamicBodies.clear();
    sim.awake.clear();
    sim.awakeKinematic.clear();
    if (gravityVersion != syncedGravity) {
      // The gravity changed: every body takes it.
      syncedGravity = gravityVersion;
      raisedBodies.clear();
      for (size_t i = 0; i < bodyOrder.size(); ++i) {
        PrefetchAhead(bodyOrder, i, PrefetchBody);
        Sync(*bodyOrder[i]);
      }
      return;
    }
    CheckQuietBodies();
#ifndef NDEBUG
    // Every body whose watch stands lowered reads as it did at its last step.
    for (BodyRec* b : bodyOrder)
      if (!b->watch.moved && !Quiet(*b)) std::abort();
#endif
    // Only bodies whose watch was raised can have something to do.
    VisitRaised(bodyOrder, raisedBodies, syncing, PrefetchBody, [&](BodyRec& b) { Sync(b); });
  }

  // The watches raised since the last step, in registration order. A record that went leaves
  // its watch listed, lowered and with no owner (so that removing many costs no search each);
  // one that came back in the same record is listed again, and counted once.
  template <class IdOf>
  static void TakeRaised(std::vector<PlacementWatch*>& raised, std::vector<PlacementWatch*>& out,
                         IdOf idOf) {
    out.clear();
    for (PlacementWatch* w : raised)
      if (w->moved && w->owner) out.push_back(w);
    raised.clear();
    std::sort(out.begin(), out.end(),
              [&](const PlacementWatch* a, const PlacementWatch* b) { return idOf(a) < idOf(b); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  // Code may set a body's fields at any time: each quiet body's are compared with those its
  // last step read, and a body with one changed is looked at again. Bodies that went or woke
  // leave the list.
  void CheckQuietBodies() {
    size_t kept = 0;
    for (const QuietBody& q : quietBodies) {
      BodyRec& b = *q.rec;
      if (b.id != q.id) continue;  // the record went, and may serve another body now
      if (!b.quiet || StandsAside(b)) {
        b.listedQuiet = false;
        continue;
      }
      if (!(InputsOf(*b.body, b.body->kinematic_) == b.quietInputs)) b.watch.Raise();
      if (&quietBodies[kept] != &q) quietBodies[kept] = q;
      ++kept;
    }
    quietBodies.resize(kept);
  }

  // A kinematic body with nothing solid, built out of the simulation: nothing of it but its
  // colliders (which the overlap world follows on their own) has anything to do in a step.
  static bool StandsAside(const BodyRec& b) {
    return b.bullet && b.kinematic && !b.inSimulation;
  }

  // A sleeping kinematic body whose node, children and component read as at its last step; or
  // a body standing aside whose colliders and kinematic switch stay as they were, wherever its
  // node goes.
  bool Quiet(BodyRec& b) {
    RigidBody& rb = *b.body;
    if (StandsAside(b)) return b.quiet && !b.rebuild && !b.childMoved && rb.kinematic_;
    return b.quiet && !b.rebuild && !b.childMoved && b.node->placementStamp() == b.quietStamp &&
           b.quietGravity == gravityVersion && InputsOf(rb, rb.kinematic_) == b.quietInputs;
  }

  void Sync(BodyRec& b) {
    b.watch.moved = false;
    if (Quiet(b)) return;
    SyncBody(b);
    if (!b.quiet) b.watch.Raise();
  }

  void SyncBody(BodyRec& b) {
    RigidBody& rb = *b.body;
    b.quiet = false;
    b.childMoved = false;
    Pose pose = NodePose(*b.node);
    bool childrenMoved = true;
    if (b.rebuild || rb.kinematic_ != b.kinematic)
      Build(b, pose);
    else
      childrenMoved = PlaceChildren(b, pose);
    if (StandsAside(b)) {
      // Out of the simulation its placement and settings are read by nothing: the node is no
      // longer watched, and a solid collider coming to it or its switch to dynamic builds it
      // again from where its node stands then.
      b.quiet = true;
      WatchNode(b, false);
      return;
    }
    WatchNode(b, true);
    ApplyProperties(b);
    if (b.kinematic) {
      // Bullet derives the push a kinematic body gives from how far it moved in the step.
      bool moved = !(pose == b.kinematicPose);
      if (moved) b.bullet->setWorldTransform(ToBt(pose));
      b.kinematicPose = pose;
      // Two steps without a move (the first of them read a speed of zero), it sleeps: Bullet
      // then neither works out its speed nor refreshes its box. A move wakes it.
      // (Only these calls change a kinematic body's activation: `asleep` mirrors it.)
      if (moved || childrenMoved) {
        b.stillSteps = 0;
        if (b.asleep) b.bullet->forceActivationState(DISABLE_DEACTIVATION);
        b.asleep = false;
      } else if (++b.stillSteps >= 2 && !b.asleep) {
        b.bullet->forceActivationState(ISLAND_SLEEPING);
        b.asleep = true;
      } else if (b.asleep) {
        // Asleep and still again: the same reads give the same nothing to do.
        b.quiet = true;
        b.quietStamp = b.node->placementStamp();
        b.quietGravity = gravityVersion;
        b.quietInputs = InputsOf(rb, rb.kinematic_);
        if (!b.listedQuiet) {
          b.listedQuiet = true;
          quietBodies.push_back({&b, b.id});
        }
      }
      if (!b.asleep && b.inSimulation) {
        sim.awake.push_back(b.bullet.get());
        sim.awakeKinematic.push_back(static_cast<SimBody*>(b.bullet.get()));
      }
      return;
    }
    dynamicBodies.push_back(&b);
    sim.awake.push_back(b.bullet.get());
    // Anything but physics that moved the node since the last step moves the body with it.
    if (!b.hasWritten || !(pose == b.written)) {
      b.bullet->setWorldTransform(ToBt(pose));
      b.bullet->setInterpolationWorldTransform(ToBt(pose));
    }
    b.before = pose;
    b.restingBefore = rb.velocity_ == Vec3::Zero() && rb.angularVelocity_ == Vec3::Zero();
    b.bullet->setLinearVelocity(ToBt(Scale(rb.velocity_, LinearFactor(rb))));
    b.bullet->setAngularVelocity(ToBt(Scale(rb.angularVelocity_, AngularFactor(rb))));
  }

  // Puts the body's watch on its node or takes it off. Put on, it is raised.
  static void WatchNode(BodyRec& b, bool on) {
    if (on == b.watchingNode) return;
    if (on)
      b.node->AddWatch(b.watch);
    else
      b.node->RemoveWatch(b.watch);
    b.watchingNode = on;
  }

  void Build(BodyRec& b, const Pose& pose) {
    RigidBody& rb = *b.body;
    if (b.inSimulation) sim.removeRigidBody(b.bullet.get());
    b.inSimulation = false;
    b.bullet.reset();
    b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
    b.childPoses.clear();
    b.solidRecs.clear();
    b.childInputs.clear();
    for (uint64_t cid : b.solids) {
      ColliderRec& c = colliders.at(cid);
      Pose local = Relative(pose, c.pose);
      b.compound->addChildShape(ToBt(local), c.shape.get());
      b.childPoses.push_back(local);
      b.solidRecs.push_back(&c);
      b.childInputs.push_back(c.pose);
      c.compoundOf = b.id;
    }
    b.childrenPlacedAt = pose;
    b.kinematic = rb.kinematic_;
    b.mass = b.kinematic ? 0 : rb.effectiveMass();
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic && b.compound->getNumChildShapes() > 0)
      b.compound->calculateLocalInertia(b.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(), inertia);
    info.m_startWorldTransform = ToBt(pose);
    info.m_friction = kFriction;
    info.m_restitution = 0;
    b.bullet = std::make_unique<SimBody>(info);
    b.propertiesApplied = false;
    b.bullet->setFlags(b.bullet->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Our own rest rule stops bodies; Bullet's sleeping would miss a ground switched off under a
    // sleeping body.
    b.bullet->setActivationState(DISABLE_DEACTIVATION);
    b.asleep = false;
    if (b.kinematic) {
      b.bullet->setCollisionFlags(b.bullet->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
      b.kinematicPose = pose;
      b.hasWritten = false;
      b.inSimulation = !b.solids.empty();
      if (b.inSimulation)
        sim.addRigidBody(b.bullet.get(), btBroadphaseProxy::KinematicFilter,
                         btBroadphaseProxy::DefaultFilter);
    } else {
      b.inSimulation = true;
      sim.addRigidBody(b.bullet.get(), btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
    }
    b.rebuild = false;
  }

  // Children of a body may be animated: each step they take their nodes' placement again.
  // True when a child moved in the body.
  bool PlaceChildren(BodyRec& b, const Pose& pose) {
    bool moved = false;
    bool bodyStill = pose == b.childrenPlacedAt;
    b.childrenPlacedAt = pose;
    for (size_t i = 0; i < b.solids.size(); ++i) {
      const Pose& child = b.solidRecs[i]->pose;
      // The same placements give the same answer as last time.
      if (bodyStill && child == b.childInputs[i]) continue;
      b.childInputs[i] = child;
      Pose local = Relative(pose, child);
      if (NearlySame(local, b.childPoses[i], kChildTolerance)) continue;
      b.compound->updateChildTransform(int(i), ToBt(local), false);
      b.childPoses[i] = local;
      moved = true;
    }
    if (moved) b.compound->recalculateLocalAabb();
    return moved;
  }

  void ApplyProperties(BodyRec& b) {
    RigidBody& rb = *b.body;
    if (!b.kinematic && rb.effectiveMass() != b.mass) {
      b.mass = rb.effectiveMass();
      btVector3 inertia(0, 0, 0);
      if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.mass, inertia);
      b.bullet->setMassProps(b.mass, inertia);
      b.bullet->updateInertiaTensor();
      b.propertiesApplied = false;
    }
    Vec3 linear = LinearFactor(rb);
    Vec3 angular = AngularFactor(rb);
    Vec3 g = rb.useGravity ? gravity : Vec3::Zero();
    if (b.propertiesApplied && SameBits(linear, b.appliedLinear) &&
        SameBits(angular, b.appliedAngular) && SameBits(g, b.appliedGravity))
      return;
    b.bullet->setLinearFactor(ToBt(linear));
    b.bullet->setAngularFactor(ToBt(angular));
    b.bullet->setGravity(ToBt(g));
    b.propertiesApplied = true;
    b.appliedLinear = linear;
    b.appliedAngular = angular;
    b.appliedGravity = g;
  }

  // Dynamic bodies move their nodes.
  void WriteBack() {
    for (BodyRec* body : dynamicBodies) {
      BodyRec& b = *body;
      RigidBody& rb = *b.body;
      btTransform& t = b.bullet->getWorldTransform();
      Pose pose{FromBt(t.getOrigin()), FromBt(t.getRotation())};
      if (rb.freezePositionX) pose.position.x = b.before.position.x;
      if (rb.freezePositionY) pose.position.y = b.before.position.y;
      if (rb.freezePositionZ) pose.position.z = b.before.position.z;
      if (rb.freezeRotationX && rb.freezeRotationY && rb.freezeRotationZ)
        pose.rotation = b.before.rotation;

      Vec3 v = Scale(FromBt(b.bullet->getLinearVelocity()), LinearFactor(rb));
      Vec3 w = Scale(FromBt(b.bullet->getAngularVelocity()), AngularFactor(rb));
      if (v.SqrLength() < kRestSpeed * kRestSpeed && w.SqrLength() < kRestSpin * kRestSpin) {
        v = w = Vec3::Zero();
        b.bullet->setLinearVelocity(btVector3(0, 0, 0));
        b.bullet->setAngularVelocity(btVector3(0, 0, 0));
        if (b.restingBefore && NearlySame(pose, b.before, kRestCreep)) pose = b.before;
      }
      t = ToBt(pose);
      rb.velocity_ = v;
      rb.angularVelocity_ = w;

      // An unmoved node is left alone: writing it back would only round it.
      Node& node = *b.node;
      bool movedPosition = !(pose.position == b.before.position);
      bool movedRotation = !(pose.rotation == b.before.rotation);
      if (movedPosition) node.SetPosition(pose.position);
      if (movedRotation) node.SetRotation(pose.rotation);
      if (movedPosition || movedRotation) CheckProbesBelow(b);
      b.written = NodePose(node);
      b.hasWritten = true;
    }
  }

  const std::vector<Pair>& FindOverlapsThatBegan() {
    for (ColliderRec* rec : probesMoved)
      rec->probeMoved = false;
    probesMoved.clear();
    for (ColliderRec* r : probeCheck) {
      ColliderRec& rec = *r;
      if (!rec.probe) continue;
      const Pose& pose = PoseOf(rec);
      rec.probeMoved = rec.probeJoined || !(pose == rec.probePose);
      rec.probeJoined = false;
      if (!rec.probeMoved) continue;
      probesMoved.push_back(&rec);
      rec.probe->setWorldTransform(ToBt(pose));
      rec.probePose = pose;
      // Only a collider that moved has its box refreshed: the others' boxes stand.
      overlaps.updateSingleAabb(rec.probe.get());
    }
    // Only this step's contact points count: an old point could outlive a separation. A pair
    // of which neither side moved keeps its points: they would come out the same.
    for (int i = 0; i < overlapDispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = overlapDispatcher.getManifoldByIndexInternal(i);
      if (RecOf(m->getBody0()).probeMoved || RecOf(m->getBody1()).probeMoved) m->clearManifold();
    }
    // Bullet's collision detection without its refresh of every box.
    overlaps.computeOverlappingPairs();
    overlapDispatcher.dispatchAllCollisionPairs(overlapBroadphase.getOverlappingPairCache(),
                                                overlaps.getDispatchInfo(), &overlapDispatcher);

    now.clear();
    for (int i = 0; i < overlapDispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = overlapDispatcher.getManifoldByIndexInternal(i);
      bool touching = false;
      for (int k = 0; k < m->getNumContacts() && !touching; ++k)
        touching = m->getContactPoint(k).getDistance() <= 0;
      if (!touching) continue;
      auto* a = static_cast<const ColliderRec*>(m->getBody0()->getUserPointer());
      auto* b = static_cast<const ColliderRec*>(m->getBody1()->getUserPointer());
      now.emplace_back(std::min(a->id, b->id), std::max(a->id, b->id));
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    began.clear();
    std::set_difference(now.begin(), now.end(), overlapping.begin(), overlapping.end(),
                        std::back_inserter(began));
    overlapping.swap(now);
    return began;
  }

  // The body's object when it is another object than the collider's own.
  ObjectRef OtherOwner(const ColliderRec& rec) const {
    auto it = bodies.find(rec.owner);
    if (it == bodies.end()) return {};
    GameObject& owner = it->second.body->gameObject();
    return &owner == &rec.collider->gameObject() ? ObjectRef() : owner.ref();
  }

  void DeliverTo(const ObjectRef& target, const Contact& contact) {
    // Handlers may add components or switch things off while we go.
    for (size_t k = 0;; ++k) {
      GameObject* o = target.TryGet();
      if (!o || k >= o->components().size()) return;
      world.DeliverContact(*o->components()[k], contact);
    }
  }

  // Each enter goes to the older collider's side first: its object, then its body's object;
  // then the same for the other side. A collider switched off by an earlier handler of this
  // step reports nothing more.
  void Deliver(const std::vector<Pair>& began) {
    for (const auto& [first, second] : began) {
      auto a = colliders.find(first);
      auto b = colliders.find(second);
      if (a == colliders.end() || b == colliders.end()) continue;
      Collider* ca = a->second.collider;
      Collider* cb = b->second.collider;
      ObjectRef objectA = ca->gameObject().ref();
      ObjectRef objectB = cb->gameObject().ref();
      ObjectRef ownerA = OtherOwner(a->second);
      ObjectRef ownerB = OtherOwner(b->second);
      Contact toA{objectB, Ref<Component>(cb)};
      Contact toB{objectA, Ref<Component>(ca)};
      DeliverTo(objectA, toA);
      DeliverTo(ownerA, toA);
      DeliverTo(objectB, toB);
      DeliverTo(ownerB, toB);
    }
  }
};

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsAdvance(float step) {
  impl_->Advance(step);
}

void PhysicsWorld::OnSceneCleared() {
  impl_->overlapping.clear();
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  impl_->gravity = gravity;
  ++impl_->gravityVersion;
  impl_->sim.setGravity(ToBt(gravity));
}

void PhysicsWorld::AddBody(RigidBody& body) {
  impl_->AddBody(body);
}
void PhysicsWorld::RemoveBody(RigidBody& body) {
  impl_->RemoveBody(body);
}
void PhysicsWorld::AddCollider(Collider& collider) {
  impl_->AddCollider(collider);
}
void PhysicsWorld::RemoveCollider(Collider& collider) {
  impl_->RemoveCollider(collider);
}

RigidBody* PhysicsWorld::OwnerOf(const Collider& collider) const {
  return impl_->FindOwner(collider);
}

int PhysicsWorld::bodyCount() const {
  return int(impl_->bodies.size());
}
int PhysicsWorld::colliderCount() const {
  return int(impl_->colliders.size());
}
int PhysicsWorld::overlapCount() const {
  return int(impl_->overlapping.size());
}

}  // namespace kale
