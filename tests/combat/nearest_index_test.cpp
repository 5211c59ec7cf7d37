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

// Team sizes on either side of where the tree grows a level, and where a leaf's last group of
// four is full or holds one point: every slot of every leaf shape is searched from every side.
TEST(NearestIndex, AnswersAsMeasuringEveryPointDoesForEveryShapeOfTree) {
  Random random(11);
  for (int n : {3, 4, 5, 63, 64, 65, 255, 256, 257, 1023, 1024, 1025, 4097}) {
    std::vector<Vec3> points(static_cast<size_t>(n));
    for (Vec3& p : points)
      p = {random.Range(-30.0f, 30.0f), 0, random.Range(-30.0f, 30.0f)};
    // Some stand exactly where others stand.
    for (int k = 0; k < n / 8; ++k)
      points[size_t(random.Range(0, n))] = points[size_t(random.Range(0, n))];
    NearestIndex index;
    index.Build(points);
    for (int k = 0; k < 300; ++k) {
      Vec3 q = k % 3 ? Vec3{random.Range(-40.0f, 40.0f), random.Range(-1.0f, 1.0f),
                            random.Range(-40.0f, 40.0f)}
                     : points[size_t(random.Range(0, n))];
      int expected = FirstNearest(points, q);
      ASSERT_EQ(index.Nearest(q), expected) << n;
      ASSERT_EQ(index.Nearest(q, random.Range(0, n)), expected) << n;
    }
  }
}

// Points with no place (infinitely far) are never the answer, and a query from nowhere finds
// nothing, as measuring every point would.
TEST(NearestIndex, InfiniteAndUndefinedDistancesAreNeverTheAnswer) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Vec3 far{kInf, kInf, kInf};
  struct Case {
    const char* name;
    std::vector<Vec3> points;
    Vec3 q;
    int expected;
  };
  const Case cases[] = {
      {"every point infinitely far", {far, far, far}, {0, 0, 0}, -1},
      {"the only placed point", {far, far, {5, 0, 5}, far, far}, {0, 0, 0}, 2},
      {"a query at infinity", {{1, 0, 1}, {2, 0, 2}}, {kInf, 0, 0}, -1},
      {"a query that is not a number", {{1, 0, 1}, {2, 0, 2}}, {kNaN, 0, 0}, -1},
      {"a point that is not a number", {{kNaN, 0, 0}, {3, 0, 0}}, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    NearestIndex index;
    index.Build(c.points);
    EXPECT_EQ(index.Nearest(c.q), c.expected) << c.name;
    for (int hint = 0; hint < index.size(); ++hint)
      EXPECT_EQ(index.Nearest(c.q, hint), c.expected) << c.name << " hint " << hint;
  }
}

// A point that moves far outside its leaf's box stretches every box above it: it is still found
// from anywhere, and so are the points it left behind.
TEST(NearestIndex, APointMovedAcrossTheFieldIsFoundWhereItStands) {
  std::vector<Vec3> points;
  for (int i = 0; i < 600; ++i)
    points.push_back({float(i % 30), 0, float(i / 30)});
  NearestIndex index;
  index.Build(points);
  Random random(5);
  for (int round = 0; round < 200; ++round) {
    int i = random.Range(0, 600);
    points[size_t(i)] = {random.Range(-50.0f, 80.0f), 0, random.Range(-50.0f, 80.0f)};
    index.Move(i, points[size_t(i)]);
    Vec3 q = points[size_t(i)] + Vec3{0.01f, 0, 0};
    ASSERT_EQ(index.Nearest(q, random.Range(0, 600)), FirstNearest(points, q));
    ASSERT_EQ(index.Nearest(q), FirstNearest(points, q));
  }
}

// Points that go leave the tree as it stands; the rest, numbered again in order, are found as
// measuring every one of them would find them, whoever went.
TEST(NearestIndex, PointsThatGoLeaveTheRestFoundUnderTheirNewNumbers) {
  struct Case {
    const char* name;
    bool (*goes)(int i, int n);
  };
  const Case cases[] = {
      {"none", [](int, int) { return false; }},
      {"the first", [](int i, int) { return i == 0; }},
      {"the last", [](int i, int n) { return i == n - 1; }},
      {"every other", [](int i, int) { return i % 2 == 1; }},
      {"all but one", [](int i, int) { return i != 7; }},
      {"all", [](int, int) { return true; }},
  };
  Random random(8);
  for (int n : {20, 300, 1100})
    for (const Case& c : cases) {
      std::vector<Vec3> points(static_cast<size_t>(n));
      for (Vec3& p : points)
        p = {float(random.Range(-10, 11)), 0, float(random.Range(-10, 11))};
      NearestIndex index;
      index.Build(points);
      std::vector<int> numberNow;
      std::vector<Vec3> rest;
      for (int i = 0; i < n; ++i) {
        bool goes = c.goes(i, n);
        numberNow.push_back(goes ? -1 : int(rest.size()));
        // Those that stay may have moved meanwhile.
        if (!goes) rest.push_back(points[size_t(i)] + Vec3{i % 3 ? 0.0f : 2.0f, 0, 0});
      }
      index.Drop(numberNow, rest);
      ASSERT_EQ(index.size(), int(rest.size())) << c.name;
      for (int k = 0; k < 200; ++k) {
        Vec3 q{random.Range(-12.0f, 12.0f), 0, random.Range(-12.0f, 12.0f)};
        int expected = FirstNearest(rest, q);
        ASSERT_EQ(index.Nearest(q), expected) << c.name << " of " << n;
        int hint = rest.empty() ? -1 : random.Range(0, int(rest.size()));
        ASSERT_EQ(index.Nearest(q, hint), expected) << c.name << " of " << n;
      }
    }
}

}  // namespace
}  // namespace kale
