// The windowed game's command line, one argument a line; only parsed, so no display is needed.
#include <cmath>
#include <string>

#include "apps/kale/kale_app.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  KaleOptions options;
  std::string refused = ParseKaleOptions(fuzz::Arguments(fuzz::Text(data, size)), options);
  if (!refused.empty()) {
    fuzz::Expect(refused.find('\n') == std::string::npos, "a refusal is one line", refused);
    return 0;
  }
  if (options.after)
    fuzz::Expect(std::isfinite(*options.after) && *options.after >= 0, "--after is a finite time");
  return 0;
}
