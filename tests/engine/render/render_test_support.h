// Helpers shared by the render tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/math.h"
#include "engine/world.h"

namespace kale::test {

// A world that reads its content (the materials) from `root`.
inline WorldConfig ContentAt(const std::filesystem::path& root) {
  WorldConfig config;
  config.contentRoot = root;
  return config;
}

inline void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_LT(Distance(a, b), tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace kale::test
