// The world's routine scheduler: starting runs, waiting, resuming in the order waits began.
#include "engine/world.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/tags.h"
#include "engine/world_internal.h"

namespace kale {

// --- routines ---

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  RoutineRun* run = promise->run;
  if (!run || !run->owner) return;  // stopped while running: the resumer ends it
  const TimeInfo& t = run->owner->world().time();
  run->wait = kind;
  run->waitSeconds = seconds;
  run->waitBeganGameTime = t.time;
  run->waitBeganRealTime = t.realTime;
  run->waitBeganFrame = t.frameCount;
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool World::Resume(RoutineRun& run) {
  run.running = true;
  run.handle.resume();
  run.running = false;
  auto& promise = run.handle.promise();
  if (promise.error) {
    std::exception_ptr error = promise.error;
    promise.error = nullptr;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (run.owner) ReportFailure(*run.owner, "routine " + run.name, e);
    } catch (...) {
    }
  }
  return !run.handle.done() && !run.cancelled;
}

void World::FinishRun(std::unique_ptr<RoutineRun> run) {
  if (run->owner) run->owner->UnlinkRun(*run);
  if (run->handle) run->handle.destroy();
  // Kept for the next start, with the room its name had.
  std::string name = std::move(run->name);
  name.clear();
  *run = RoutineRun{};
  run->name = std::move(name);
  spareRuns_.push_back(std::move(run));
}

std::unique_ptr<RoutineRun> World::NewRun() {
  if (spareRuns_.empty()) {
    auto run = std::make_unique<RoutineRun>();
    run->name.reserve(31);
    return run;
  }
  std::unique_ptr<RoutineRun> run = std::move(spareRuns_.back());
  spareRuns_.pop_back();
  return run;
}

void World::StartRun(std::unique_ptr<RoutineRun> run) {
  if (Resume(*run))
    fresh_.push_back(std::move(run));
  else
    FinishRun(std::move(run));
}

bool World::Due(const RoutineRun& run) const {
  if (time_.frameCount <= run.waitBeganFrame) return false;  // never in the frame it began
  switch (run.wait) {
    case WaitKind::None:
    case WaitKind::Frame:
      return true;
    case WaitKind::GameSeconds:
      return time_.time - run.waitBeganGameTime >= run.waitSeconds - detail::kTimeEpsilon;
    case WaitKind::RealSeconds:
      return time_.realTime - run.waitBeganRealTime >= run.waitSeconds - detail::kTimeEpsilon;
  }
  return true;
}

void World::ResumeRoutines() {
  // Runs still waiting go back to waiting_ as they are met, so it keeps their order.
  std::swap(resuming_, waiting_);
  for (auto& r : fresh_)
    resuming_.push_back(std::move(r));
  fresh_.clear();
  for (auto& run : resuming_) {
    if (run->cancelled || !run->owner || !run->handle) {
      FinishRun(std::move(run));
      continue;
    }
    if (!Due(*run)) {
      waiting_.push_back(std::move(run));
      continue;
    }
    // A run resumed here that waits again goes behind every run still waiting.
    if (Resume(*run))
      fresh_.push_back(std::move(run));
    else
      FinishRun(std::move(run));
  }
  resuming_.clear();
}

}  // namespace kale
