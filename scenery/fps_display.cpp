#include "scenery/fps_display.h"

#include <cstdio>

#include "engine/registry.h"
#include "engine/ui/screen_ui.h"
#include "engine/world.h"

namespace kale {

void FPSDisplay::OnFrame() {
  deltaTime += (world().time().unscaledDeltaTime - deltaTime) * 0.1f;
}

std::string FPSDisplay::ReadoutText(float deltaTime) {
  float ms = deltaTime * 1000.0f;
  float fps = 1.0f / deltaTime;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f ms (%.0f fps)", double(ms), double(fps));
  return text;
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
