#include "combat/nearest_index.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace kale {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kPastEveryPoint = std::numeric_limits<int>::max();
// Inner levels deep enough for more points than an int can number.
constexpr int kMostLevels = 16;

float Coord(const Vec3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
// The squared distances from q of `kSlots` slots, as SqrDistance works them out: the least of
// them and `start`, and which slots stand that near (a bit each, the first slot lowest). Four
// lanes keep their least, so that no step waits on the one before it.
struct Measured {
  float nearest;
  unsigned at;
};
template <int kSlots>
Measured Measure(const float* __restrict xs, const float* __restrict ys, const float* __restrict zs,
                 const Vec3& q, float start) {
  const float qx = q.x, qy = q.y, qz = q.z;
  float sqr[kSlots];
  for (int k = 0; k < kSlots; ++k) {
    float dx = xs[k] - qx, dy = ys[k] - qy, dz = zs[k] - qz;
    sqr[k] = dx * dx + dy * dy + dz * dz;
  }
  float lane[4] = {start, start, start, start};
  for (int k = 0; k < kSlots; k += 4)
    for (int j = 0; j < 4; ++j)
      lane[j] = std::min(lane[j], sqr[k + j]);
  float nearest = std::min(std::min(lane[0], lane[1]), std::min(lane[2], lane[3]));
  unsigned at = 0;
  for (int k = 0; k < kSlots; ++k)
    at |= unsigned(sqr[k] == nearest) << k;
  return {nearest, at};
}
}  // namespace

void NearestIndex::Reserve(size_t count) {
  size_t leaves = 1;
  while (leaves * kMostInLeaf < count)
    leaves *= kFan;
  size_t slots = leaves * kMostInLeaf;
  points_.reserve(count);
  order_.reserve(count);
  slotOf_.reserve(count);
  xs_.reserve(slots);
  ys_.reserve(slots);
  zs_.reserve(slots);
  numbers_.reserve(slots);
  counts_.reserve(leaves);
  fans_.reserve((leaves - 1) / (kFan - 1));
}

void NearestIndex::Build(const std::vector<Vec3>& points) {
  // A growing team takes room for twice its size at once.
  if (points.size() > points_.capacity()) Reserve(2 * points.size());
  points_ = points;
  size_t n = points_.size();
  size_t leaves = 1;
  levels_ = 0;
  while (leaves * kMostInLeaf < n) {
    leaves *= kFan;
    ++levels_;
  }
  // Median splits share the points out evenly, so no leaf holds more than its share rounded up.
  size_t share = (n + leaves - 1) / leaves;
  room_ = int(std::max<size_t>(kLane, (share + kLane - 1) / kLane * kLane));
  firstLeaf_ = int((leaves - 1) / (kFan - 1));
  order_.resize(n);
  std::iota(order_.begin(), order_.end(), 0);
  size_t slots = leaves * size_t(room_);
  xs_.assign(slots, kInf);
  ys_.assign(slots, kInf);
  zs_.assign(slots, kInf);
  numbers_.assign(slots, kPastEveryPoint);
  counts_.assign(leaves, 0);
  slotOf_.resize(n);
  Fan empty;
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < kFan; ++c) {
      empty.lo[a][c] = kInf;
      empty.hi[a][c] = -kInf;
    }
  fans_.assign(size_t(firstLeaf_), empty);
  BuildNode(0, 0, int(n), 0);
  Refit(points_);
}

void NearestIndex::BuildNode(int node, int begin, int end, int level) {
  if (level == levels_)
    FillLeaf(node, begin, end);
  else
    SplitInto(node, 0, kFan, begin, end, level);
}

void NearestIndex::SplitInto(int node, int child, int parts, int begin, int end, int level) {
  if (parts == 1) return BuildNode(kFan * node + 1 + child, begin, end, level + 1);
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (int k = begin; k < end; ++k) {
    const Vec3& p = points_[size_t(order_[size_t(k)])];
    lo = Min(lo, p);
    hi = Max(hi, p);
  }
  Vec3 extent = hi - lo;
  int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
  int mid = begin + (end - begin) / 2;
  std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                   [&](int a, int b) {
                     return Coord(points_[size_t(a)], axis) < Coord(points_[size_t(b)], axis);
                   });
  SplitInto(node, child, parts / 2, begin, mid, level);
  SplitInto(node, child + parts / 2, parts / 2, mid, end, level);
}

void NearestIndex::FillLeaf(int leaf, int begin, int end) {
  // By ascending number, so that the first of equally near slots is the lowest numbered point.
  std::sort(order_.begin() + begin, order_.begin() + end);
  int l = leaf - firstLeaf_;
  counts_[size_t(l)] = end - begin;
  for (int k = begin; k < end; ++k) {
    int i = order_[size_t(k)];
    size_t slot = size_t(l) * size_t(room_) + size_t(k - begin);
    numbers_[slot] = i;
    slotOf_[size_t(i)] = int(slot);
  }
}

void NearestIndex::SetChildBox(int node, const Vec3& lo, const Vec3& hi) {
  if (node == 0) return;  // the root's box is never asked for
  int parent = (node - 1) / kFan;
  int c = node - 1 - kFan * parent;
  Fan& f = fans_[size_t(parent)];
  f.lo[0][c] = lo.x;
  f.lo[1][c] = lo.y;
  f.lo[2][c] = lo.z;
  f.hi[0][c] = hi.x;
  f.hi[1][c] = hi.y;
  f.hi[2][c] = hi.z;
}

void NearestIndex::FitLeaf(int leaf) {
  int l = leaf - firstLeaf_;
  size_t base = size_t(l) * size_t(room_);
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (size_t s = base; s < base + size_t(counts_[size_t(l)]); ++s) {
    Vec3 p{xs_[s], ys_[s], zs_[s]};
    lo = Min(lo, p);
    hi = Max(hi, p);
  }
  SetChildBox(leaf, lo, hi);
}

void NearestIndex::FitInner(int node) {
  const Fan& f = fans_[size_t(node)];
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (int c = 0; c < kFan; ++c) {
    lo = Min(lo, {f.lo[0][c], f.lo[1][c], f.lo[2][c]});
    hi = Max(hi, {f.hi[0][c], f.hi[1][c], f.hi[2][c]});
  }
  SetChildBox(node, lo, hi);
}

void NearestIndex::Refit(const std::vector<Vec3>& points) {
  if (points.size() != points_.size()) return Build(points);
  if (&points != &points_) points_ = points;
  for (size_t i = 0; i < points_.size(); ++i) {
    size_t s = size_t(slotOf_[i]);
    xs_[s] = points_[i].x;
    ys_[s] = points_[i].y;
    zs_[s] = points_[i].z;
  }
  int leaves = int(counts_.size());
  for (int leaf = firstLeaf_; leaf < firstLeaf_ + leaves; ++leaf)
    FitLeaf(leaf);
  // Children come after their parents, so fitting from the back fits children first.
  for (int node = firstLeaf_ - 1; node > 0; --node)
    FitInner(node);
}

void NearestIndex::Drop(const std::vector<int>& numberNow, const std::vector<Vec3>& points) {
  if (numberNow.size() != points_.size()) return Build(points);
  int kept = 0;
  for (int now : numberNow)
    if (now >= 0) {
      if (now != kept) return Build(points);
      ++kept;
    }
  if (size_t(kept) != points.size()) return Build(points);
  // Each leaf closes up over the points that went, keeping its points by ascending number.
  for (size_t l = 0; l < counts_.size(); ++l) {
    size_t base = l * size_t(room_);
    size_t end = base + size_t(counts_[l]);
    size_t to = base;
    for (size_t s = base; s < end; ++s) {
      int now = numberNow[size_t(numbers_[s])];
      if (now < 0) continue;
      numbers_[to] = now;
      slotOf_[size_t(now)] = int(to);
      ++to;
    }
    counts_[l] = int(to - base);
    for (; to < end; ++to) {
      xs_[to] = ys_[to] = zs_[to] = kInf;
      numbers_[to] = kPastEveryPoint;
    }
  }
  slotOf_.resize(points.size());
  points_ = points;
  Refit(points_);
}

void NearestIndex::Move(int i, const Vec3& p) {
  points_[size_t(i)] = p;
  int s = slotOf_[size_t(i)];
  xs_[size_t(s)] = p.x;
  ys_[size_t(s)] = p.y;
  zs_[size_t(s)] = p.z;
  // Boxes only grow, so every box still holds every point below it.
  const float v[3] = {p.x, p.y, p.z};
  for (int node = leafOfSlot(s); node != 0;) {
    int parent = (node - 1) / kFan;
    int c = node - 1 - kFan * parent;
    Fan& f = fans_[size_t(parent)];
    bool inside = true;
    for (int a = 0; a < 3; ++a)
      inside = inside && v[a] >= f.lo[a][c] && v[a] <= f.hi[a][c];
    if (inside) break;
    for (int a = 0; a < 3; ++a) {
      f.lo[a][c] = v[a] < f.lo[a][c] ? v[a] : f.lo[a][c];
      f.hi[a][c] = f.hi[a][c] < v[a] ? v[a] : f.hi[a][c];
    }
    node = parent;
  }
}

void NearestIndex::Gaps(int node, const Vec3& q, float out[kFan]) const {
  // Each gap is at most the same coordinate difference to any point in the box, and rounding is
  // monotonic, so this never exceeds a point's squared distance computed the usual way. An empty
  // box is infinitely far.
  const Fan& f = fans_[size_t(node)];
  float gx[kFan], gy[kFan], gz[kFan];
  for (int c = 0; c < kFan; ++c)
    gx[c] = std::max(std::max(f.lo[0][c] - q.x, q.x - f.hi[0][c]), 0.0f);
  for (int c = 0; c < kFan; ++c)
    gy[c] = std::max(std::max(f.lo[1][c] - q.y, q.y - f.hi[1][c]), 0.0f);
  for (int c = 0; c < kFan; ++c)
    gz[c] = std::max(std::max(f.lo[2][c] - q.z, q.z - f.hi[2][c]), 0.0f);
  for (int c = 0; c < kFan; ++c)
    out[c] = gx[c] * gx[c] + gy[c] * gy[c] + gz[c] * gz[c];
}

void NearestIndex::ScanLeaf(int leaf, const Vec3& q, Best& best) const {
  size_t base = size_t(leaf - firstLeaf_) * size_t(room_);
  const float* xs = xs_.data() + base;
  const float* ys = ys_.data() + base;
  const float* zs = zs_.data() + base;
  // The slots past the leaf's points stand infinitely far, so a leaf is measured whole, four
  // slots at a time.
  Measured m;
  switch (room_ / kLane) {
    case 1:
      m = Measure<kLane>(xs, ys, zs, q, best.sqr);
      break;
    case 2:
      m = Measure<2 * kLane>(xs, ys, zs, q, best.sqr);
      break;
    case 3:
      m = Measure<3 * kLane>(xs, ys, zs, q, best.sqr);
      break;
    default:
      m = Measure<4 * kLane>(xs, ys, zs, q, best.sqr);
      break;
  }
  // Nothing as near as the best, or nothing strictly nearer than an infinite best (nor tied
  // with it: no point has been found yet).
  if (m.at == 0 || (m.nearest == best.sqr && best.point < 0)) return;
  // The first slot as near holds the lowest numbered of the leaf's nearest points.
  int number = numbers_[base + size_t(std::countr_zero(m.at))];
  if (m.nearest < best.sqr)
    best = {number, m.nearest};
  else if (number < best.point)
    best.point = number;
}

int NearestIndex::PushChildren(int node, int skip, const Vec3& q, const Best& best, Waiting* stack,
                               int top) const {
  float gaps[kFan];
  Gaps(node, q, gaps);
  // Equal distances are still searched: a point at the same distance may come first.
  unsigned near = 0;
  for (int c = 0; c < kFan; ++c)
    near |= unsigned(gaps[c] <= best.sqr) << c;
  near &= ~(1u << (skip & 31)) | (skip < 0 ? ~0u : 0u);
  if (near == 0) return top;
  int first = kFan * node + 1;
  // Mostly one child is near enough; of more, the nearest goes on last, to be taken first.
  int bottom = top;
  for (; near != 0; near &= near - 1) {
    int c = std::countr_zero(near);
    Waiting w{first + c, gaps[c]};
    int at = top++;
    for (; at > bottom && stack[at - 1].sqr < w.sqr; --at)
      stack[at] = stack[at - 1];
    stack[at] = w;
  }
  return top;
}

int NearestIndex::Nearest(const Vec3& q, int hint) const {
  if (points_.empty()) return -1;
  Best best;
  // Each node waits with the squared distance to its box, worked out when it was put on: by the
  // time it is taken the best may have come nearer, and it is passed over then.
  Waiting stack[kMostLevels * kFan + kFan];
  int top = 0;
  // From a known point outwards: its own leaf, then at each level up the subtrees not yet
  // looked at, each passed over unless its box comes as near as the best so far. Last frame's
  // answer is usually still the answer, so this mostly costs one measure of four boxes a level.
  // Without a known point the search starts at the top.
  int climb = 0;
  if (hint < 0 || hint >= size()) {
    stack[top++] = {0, 0.0f};
  } else {
    climb = leafOfSlot(slotOf_[size_t(hint)]);
    ScanLeaf(climb, q, best);
  }
  for (;;) {
    while (top > 0) {
      Waiting w = stack[--top];
      if (w.sqr > best.sqr) continue;
      if (isLeaf(w.node))
        ScanLeaf(w.node, q, best);
      else
        top = PushChildren(w.node, -1, q, best, stack, top);
    }
    if (climb == 0) return best.point;
    int parent = (climb - 1) / kFan;
    top = PushChildren(parent, climb - 1 - kFan * parent, q, best, stack, 0);
    climb = parent;
  }
}

}  // namespace kale
