// The program's count of heap allocations, kept by the counting operator new
// (apps/sim/counting_new.cpp) in the programs that link it: kale-sim, bench_match, the
// runner's own tests and the steady-frame allocation test. Anywhere else nothing counts and
// `counting()` says so.
#pragma once

#include <atomic>
#include <cstdint>

namespace kale {

class AllocationCount {
 public:
  // True when this program's operator new is the counting one.
  static bool counting() { return counting_.load(std::memory_order_relaxed); }
  // Allocations through operator new so far, modulo 2^32: the difference of two readings is
  // exact across a wrap (a 32-bit count stays lock-free on 32-bit ARM).
  static uint32_t total() { return total_.load(std::memory_order_relaxed); }

  // Called on every allocation while set (none by default): a test that must say where its
  // allocations come from records their stacks here. It must not allocate itself.
  using Watcher = void (*)();
  static void Watch(Watcher watcher) { watcher_.store(watcher, std::memory_order_relaxed); }

  // For the counting operator new alone.
  static void Add() {
    total_.fetch_add(1, std::memory_order_relaxed);
    if (Watcher w = watcher_.load(std::memory_order_relaxed)) w();
  }
  static void MarkCounting() { counting_.store(true, std::memory_order_relaxed); }

 private:
  // Constant-initialised, so allocations made before main are counted too.
  static inline std::atomic<uint32_t> total_{0};
  static inline std::atomic<bool> counting_{false};
  static inline std::atomic<Watcher> watcher_{nullptr};
};

}  // namespace kale
