#include "combat/nearest_index.h"

#include <algorithm>
#include <limits>

namespace kale {

namespace {
constexpr int kLeafSize = 16;
constexpr float kInf = std::numeric_limits<float>::infinity();

void Include(Vec3& lo, Vec3& hi, const Vec3& p) {
  lo = Min(lo, p);
  hi = Max(hi, p);
}
}  // namespace

void NearestIndex::Reserve(size_t count) {
  // The tree has at most twice as many nodes as it has leaves, a leaf per kLeafSize points.
  size_t leaves = 1;
  while (leaves * kLeafSize < count)
    leaves *= 2;
  points_.reserve(count);
  order_.reserve(count);
  inOrder_.reserve(count);
  slotOf_.reserve(count);
  leafOf_.reserve(count);
  boxes_.reserve(2 * leaves);
  leafStart_.reserve(leaves + 1);
}

void NearestIndex::Build(const std::vector<Vec3>& points) {
  // A growing team takes room for twice its size at once.
  if (points.size() > points_.capacity()) Reserve(2 * points.size());
  points_ = points;
  size_t n = points_.size();
  order_.resize(n);
  for (size_t i = 0; i < n; ++i)
    order_[i] = int(i);
  depth_ = 0;
  while ((size_t(1) << depth_) * kLeafSize < n)
    ++depth_;
  firstLeaf_ = (1 << depth_) - 1;
  boxes_.assign(size_t(2 * firstLeaf_ + 1), Box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}});
  leafStart_.assign(size_t(firstLeaf_ + 2), int(n));
  leafOf_.assign(n, 0);
  if (n > 0) BuildNode(0, 0, int(n), 0);
  inOrder_.resize(n);
  slotOf_.resize(n);
  for (size_t k = 0; k < n; ++k) {
    inOrder_[k] = points_[size_t(order_[k])];
    slotOf_[size_t(order_[k])] = int(k);
  }
  Refit(points_);
}

void NearestIndex::BuildNode(int node, int begin, int end, int level) {
  if (level == depth_) {
    leafStart_[size_t(node - firstLeaf_)] = begin;
    for (int k = begin; k < end; ++k)
      leafOf_[size_t(order_[size_t(k)])] = node;
    return;
  }
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (int k = begin; k < end; ++k)
    Include(lo, hi, points_[size_t(order_[size_t(k)])]);
  Vec3 extent = hi - lo;
  int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
  int mid = begin + (end - begin) / 2;
  std::nth_element(
      order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
      [&](int a, int b) { return points_[size_t(a)][axis] < points_[size_t(b)][axis]; });
  BuildNode(2 * node + 1, begin, mid, level + 1);
  BuildNode(2 * node + 2, mid, end, level + 1);
}

void NearestIndex::FitLeaf(int leaf) {
  int l = leaf - firstLeaf_;
  Box& box = boxes_[size_t(leaf)];
  box = {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
  for (int k = leafStart_[size_t(l)]; k < leafStart_[size_t(l) + 1]; ++k)
    Include(box.lo, box.hi, inOrder_[size_t(k)]);
}

void NearestIndex::Refit(const std::vector<Vec3>& points) {
  if (points.size() != points_.size()) return Build(points);
  if (&points != &points_) {
    points_ = points;
    for (size_t k = 0; k < order_.size(); ++k)
      inOrder_[k] = points_[size_t(order_[k])];
  }
  if (points_.empty()) return;
  for (int leaf = firstLeaf_; leaf < int(boxes_.size()); ++leaf)
    FitLeaf(leaf);
  // Children come after their parents, so fitting from the back fits children first.
  for (int node = firstLeaf_ - 1; node >= 0; --node) {
    Box& box = boxes_[size_t(node)];
    box = boxes_[size_t(2 * node + 1)];
    const Box& right = boxes_[size_t(2 * node + 2)];
    Include(box.lo, box.hi, right.lo);
    Include(box.lo, box.hi, right.hi);
  }
}

void NearestIndex::Move(int i, const Vec3& p) {
  points_[size_t(i)] = p;
  inOrder_[size_t(slotOf_[size_t(i)])] = p;
  // Boxes only grow, so every box still holds every point below it.
  for (int node = leafOf_[size_t(i)];; node = (node - 1) / 2) {
    Box& b = boxes_[size_t(node)];
    if (p.x >= b.lo.x && p.y >= b.lo.y && p.z >= b.lo.z && p.x <= b.hi.x && p.y <= b.hi.y &&
        p.z <= b.hi.z)
      break;
    Include(b.lo, b.hi, p);
    if (node == 0) break;
  }
}

float NearestIndex::SqrDistanceToBox(const Vec3& q, const Box& b) {
  // Each gap is at most the same coordinate difference to any point in the box, and rounding is
  // monotonic, so this never exceeds a point's squared distance computed the usual way. An empty
  // box is infinitely far.
  auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
  float dx = gap(q.x, b.lo.x, b.hi.x);
  float dy = gap(q.y, b.lo.y, b.hi.y);
  float dz = gap(q.z, b.lo.z, b.hi.z);
  return dx * dx + dy * dy + dz * dz;
}

void NearestIndex::ScanLeaf(int leaf, const Vec3& q, Best& best) const {
  int l = leaf - firstLeaf_;
  for (int k = leafStart_[size_t(l)]; k < leafStart_[size_t(l) + 1]; ++k) {
    float d = SqrDistance(inOrder_[size_t(k)], q);
    int i = order_[size_t(k)];
    if (d < best.sqr || (d == best.sqr && best.point >= 0 && i < best.point)) best = {i, d};
  }
}

void NearestIndex::SearchDown(int from, float fromSqr, const Vec3& q, Best& best) const {
  // Each node waits with the squared distance to its box, worked out once when it was pushed:
  // by the time it is taken the best may have come nearer, and it is passed over then.
  struct Waiting {
    int node;
    float sqr;
  };
  Waiting stack[64];
  int top = 0;
  stack[top++] = {from, fromSqr};
  while (top > 0) {
    Waiting w = stack[--top];
    // Equal distances are still searched: a point at the same distance may come first.
    if (w.sqr > best.sqr) continue;
    if (isLeaf(w.node)) {
      ScanLeaf(w.node, q, best);
      continue;
    }
    int left = 2 * w.node + 1, right = left + 1;
    float dl = SqrDistanceToBox(q, boxes_[size_t(left)]);
    float dr = SqrDistanceToBox(q, boxes_[size_t(right)]);
    // The nearer child is searched first (pushed last); a child beyond the best is not pushed.
    bool leftFirst = dl <= dr;
    Waiting nearChild = leftFirst ? Waiting{left, dl} : Waiting{right, dr};
    Waiting farChild = leftFirst ? Waiting{right, dr} : Waiting{left, dl};
    if (farChild.sqr <= best.sqr) stack[top++] = farChild;
    if (nearChild.sqr <= best.sqr) stack[top++] = nearChild;
  }
}

int NearestIndex::Nearest(const Vec3& q, int hint) const {
  if (points_.empty()) return -1;
  Best best;
  if (hint < 0 || hint >= size()) {
    SearchDown(0, SqrDistanceToBox(q, boxes_[0]), q, best);
    return best.point;
  }
  // From a known point outwards: its own leaf, then at each level up the one subtree not yet
  // looked at, which is passed over unless its box comes as near as the best so far. Last
  // frame's answer is usually still the answer, so this mostly costs one box test a level.
  float d = SqrDistance(points_[size_t(hint)], q);
  if (d < best.sqr) best = {hint, d};
  int node = leafOf_[size_t(hint)];
  ScanLeaf(node, q, best);
  while (node != 0) {
    int sibling = node % 2 == 1 ? node + 1 : node - 1;
    float gap = SqrDistanceToBox(q, boxes_[size_t(sibling)]);
    if (gap <= best.sqr) SearchDown(sibling, gap, q, best);
    node = (node - 1) / 2;
  }
  return best.point;
}

}  // namespace kale
