// The global operator new and delete of the programs that count their heap allocations
// (kale-sim, bench_match, the runner's tests): the same as the library's, on malloc and free,
// with one count per allocation. Only a program links this file, never a library: a program
// holds one operator new.
#include <cstdlib>
#include <new>

#include "apps/sim/alloc_count.h"

namespace {

// Set during static initialisation: earlier allocations are counted already, but counting() is
// false until this runs.
[[maybe_unused]] const bool kMarked = (kale::AllocationCount::MarkCounting(), true);

void* Allocate(std::size_t size) {
  // Outside the loop, so a request counts once however often it is retried, even if it fails in
  // the end.
  kale::AllocationCount::Add();
  // malloc(0) may return null, which would pass for a failure; operator new must return a real
  // pointer.
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler is expected to free memory, install another handler or throw; if it returns, the
    // allocation is tried again.
    handler();
  }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  kale::AllocationCount::Add();
  // posix_memalign refuses alignments below the size of a pointer: where that is 8, a request for
  // 4 becomes 8.
  std::size_t align =
      std::size_t(alignment) < sizeof(void*) ? sizeof(void*) : std::size_t(alignment);
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    // Memory from here is released with plain free, which is why the aligned deletes match the
    // others.
    if (::posix_memalign(&p, align, size) == 0) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// Turns whatever the allocation or the new handler throws into null, as the nothrow forms must. A
// template takes the lambda directly, with no wrapper that could itself allocate.
template <class F>
void* OrNull(F&& allocate) noexcept {
  try {
    return allocate();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return OrNull([&] { return Allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return OrNull([&] { return Allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return OrNull([&] { return AllocateAligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return OrNull([&] { return AllocateAligned(size, alignment); });
}

// The deletes ignore size and alignment, as free needs neither. They and the allocators above must
// change together.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// The language calls this form when a constructor throws inside a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
