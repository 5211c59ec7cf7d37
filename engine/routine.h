// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Kale::BuildTower() {
//     co_await WaitSeconds{0.1f};   // game seconds
//     co_await WaitRealSeconds{1};  // unscaled real seconds
//     co_await WaitFrame{};         // the next frame
//   }
//
// Starting one runs its first step inside the start call, up to the first wait. The world
// resumes waiting runs once per frame, in the order in which they began waiting.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace kale {

class Component;
class World;
struct RoutineRun;

struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};
struct WaitFrame {};

enum class WaitKind { None, Frame, GameSeconds, RealSeconds };

namespace detail {
// Coroutine frames come from free lists of a few sizes, kept per thread: a routine started in a
// steady frame takes the frame of one that ended, and the heap is asked only for more of them.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;
// Fills this thread's free lists with a few frames of every size (once per thread).
void ReserveRoutineFrames();
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    RoutineRun* run = nullptr;
    std::exception_ptr error;

    static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      detail::FreeRoutineFrame(frame, size);
    }

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct Awaiter {
      WaitKind kind;
      double seconds;
      promise_type* promise;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(WaitSeconds w) { return {WaitKind::GameSeconds, w.seconds, this}; }
    Awaiter await_transform(WaitRealSeconds w) { return {WaitKind::RealSeconds, w.seconds, this}; }
    Awaiter await_transform(WaitFrame) { return {WaitKind::Frame, 0, this}; }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Gives up ownership of the coroutine (to the world's scheduler).
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// The scheduler's record of one running routine. The world keeps ended records for the next
// start, so starting a routine in a steady frame allocates nothing.
struct RoutineRun {
  Routine::Handle handle;
  Component* owner = nullptr;  // cleared when the owner goes away
  // The owner's other runs, while it has one.
  RoutineRun* previousOfOwner = nullptr;
  RoutineRun* nextOfOwner = nullptr;
  std::string name;
  bool running = false;
  bool cancelled = false;
  WaitKind wait = WaitKind::None;
  double waitSeconds = 0;
  double waitBeganGameTime = 0;
  double waitBeganRealTime = 0;
  uint64_t waitBeganFrame = 0;
};

}  // namespace kale
