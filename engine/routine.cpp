#include "engine/routine.h"

#include <new>

namespace kale::detail {

namespace {

// Frames are rounded up to a multiple of kGrain; up to kLargest they go back to a free list of
// their size when their routine ends, larger ones to the heap.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kLargest = 4096;
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeFrame {
  FreeFrame* next;
};

struct FramePool {
  FreeFrame* free[kClasses] = {};
  ~FramePool();
};

// Set once this thread's pool is gone (a frame freed during the thread's last destructors).
thread_local bool poolGone = false;
thread_local FramePool pool;

FramePool::~FramePool() {
  for (FreeFrame*& list : free)
    while (list) {
      FreeFrame* next = list->next;
      ::operator delete(list);
      list = next;
    }
  poolGone = true;
}

std::size_t ClassOf(std::size_t size) {
  return (size + kGrain - 1) / kGrain - 1;
}

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
  if (size == 0 || size > kLargest || poolGone) return ::operator new(size);
  std::size_t c = ClassOf(size);
  if (FreeFrame* frame = pool.free[c]) {
    pool.free[c] = frame->next;
    return frame;
  }
  return ::operator new((c + 1) * kGrain);
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  if (size == 0 || size > kLargest || poolGone) {
    ::operator delete(frame);
    return;
  }
  std::size_t c = ClassOf(size);
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = pool.free[c];
  pool.free[c] = f;
}

void ReserveRoutineFrames() {
  static thread_local bool reserved = false;
  if (reserved || poolGone) return;
  reserved = true;
  // The game's routines take 88 to 264 bytes, and a match's end starts one in every frame for
  // three seconds: 256 of each size up to 320 bytes, eight up to 1 KB, two up to 2 KB (about
  // 360 KB).
  for (std::size_t c = 0; c < kClasses; ++c) {
    std::size_t size = (c + 1) * kGrain;
    int count = size <= 320 ? 256 : size <= 1024 ? 8 : size <= 2048 ? 2 : 0;
    for (int i = 0; i < count; ++i)
      FreeRoutineFrame(::operator new(size), size);
  }
}

}  // namespace kale::detail
