// kale-sim --frames FILE: one CSV row for every frame the runner times, for finding what a dear
// frame did. The columns, in order:
//   scene,frame,t,ms,sys_ms,faults,physics_steps,objects,created,destroyed,nav_builds,soldiers,
//   first_ms,physics_ms,nav_ms,steps_ms,routines_ms,anim_ms,end_ms,made
// `ms` is the frame's CPU time as --stats counts it, `sys_ms` the part of it (about) spent in the
// system on the frame's behalf, `faults` the page faults taken (code or memory touched for the
// first time); `scene` counts the scenes loaded, and the
// frame in which one loads has `load` in `made` (and the new scene's first frame `first`), as
// --stats leaves both out of its figures. `created` and `destroyed` count the objects the frame
// made and took away, `nav_builds` the navigation mesh's builds and obstacle updates in it,
// `soldiers` the living soldiers after it, and `made` names the objects copied in it, root by
// root, as "name*count" separated by spaces. The `_ms` columns split the frame's time by part
// (World::FramePhases, timed while the file is written): first-frame steps, physics steps with
// the physics world, navigation, frame steps, routines, animation with presentation and the
// screen UI, and the end of the frame. tools/frames.py reads the file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kale {

class World;

class FrameDump {
 public:
  // Opens the file and writes the header: "" or why it cannot be written.
  std::string Open(const std::string& path);
  bool open() const { return out_.is_open(); }
  // Around each frame, outside the frame's timing.
  void Before(World& world);
  void After(World& world, double ms);
  // "" or why the file could not be written in full.
  std::string Close();

 private:
  std::ofstream out_;
  std::string path_;
  int scenes_ = 0;
  bool first_ =
      true;  // the next frame is a new scene's first (the start-up load is before the first)
  uint64_t created_ = 0, destroyed_ = 0;
  int navBuilds_ = 0;
  double sysMs_ = 0;
  long faults_ = 0;
  std::vector<std::pair<std::string, int>> made_;
};

}  // namespace kale
