/*
 * Switches a component on and off, and finds its operations and routines by registered name.
 * OnEnable, OnDisable and operations run through the world's Guard. The component's routine runs
 * form a doubly linked list threaded through the runs themselves: StartRoutine adds to it and
 * StopAllRoutines empties it.
 */
#include "engine/component.h"

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "engine/world_access.h"

namespace kale {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation, or on an inactive object, only the flag changes.
  if (!object_ || !created_ || !object_->activeInHierarchy()) return;
  if (enabled && !live_) {
    // Set before the hook runs, so a hook that calls SetEnabled itself sees the new state.
    live_ = true;
    world().Guard(*this, "enable", [&] { OnEnable(); });
  } else if (!enabled && live_) {
    live_ = false;
    world().Guard(*this, "disable", [&] { OnDisable(); });
  }
}

void Component::StartRoutine(std::string_view name) {
  const RoutineInfo* info = type_ ? type_->FindRoutine(name) : nullptr;
  if (!info) {
    LogError(type_ ? type_->name() : "component", " has no routine \"", name, "\"");
    return;
  }
  if (!object_->activeInHierarchy()) {
    LogError("routine \"", name, "\" not started: \"", object_->Path(), "\" is inactive");
    return;
  }
  Routine routine;
  try {
    routine = info->start(*this);
  } catch (const std::exception& e) {
    world().ReportFailure(*this, std::string("routine ") + std::string(name), e);
    return;
  }
  StartRoutine(std::move(routine), name);
}

void Component::StartRoutine(Routine routine, std::string_view name) {
  if (!object_->activeInHierarchy()) {
    LogError("routine \"", name, "\" not started: \"", object_->Path(), "\" is inactive");
    return;
  }
  // From here the run, not `routine`, holds the coroutine.
  Routine::Handle handle = routine.Release();
  if (!handle) return;
  std::unique_ptr<RoutineRun> run = WorldAccess::NewRun(world());
  run->handle = handle;
  run->owner = this;
  run->name.assign(name);
  handle.promise().run = run.get();
  // Linked before the start: the first step runs inside StartRun and may call StopAllRoutines,
  // which must find this run.
  LinkRun(*run);
  WorldAccess::StartRun(world(), std::move(run));
}

void Component::LinkRun(RoutineRun& run) {
  run.previousOfOwner = nullptr;
  run.nextOfOwner = runs_;
  if (runs_) runs_->previousOfOwner = &run;
  runs_ = &run;
  ++runCount_;
}

void Component::UnlinkRun(RoutineRun& run) {
  // A run with no previous one is either the head or already unlinked, as after StopAllRoutines;
  // the latter must not lower the count again.
  if (run.previousOfOwner)
    run.previousOfOwner->nextOfOwner = run.nextOfOwner;
  else if (runs_ == &run)
    runs_ = run.nextOfOwner;
  else
    return;  // not one of ours
  if (run.nextOfOwner) run.nextOfOwner->previousOfOwner = run.previousOfOwner;
  run.previousOfOwner = run.nextOfOwner = nullptr;
  --runCount_;
}

void Component::StopAllRoutines() {
  for (RoutineRun* run = runs_; run;) {
    // Read first, because the next line clears the links.
    RoutineRun* next = run->nextOfOwner;
    run->previousOfOwner = run->nextOfOwner = nullptr;
    run->cancelled = true;
    run->owner = nullptr;
    // A run that is executing now ends at its next wait; the others end here.
    if (!run->running && run->handle) {
      run->handle.destroy();
      run->handle = {};
    }
    run = next;
  }
  runs_ = nullptr;
  runCount_ = 0;
}

bool Component::CallOperation(std::string_view name) {
  const OperationInfo* op = type_ ? type_->FindOperation(name) : nullptr;
  if (!op) {
    LogError(type_ ? type_->name() : "component", " has no operation \"", name, "\"");
    return false;
  }
  world().Guard(*this, op->name.c_str(), [&] { op->call(*this); });
  return true;
}

}  // namespace kale

namespace kale {

bool Component::RespondTo(std::string_view name) {
  if (!type_) return false;
  if (type_->FindOperation(name)) return CallOperation(name);
  // An operation wins over a routine of the same name. True means the routine exists; StartRoutine
  // may still refuse it on an inactive object.
  if (type_->FindRoutine(name)) {
    StartRoutine(name);
    return true;
  }
  return false;
}

}  // namespace kale
