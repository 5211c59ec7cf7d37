// The nearest of a set of points to a query point, without measuring every point: a balanced
// tree over the points, split at medians, whose boxes grow to follow points that move after it
// was built. Points are numbered in the order they were given, and of equally near points the
// lowest number wins, so the answer is exactly that of measuring every point in order and keeping
// the first strictly nearer one.
//
// Each inner node has four children whose boxes it keeps axis by axis, and each leaf keeps its
// points' coordinates axis by axis, so that one pass measures four boxes or four points at once
// and a search from a known point climbs half as many levels as a two-way tree would.
#pragma once

#include <limits>
#include <vector>

#include "engine/math.h"

namespace kale {

class NearestIndex {
 public:
  // Replaces the points; point i is points[i].
  void Build(const std::vector<Vec3>& points);
  // Room for `count` points, so that building over as many allocates nothing.
  void Reserve(size_t count);
  // The same points standing elsewhere: the tree keeps its shape and its boxes are fitted
  // again, which costs far less than a build while the points move together.
  void Refit(const std::vector<Vec3>& points);
  // Some points are gone and the rest are numbered again, in the same order: the point that
  // was numbered i is numbered `numberNow[i]` (-1 when it is gone) and stands at
  // points[numberNow[i]]. The tree keeps its shape, less the points that went, and is fitted
  // again. Numbers that are not so (another count, or out of order) build the tree afresh.
  void Drop(const std::vector<int>& numberNow, const std::vector<Vec3>& points);
  // Point i now stands at `p`.
  void Move(int i, const Vec3& p);
  const Vec3& point(int i) const { return points_[size_t(i)]; }
  int size() const { return int(points_.size()); }

  // The number of the nearest point by squared distance, -1 with no points (or when every
  // distance is infinite or not a number). `hint`, when it is a point's number, is where the
  // search starts from: last frame's answer is usually still the answer, or close to it.
  int Nearest(const Vec3& q, int hint = -1) const;

 private:
  static constexpr int kFan = 4;  // children of an inner node
  // A leaf's points are measured four at a time; a leaf holds at most this many.
  static constexpr int kLane = 4;
  static constexpr int kMostInLeaf = 16;

  // The boxes of an inner node's children: lo[axis][child], hi[axis][child]. A child with no
  // points has an empty box (lo above hi), which is infinitely far.
  struct Fan {
    float lo[3][kFan];
    float hi[3][kFan];
  };

  struct Best {
    int point = -1;
    float sqr = std::numeric_limits<float>::infinity();
  };

  struct Waiting {
    int node;
    float sqr;
  };

  // Nodes are numbered level by level: node i has children kFan * i + 1 .. kFan * i + kFan, and
  // the leaves come last, so that the top of the tree lies together in memory.
  void BuildNode(int node, int begin, int end, int level);
  // Splits order_[begin, end) at medians into `parts` runs, the children of `node` from `child`.
  void SplitInto(int node, int child, int parts, int begin, int end, int level);
  void FillLeaf(int leaf, int begin, int end);
  void FitLeaf(int leaf);
  void FitInner(int node);
  void SetChildBox(int node, const Vec3& lo, const Vec3& hi);
  // The squared distances from q to the boxes of a node's children.
  void Gaps(int node, const Vec3& q, float out[kFan]) const;
  void ScanLeaf(int leaf, const Vec3& q, Best& best) const;
  // Puts on the stack those of node's children (but `skip`) that lie no farther than the best,
  // so that the nearest is taken first.
  int PushChildren(int node, int skip, const Vec3& q, const Best& best, Waiting* stack,
                   int top) const;
  bool isLeaf(int node) const { return node >= firstLeaf_; }
  int leafOfSlot(int slot) const { return firstLeaf_ + slot / room_; }

  std::vector<Vec3> points_;
  std::vector<int> order_;  // point numbers, grouped by leaf while building
  // By slot: leaf l's points stand at slots room_ * l .. room_ * l + counts_[l] - 1, by
  // ascending number; the rest of its slots stand infinitely far, numbered past every point.
  std::vector<float> xs_, ys_, zs_;
  std::vector<int> numbers_;
  std::vector<int> counts_;  // by leaf
  std::vector<int> slotOf_;  // by point
  std::vector<Fan> fans_;    // by inner node
  int levels_ = 0;           // of inner nodes
  int firstLeaf_ = 0;
  int room_ = kLane;  // slots per leaf, a multiple of kLane
};

}  // namespace kale
