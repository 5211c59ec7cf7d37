#include "scenery/fps_display.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/registry.h"
#include "engine/ui/screen_ui.h"
#include "engine/world.h"

namespace kale {

void FPSDisplay::OnFrame() {
  deltaTime += (world().time().unscaledDeltaTime - deltaTime) * 0.1f;
}

namespace {

// `value` with `decimals` decimals, as the readout's format writes a 32-bit float: the float's
// seven significant digits are what it shows, and a shown half goes up (away from zero), so
// 2.5 fps reads "3" and 0.35 ms (0.34999999 in a float) reads "0.4".
std::string Fixed(float value, int decimals) {
  char text[64];
  if (!std::isfinite(value) || std::fabs(value) >= 1e12f) {
    std::snprintf(text, sizeof text, "%.*f", decimals, double(value));
    return text;
  }
  // d.dddddde±X: the seven digits as a whole number and the power of ten of the first.
  std::snprintf(text, sizeof text, "%.6e", double(value));
  bool negative = text[0] == '-';
  const char* p = text + (negative ? 1 : 0);
  int64_t digits = p[0] - '0';
  for (int i = 2; i < 8; ++i)
    digits = digits * 10 + (p[i] - '0');
  int exponent = std::atoi(p + 9);
  // value = digits * 10^(exponent - 6); the result is value * 10^decimals, a whole number.
  int shift = exponent - 6 + decimals;
  int64_t scaled = digits;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i)
      scaled *= 10;
  } else if (shift < -8) {
    scaled = 0;  // below half of the last decimal
  } else {
    int64_t unit = 1;
    for (int i = 0; i < -shift; ++i)
      unit *= 10;
    scaled = digits / unit + (digits % unit * 2 >= unit ? 1 : 0);
  }
  int64_t unit = 1;
  for (int i = 0; i < decimals; ++i)
    unit *= 10;
  const char* sign = negative && scaled != 0 ? "-" : "";
  if (decimals == 0) {
    std::snprintf(text, sizeof text, "%s%" PRId64, sign, scaled);
  } else {
    std::snprintf(text, sizeof text, "%s%" PRId64 ".%0*" PRId64, sign, scaled / unit, decimals,
                  scaled % unit);
  }
  return text;
}

}  // namespace

std::string FPSDisplay::ReadoutText(float deltaTime) {
  float ms = deltaTime * 1000.0f;
  float fps = 1.0f / deltaTime;
  return Fixed(ms, 1) + " ms (" + Fixed(fps, 0) + " fps)";
}

void FPSDisplay::OnScreenUI() {
  auto& ui = world().GetService<ScreenUI>();
  int w = ui.screenWidth();
  int s = StripHeight(ui.screenHeight());
  LabelStyle style;
  style.fontSize = s;
  style.color = Color{1, 1, 1, 1};
  style.alignment = TextAlignment::LowerLeft;
  ui.Label({0, 0, float(w), float(s)}, ReadoutText(deltaTime), style);
}

KALE_COMPONENT(FPSDisplay).field("deltaTime", &FPSDisplay::deltaTime);

}  // namespace kale
