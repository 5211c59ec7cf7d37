// The engine-wide random generator (PCG32): one seed reproduces a whole run on every platform.
#pragma once

#include <cstdint>

namespace kale {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // A float in [min, max], both ends included.
  float Range(float min, float max);
  // The float that a draw of `bits` maps to: 0 gives min, 0xFFFFFFFF gives max.
  static float FromBits(uint32_t bits, float min, float max);
  // An integer in [min, max); max itself is never returned. An empty range gives min.
  int Range(int min, int max);

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace kale
