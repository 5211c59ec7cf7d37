// The runner's input scripts (kale-sim --script and kale --script read the same lines).
#include <cmath>
#include <string>

#include "apps/common/script.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  ScriptParse parsed = ParseScript(fuzz::Text(data, size));
  if (!parsed.error.empty()) {
    fuzz::Expect(parsed.actions.empty(), "a refused script keeps no actions");
    fuzz::Expect(parsed.error.find('\n') == std::string::npos, "a refusal is one line",
                 parsed.error);
    return 0;
  }
  // What is accepted can be played: finite times in order, frames of a finite length above
  // zero, finite positions.
  double last = 0;
  for (const ScriptAction& a : parsed.actions) {
    std::string where = "line " + std::to_string(a.line);
    fuzz::Expect(std::isfinite(a.time) && a.time >= last, "times are finite and sorted", where);
    last = a.time;
    fuzz::Expect(std::isfinite(a.x) && std::isfinite(a.y), "positions are finite", where);
    if (a.verb == "dt")
      fuzz::Expect(std::isfinite(a.seconds) && a.seconds > 0, "a frame lasts a finite time", where);
  }
  return 0;
}
