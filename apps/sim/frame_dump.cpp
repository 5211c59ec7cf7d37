/*
 * Writes a CSV file with one row per frame, to show what a slow frame was busy with. Open writes
 * the header, then Before and After must bracket each frame: Before stores the world's running
 * counters and the thread's usage, and After subtracts them from the new readings. Close reports
 * whether everything was written.
 */
#include "apps/sim/frame_dump.h"

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

#include "combat/cornerman_manager.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/world.h"

namespace kale {

namespace {
int NavBuilds(World& world) {
  auto* nav = world.FindService<NavMeshWorld>();
  return nav ? nav->buildCount() : 0;
}

// The system time of the thread that runs the frames so far, in milliseconds, and its page
// faults.
void Usage(double& sysMs, long& faults) {
  // The figures belong to the calling thread, so Before and After must run on the same one for
  // their difference to mean anything.
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  sysMs = double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) * 1e-3;
  faults = u.ru_minflt + u.ru_majflt;
}
}  // namespace

std::string FrameDump::Open(const std::string& path) {
  path_ = path;
  out_.open(path, std::ios::trunc);
  if (!out_) return "cannot write " + path;
  out_ << "scene,frame,t,ms,sys_ms,faults,physics_steps,objects,created,destroyed,nav_builds,"
          "soldiers,first_ms,physics_ms,nav_ms,steps_ms,routines_ms,anim_ms,end_ms,made\n";
  return "";
}

void FrameDump::Before(World& world) {
  // Asked for before the frame runs, because After reads the phase times from it.
  world.TimeFramePhases(true);
  scenes_ = world.scenesLoaded();
  created_ = world.objectsCreated();
  destroyed_ = world.objectsDestroyed();
  navBuilds_ = NavBuilds(world);
  Usage(sysMs_, faults_);
}

void FrameDump::After(World& world, double ms) {
  if (!out_) return;
  double sysMs = 0;
  long faults = 0;
  Usage(sysMs, faults);
  bool loaded = world.scenesLoaded() != scenes_;
  // The roots copied in this frame, by name, in the order first made.
  made_.clear();
  const auto& objects = world.objects();
  // Walks back from the newest object to the first one made since Before, relying on the list
  // being in creation order. With created_ at 40 and last indices 38, 41, 42, it stops with
  // `first` at 41.
  size_t first = objects.size();
  while (first > 0 && objects[first - 1]->creationIndex() > created_)
    --first;
  for (size_t i = first; i < objects.size(); ++i) {
    const GameObject& o = *objects[i];
    // Children of an object made in this frame are covered by their parent; a new object under an
    // older parent still counts.
    if (const GameObject* up = o.node().parent(); up && up->creationIndex() > created_) continue;
    auto it = std::find_if(made_.begin(), made_.end(),
                           [&](const auto& m) { return m.first == o.name(); });
    if (it == made_.end())
      made_.emplace_back(o.name(), 1);
    else
      ++it->second;
  }
  int soldiers = 0;
  for (const auto& o : objects)
    if (o->activeInHierarchy() && o->GetComponent<CornermanManager>()) ++soldiers;
  int navBuilds = NavBuilds(world);
  char head[160];
  // On a load the nav_builds column is 0, as the count is not compared across scenes.
  std::snprintf(head, sizeof head, "%d,%llu,%.4f,%.4f,%.3f,%ld,%d,%zu,%llu,%llu,%d,%d,",
                world.scenesLoaded(), static_cast<unsigned long long>(world.time().frameCount),
                world.time().time, ms, sysMs - sysMs_, faults - faults_,
                world.time().physicsStepsThisFrame, objects.size(),
                static_cast<unsigned long long>(world.objectsCreated() - created_),
                static_cast<unsigned long long>(world.objectsDestroyed() - destroyed_),
                loaded ? 0 : navBuilds - navBuilds_, soldiers);
  out_ << head;
  const World::FramePhases& p = world.framePhases();
  char parts[160];
  std::snprintf(parts, sizeof parts, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,", p.firstFrame, p.physics,
                p.navigation, p.frameSteps, p.routines, p.animation, p.endOfFrame);
  out_ << parts;
  // The last column is separated by spaces, for example "first Arrow*3 Tower*1"; a load row says
  // only "load".
  const char* space = "";
  if (loaded) {
    out_ << "load";
    space = " ";
  } else if (first_) {
    out_ << "first";
    space = " ";
  }
  if (!loaded)
    for (const auto& [name, count] : made_) {
      out_ << space << name << "*" << count;
      space = " ";
    }
  out_ << "\n";
  // Makes the row after a load carry the "first" mark.
  first_ = loaded;
}

std::string FrameDump::Close() {
  if (!out_.is_open()) return "";
  out_.close();
  // A stream keeps its failed state, so this also catches a write that failed in an earlier row.
  return out_ ? "" : "cannot write " + path_ + " in full";
}

}  // namespace kale
