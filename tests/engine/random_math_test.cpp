// The seeded generator's ranges, and the handedness and Euler conventions of world maths.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "engine/math.h"
#include "engine/random.h"

namespace kale {
namespace {

// Checks the random generator and the vector and quaternion maths against known results, each test
// standing alone with its own seeds and inputs. The generator tests pair long runs from fixed
// seeds, which fail the same way each time, with direct calls for the edge cases. The rotation
// tests turn unit axes and compare within a tolerance through one shared helper. Normalizing is
// instead held to exact bits, against a plain division worked out in the test.
TEST(Random, IntegerRangeNeverReturnsItsUpperBound) {
  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(r.Range(3, 3), 3);  // an empty range gives its lower end
  EXPECT_EQ(r.Range(5, 2), 5);
  EXPECT_EQ(r.Range(-2, -1), -2);
}

TEST(Random, FloatRangeIncludesBothEnds) {
  // The extreme bit patterns are passed in directly, because 2000 random draws would hardly ever
  // produce them; the comparison is exact, so rounding may not miss or pass an end.
  EXPECT_EQ(Random::FromBits(0, 0.75f, 1.0f), 0.75f);
  EXPECT_EQ(Random::FromBits(0xFFFFFFFFu, 0.75f, 1.0f), 1.0f);
  EXPECT_EQ(Random::FromBits(0xFFFFFFFFu, -1.0f, 1.0f), 1.0f);
  Random r(3);
  for (int i = 0; i < 2000; ++i) {
    float v = r.Range(-1.0f, 1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(Random, OneSeedReproducesTheSameDraws) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint32_t x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    // Once a difference is found the short circuit stops drawing from c, which does no harm
    // because the flag stays true.
    differs = differs || x != c.NextU32();
  }
  EXPECT_TRUE(differs);
}

// The tolerance is absolute and angles are not wrapped, so 359.9999 does not match 0.
void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Maths, LeftHandedTurnsAboutUpTakeForwardToRight) {
  ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::Euler(-90, 0, 0) * Vec3::Forward(), Vec3::Up());
  ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up());
}

TEST(Maths, EulerAnglesApplyZThenXThenYAndReadBackInRange) {
  Quat q = Quat::Euler(30, 40, 50);
  // The rightmost factor acts on a vector first, so this product turns about Z, then X, then Y.
  Quat manual = Quat::AngleAxis(40, Vec3::Up()) * Quat::AngleAxis(30, Vec3::Right()) *
                Quat::AngleAxis(50, Vec3::Forward());
  EXPECT_LT(Angle(q, manual), 0.1f);  // acos near 1 keeps a few hundredths of a degree
  ExpectNear(q.EulerAngles(), {30, 40, 50});
  // Negative angles read back with a full turn added, so -10 becomes 350.
  ExpectNear(Quat::Euler(-10, -20, -30).EulerAngles(), {350, 340, 330});
  ExpectNear(Quat::Euler(0, 360, 0).EulerAngles(), {0, 0, 0});
}

TEST(Maths, LookRotationPointsForwardWithWorldUp) {
  Quat q = Quat::LookRotation({1, 0, 1});
  ExpectNear(q * Vec3::Forward(), Vec3{1, 0, 1}.Normalized());
  EXPECT_NEAR((q * Vec3::Right()).y, 0, 1e-5f);
  EXPECT_GT((q * Vec3::Up()).y, 0.99f);
}

// Normalizing must give exactly what dividing by the length gives, whatever shortcut it takes:
// turns and directions of unit length to the bit, a few units off it either way, and the ends
// (zero, tiny, huge, a negative zero, not a number).
TEST(Maths, NormalizingGivesTheDivisionByTheLengthToTheBit) {
  // Plain == would call 0 and -0 equal and a NaN unequal to itself.
  auto same = [](float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  // Positive steps move away from zero and negative ones towards it, one representable float at a
  // time; zero stays zero.
  auto nudged = [](float f, int steps) {
    for (; steps > 0; --steps)
      f = std::nextafter(f, 2 * f);
    for (; steps < 0; ++steps)
      f = std::nextafter(f, 0.0f);
    return f;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Squaring 3e19 overflows a float, so the length is infinite and the division gives zeros.
  std::vector<Quat> turns{
      {0, 0, 0, 1},         {-0.0f, 0, -0.0f, 1}, {0, 0, 0, -1},           {1e-20f, 0, 0, 0},
      {3e19f, 0, 0, 3e19f}, {nan, 0, 0, 1},       {0.5f, 0.5f, 0.5f, 0.5f}};
  std::vector<Vec3> directions{{0, 0, 1},         {-0.0f, 0, 1}, {1e-6f, 0, 0},
                               {3e19f, 3e19f, 0}, {nan, 0, 1},   {0, 0, 0}};
  for (float a = -180; a <= 180; a += 7.5f)
    for (float b = -90; b <= 90; b += 11.25f) {
      Quat q = Quat::Euler(b, a, a / 3);
      for (int steps : {0, 1, -1, 3})
        turns.push_back({nudged(q.x, steps), q.y, nudged(q.z, -steps), nudged(q.w, steps)});
      Vec3 d = q * Vec3::Forward();
      for (int steps : {0, 1, -2})
        directions.push_back({nudged(d.x, steps), d.y, nudged(d.z, steps)});
      directions.push_back(d * 4.5f);
    }
  for (const Quat& q : turns) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A NaN length fails this test and is divided through, giving NaNs; the opposite comparison
    // used for vectors below sends NaN to the zero vector.
    Quat want = len < 1e-12f ? Quat::Identity() : Quat{q.x / len, q.y / len, q.z / len, q.w / len};
    Quat got = q.Normalized();
    EXPECT_TRUE(same(got.x, want.x) && same(got.y, want.y) && same(got.z, want.z) &&
                same(got.w, want.w))
        << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
  }
  for (const Vec3& v : directions) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    Vec3 want = len > 1e-5f ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{};
    EXPECT_TRUE(SameBits(v.Normalized(), want)) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  }
}

TEST(Maths, MoveAndRotateTowardsStopOnTheTarget) {
  ExpectNear(MoveTowards({0, 0, 0}, {3, 0, 0}, 1), {1, 0, 0});
  ExpectNear(MoveTowards({0, 0, 0}, {3, 0, 0}, 5), {3, 0, 0});
  // The target is a quarter turn away and twice as long, so both limits bite: half the angle is
  // covered and the length goes from 1 to 1.5.
  Vec3 turned = RotateTowards({1, 0, 0}, {0, 0, 2}, kPi / 4, 0.5f);
  EXPECT_NEAR(turned.Length(), 1.5f, 1e-4f);
  EXPECT_NEAR(std::atan2(turned.z, turned.x), kPi / 4, 1e-4f);
}

}  // namespace
}  // namespace kale
