// kale-sim's command line, one argument a line; checked as the runner checks it, without
// running a world.
#include <string>

#include "apps/sim/runner.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  std::string refused = CheckSimArgs(fuzz::Arguments(fuzz::Text(data, size)));
  fuzz::Expect(refused.find('\n') == std::string::npos, "a refusal is one line", refused);
  return 0;
}
