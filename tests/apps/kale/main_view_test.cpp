// A main camera with a viewport of its own (the screen below a HUD's band) draws the scene into
// that rect only, centred in it, and leaves the band above to the clear colour and the UI.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/window/renderer.h"
#include "engine/window/window.h"
#include "engine/world.h"
#include "tests/apps/kale/under_x.h"

namespace kale::test {
namespace {

TEST(MainView, DrawsIntoItsViewportOnlyAndCentredInIt) {
  KALE_RUN_UNDER_X();
  WindowConfig config;
  config.hidden = true;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(config, error);
  ASSERT_TRUE(window) << error;
  std::unique_ptr<Renderer> renderer = Renderer::Create(error);
  ASSERT_TRUE(renderer) << error;
  int w = window->drawableWidth(), h = window->drawableHeight();

  World world;
  world.input().SetScreenSize(w, h);
  auto& camera = world.CreateObject("Camera").AddComponent<Camera>();
  camera.isMain = true;
  camera.mainView = true;
  camera.viewportMin = {0, 0.25f};
  camera.background = {0, 0, 1, 1};
  camera.node().SetPosition({0, 0, -10});  // looking along +z
  // A red wall filling the view, and a small green box straight ahead of the camera.
  auto box = [&](const char* name, Vec3 at, Vec3 scale, Color color) {
    GameObject& o = world.CreateObject(name);
    o.node().SetPosition(at);
    o.node().SetLocalScale(scale);
    o.AddComponent<MeshRenderer>().material = Material{name, color, /*unlit=*/true};
  };
  box("wall", {0, 0, 0}, {200, 200, 1}, {1, 0, 0, 1});
  box("mark", {0, 0, -5}, {0.3f, 0.3f, 0.3f}, {0, 1, 0, 1});
  world.Tick(1.0 / 60);
  renderer->Draw(world, w, h, FrameOverlay{});
  std::vector<uint8_t> rgb = renderer->ReadPixels();
  auto at = [&](int x, int y) { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; };

  int band = h / 4, redAbove = 0, redBelow = 0, greenRows = 0;
  double greenRowSum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = at(x, y);
      bool red = p[0] > 200 && p[1] < 60 && p[2] < 60;
      (y < band ? redAbove : redBelow) += red;
      if (p[1] > 200 && p[0] < 60 && p[2] < 60) {
        ++greenRows;
        greenRowSum += y;
      }
    }
  EXPECT_EQ(redAbove, 0) << "nothing of the scene above its viewport";
  EXPECT_GT(redBelow, (h - band) * w * 9 / 10);
  ASSERT_GT(greenRows, 0);
  // Straight ahead is the middle of the viewport, not of the screen.
  EXPECT_NEAR(greenRowSum / greenRows, band + (h - band) / 2.0, h / 100.0);
}

}  // namespace
}  // namespace kale::test
