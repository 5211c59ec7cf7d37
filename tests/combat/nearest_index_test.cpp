// The nearest-point index answers exactly as measuring every point in order would, whatever it
// was told in between: moves, refits, and hints good or bad.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "combat/nearest_index.h"
#include "engine/random.h"

namespace kale {
namespace {

int FirstNearest(const std::vector<Vec3>& points, const Vec3& q) {
  int best = -1;
  float bestSqr = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < points.size(); ++i) {
    float d = SqrDistance(points[i], q);
    if (d < bestSqr) {
      bestSqr = d;
      best = int(i);
    }
  }
  return best;
}

TEST(NearestIndex, AnswersAsMeasuringEveryPointInOrderWould) {
  Random random(3);
  for (int n : {0, 1, 2, 7, 16, 17, 100, 1500}) {
    std::vector<Vec3> points(static_cast<size_t>(n));
    // A coarse grid, so that many points stand equally near, some on top of each other.
    auto draw = [&] {
      return Vec3{float(random.Range(-6, 7)), float(random.Range(0, 2)),
                  float(random.Range(-6, 7))};
    };
    for (Vec3& p : points)
      p = draw();
    NearestIndex index;
    index.Build(points);
    for (int round = 0; round < 6; ++round) {
      for (int k = 0; k < 200; ++k) {
        Vec3 q = k % 2 ? draw() : Vec3{random.Range(-20.0f, 20.0f), 0, random.Range(-20.0f, 20.0f)};
        int expected = FirstNearest(points, q);
        int hint = n > 0 ? random.Range(0, n) : -1;
        ASSERT_EQ(index.Nearest(q), expected) << n;
        ASSERT_EQ(index.Nearest(q, hint), expected) << n << " hint " << hint;
        ASSERT_EQ(index.Nearest(q, expected), expected) << n;
      }
      // Points walk off, some far; the index follows every move it is told of.
      for (int k = 0; k < n / 3; ++k) {
        int i = random.Range(0, n);
        points[size_t(i)] = k % 5 ? points[size_t(i)] + Vec3{1, 0, -1} : draw() * 3.0f;
        index.Move(i, points[size_t(i)]);
      }
      if (round == 3) {
        for (Vec3& p : points)
          p = p + Vec3{0.5f, 0, 0.25f};
        index.Refit(points);
      }
    }
  }
}

}  // namespace
}  // namespace kale
