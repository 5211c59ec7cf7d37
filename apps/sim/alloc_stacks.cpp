#include "apps/sim/alloc_stacks.h"

#include <string>

#include <execinfo.h>
#include <unistd.h>

#include "apps/sim/alloc_count.h"

namespace kale {

namespace {

constexpr int kDepth = 28;
constexpr int kKept = 256;  // a frame's first allocations: enough to see where they come from
void* stacks[kKept][kDepth];
int depths[kKept];
int kept = 0;
thread_local bool recording = false;  // backtrace may allocate on its first call

void Record() {
  if (recording || kept >= kKept) return;
  recording = true;
  depths[kept] = ::backtrace(stacks[kept], kDepth);
  ++kept;
  recording = false;
}

}  // namespace

void AllocationStacks::Start() {
  kept = 0;
  AllocationCount::Watch(&Record);
}

void AllocationStacks::Stop() {
  AllocationCount::Watch(nullptr);
}

void AllocationStacks::Print(uint64_t frame) {
  std::string header = "--- allocation in frame " + std::to_string(frame) + "\n";
  for (int i = 0; i < kept; ++i) {
    [[maybe_unused]] auto written = ::write(2, header.data(), header.size());
    ::backtrace_symbols_fd(stacks[i], depths[i], 2);
  }
}

}  // namespace kale
