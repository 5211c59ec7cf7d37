// The nearest of a set of points to a query point, without measuring every point: a balanced
// k-d tree over the points, whose boxes grow to follow points that move after it was built.
// Points are numbered in the order they were given, and of equally near points the lowest number
// wins, so the answer is exactly that of measuring every point in order and keeping the first
// strictly nearer one.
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
  // Point i now stands at `p`.
  void Move(int i, const Vec3& p);
  const Vec3& point(int i) const { return points_[size_t(i)]; }
  int size() const { return int(points_.size()); }

  // The number of the nearest point by squared distance, -1 with no points (or when every
  // distance is infinite or not a number). `hint`, when it is a point's number, is where the
  // search starts from: last frame's answer is usually still the answer, or close to it.
  int Nearest(const Vec3& q, int hint = -1) const;

 private:
  struct Box {
    Vec3 lo, hi;
  };

  struct Best {
    int point = -1;
    float sqr = std::numeric_limits<float>::infinity();
  };

  // Node i has children 2i + 1 and 2i + 2; the last level holds the leaves, so that the top of
  // the tree lies together in memory.
  void BuildNode(int node, int begin, int end, int level);
  void ScanLeaf(int leaf, const Vec3& q, Best& best) const;
  // Searches below `from`, whose box lies `fromSqr` (squared) from q.
  void SearchDown(int from, float fromSqr, const Vec3& q, Best& best) const;
  void FitLeaf(int leaf);
  bool isLeaf(int node) const { return node >= firstLeaf_; }
  static float SqrDistanceToBox(const Vec3& q, const Box& b);

  std::vector<Vec3> points_;
  std::vector<int> order_;      // point numbers, grouped by leaf
  std::vector<Vec3> inOrder_;   // points_[order_[k]], so that a leaf's points lie together
  std::vector<int> slotOf_;     // where each point stands in the leaf order
  std::vector<int> leafOf_;     // the leaf holding each point
  std::vector<Box> boxes_;      // by node
  std::vector<int> leafStart_;  // leaf l holds order_[leafStart_[l] .. leafStart_[l + 1])
  int depth_ = 0;
  int firstLeaf_ = 0;
};

}  // namespace kale
