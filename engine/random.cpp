/*
 * Advances a 64-bit state with one multiply and add per draw and mixes the old state into 32 bits.
 * Both Range forms draw through NextU32, so the order of calls decides the results.
 */
#include "engine/random.h"

#include <algorithm>

namespace kale {

void Random::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  NextU32();
}

uint32_t Random::NextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = uint32_t(old >> 59u);
  // The mask turns a shift by 32, undefined for 32 bits, into 0 when rot is 0.
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

float Random::Range(float min, float max) {
  return FromBits(NextU32(), min, max);
}

float Random::FromBits(uint32_t bits, float min, float max) {
  // Dividing by 2^32 - 1 makes both 0 and the top draw reachable: both ends are included.
  double unit = double(bits) / 4294967295.0;
  float value = float(double(min) + (double(max) - double(min)) * unit);
  return std::clamp(value, std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint32_t span = uint32_t(int64_t(max) - int64_t(min));
  // Lemire's unbiased bounded draw.
  uint64_t m = uint64_t(NextU32()) * span;
  uint32_t low = uint32_t(m);
  if (low < span) {
    // This is 2^32 modulo span, the count of low values to redraw so that results stay equally
    // likely; for a span of 3 it is 1.
    uint32_t threshold = uint32_t(-span) % span;
    while (low < threshold) {
      m = uint64_t(NextU32()) * span;
      low = uint32_t(m);
    }
  }
  return int(int64_t(min) + int64_t(m >> 32));
}

}  // namespace kale
