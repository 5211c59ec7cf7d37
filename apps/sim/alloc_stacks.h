// The stacks of the allocations of one frame, for finding where a steady frame's allocations
// come from (KALE_ALLOC_TRACE=1 in kale-sim --stats and in the steady-frame test). Recording
// goes through the counting operator new's watcher, so it records in the programs that link it
// and nowhere else. Recording itself never allocates.
#pragma once

#include <cstdint>

namespace kale {

class AllocationStacks {
 public:
  // Forgets the stacks kept so far and records each allocation's from now on.
  static void Start();
  // Stops recording; the stacks are kept.
  static void Stop();
  // The stacks kept, each headed by "--- allocation in frame N", to standard error.
  static void Print(uint64_t frame);
};

}  // namespace kale
