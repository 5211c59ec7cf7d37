// Asking the memory for what a walk will read a few steps on, so that in a crowd of thousands
// the loads overlap the work in between instead of stalling each step in turn.
#pragma once

#include <cstddef>

namespace kale {

// Asks for every cache line of `bytes` bytes from `p` on.
inline void PrefetchBytes(const void* p, size_t bytes) {
  constexpr size_t kLine = 64;
  const char* begin = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += kLine)
    __builtin_prefetch(begin + at);
  __builtin_prefetch(begin + bytes - 1);
}

}  // namespace kale
