// The replay reader (kale-sim --replay reads the same text).
#include <cmath>
#include <string>

#include "apps/common/replay.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  Replay replay;
  std::string why = ParseReplay(fuzz::Text(data, size), replay);
  if (!why.empty()) {
    fuzz::Expect(why.rfind("line ", 0) == 0, "a refusal names its line", why);
    fuzz::Expect(why.find('\n') == std::string::npos, "a refusal is one line", why);
    fuzz::Expect(replay.events.empty() && replay.checks.empty(), "a refused replay keeps nothing");
    return 0;
  }
  // What is accepted can be played: a bounded number of frames, everything in frame order
  // within them, frames of a finite length above zero, finite positions, and a state at each
  // check that can be rebuilt.
  fuzz::Expect(replay.frames <= kMaxReplayFrames, "the frames are bounded");
  uint64_t last = 1;
  for (const ReplayEvent& e : replay.events) {
    fuzz::Expect(e.frame >= last && e.frame <= replay.frames + 1, "events are in frame order");
    last = e.frame;
    fuzz::Expect(std::isfinite(e.input.position.x) && std::isfinite(e.input.position.y),
                 "positions are finite");
  }
  for (const auto& [frame, length] : replay.lengths)
    fuzz::Expect(frame <= replay.frames && std::isfinite(length) && length > 0,
                 "a frame lasts a finite time");
  uint64_t checked = 0;
  for (const ReplayCheck& c : replay.checks) {
    fuzz::Expect(c.frame > checked && c.frame <= replay.frames, "checks are in frame order");
    checked = c.frame;
  }
  if (!replay.checks.empty()) {
    WorldState state = RecordedState(replay, replay.checks.size() - 1);
    fuzz::Expect(StateDigest(state) == replay.checks.back().digest, "a state gives its digest");
  }
  return 0;
}
