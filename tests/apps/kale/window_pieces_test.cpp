// The window's own pieces, without a display: the primitive meshes, PNG files, blob shadows, text
// layout, base-hit flashes, weapon trails and script playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "apps/common/script_feed.h"
#include "apps/kale/kale_app.h"
#include "engine/animation/animator.h"
#include "engine/packages/weapon_trail.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_world.h"
#include "engine/window/blob_shadows.h"
#include "engine/window/font_atlas.h"
#include "engine/window/frame_lists.h"
#include "engine/window/png_writer.h"
#include "engine/window/primitive_meshes.h"
#include "engine/window/renderer.h"
#include "engine/window/ui_painter.h"
#include "engine/window/weapon_trails.h"
#include "engine/world.h"
#include "tests/apps/kale/png_reader.h"

namespace kale::test {
namespace {

struct MeshCase {
  PrimitiveMesh mesh;
  const char* name;
  Vec3 extent;   // half size of its bounds
  float volume;  // enclosed volume for closed meshes, 0 for flat ones, -1 for rough bounds
};

// Each mesh fills the unit cube (flat ones a unit square), its normals are unit length and every
// triangle faces the way its normals do, outwards: with back faces culled, a triangle wound the
// other way would show the mesh's inside. The enclosed volume (signed, so positive only when
// every face points out) pins that the surface is whole.
TEST(PrimitiveMeshes, FillTheUnitCubeAndFaceOutwards) {
  const MeshCase cases[] = {
      {PrimitiveMesh::Box, "box", {0.5f, 0.5f, 0.5f}, 1.0f},
      {PrimitiveMesh::Sphere, "sphere", {0.5f, 0.5f, 0.5f}, kPi / 6},
      {PrimitiveMesh::Capsule, "capsule", {0.5f, 0.5f, 0.5f}, kPi / 8 + kPi / 12},
      {PrimitiveMesh::Cylinder, "cylinder", {0.5f, 0.5f, 0.5f}, kPi / 4},
      {PrimitiveMesh::HexPrism, "hexprism", {0.5f, 0.5f, 0.433f}, 0.6495f},
      {PrimitiveMesh::Plane, "plane", {0.5f, 0, 0.5f}, 0},
      {PrimitiveMesh::Quad, "quad", {0.5f, 0.5f, 0}, 0},
      // Uneven, so its volume has no formula: between the octahedron and the ball inside the cube.
      {PrimitiveMesh::Rock, "rock", {0.5f, 0.5f, 0.5f}, -1},
  };
  for (const MeshCase& c : cases) {
    MeshData m = BuildPrimitive(c.mesh);
    ASSERT_FALSE(m.indices.empty()) << c.name;
    ASSERT_EQ(m.indices.size() % 3, 0u) << c.name;
    Vec3 lo{1, 1, 1}, hi{-1, -1, -1};
    for (const MeshVertex& v : m.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
            std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
            std::max(hi.z, v.position.z)};
      EXPECT_NEAR(v.normal.Length(), 1, 1e-4f) << c.name;
    }
    EXPECT_NEAR(hi.x, c.extent.x, 2e-3f) << c.name;
    EXPECT_NEAR(-lo.x, c.extent.x, 2e-3f) << c.name;
    EXPECT_NEAR(hi.y, c.extent.y, 2e-3f) << c.name;
    EXPECT_NEAR(-lo.y, c.extent.y, 2e-3f) << c.name;
    EXPECT_NEAR(hi.z, c.extent.z, 2e-3f) << c.name;
    EXPECT_NEAR(-lo.z, c.extent.z, 2e-3f) << c.name;
    float volume = 0;
    int inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const MeshVertex& a = m.vertices[m.indices[i]];
      const MeshVertex& b = m.vertices[m.indices[i + 1]];
      const MeshVertex& d = m.vertices[m.indices[i + 2]];
      Vec3 face = Cross(b.position - a.position, d.position - a.position);
      if (Dot(face, a.normal + b.normal + d.normal) <= 0) ++inward;
      volume += Dot(a.position, Cross(b.position, d.position)) / 6;
    }
    EXPECT_EQ(inward, 0) << c.name;
    if (c.volume > 0) {
      EXPECT_NEAR(volume, c.volume, c.volume * 0.03f) << c.name;
    } else if (c.volume < 0) {
      EXPECT_GT(volume, 1.0f / 6) << c.name;
      EXPECT_LT(volume, 1.0f) << c.name;
    }
  }
}

// A camera at the origin looking along +z: a mesh is culled only when no part of it can show.
TEST(MeshInView, OnlyMeshesWhollyOutsideTheViewAreLeftOut) {
  Matrix4 view = Matrix4::View({0, 0, 0}, Quat::Identity());
  Matrix4 viewProjection = Matrix4::Perspective(60, 9.0f / 16, 0.3f, 100) * view;
  struct Case {
    const char* what;
    Vec3 at;
    Vec3 scale;
    bool inView;
  } cases[] = {
      {"ahead", {0, 0, 10}, {1, 1, 1}, true},
      {"behind", {0, 0, -10}, {1, 1, 1}, false},
      {"far off to the right", {40, 0, 10}, {1, 1, 1}, false},
      {"its centre off the edge but its corner in", {4.0f, 0, 10}, {4, 4, 4}, true},
      {"beyond the far plane", {0, 0, 150}, {1, 1, 1}, false},
      {"a long wall reaching in from behind", {0, 0, -20}, {1, 1, 60}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MeshInView(viewProjection, Matrix4::TRS(c.at, Quat::Identity(), c.scale)), c.inView)
        << c.what;
}

// The window's work before its GL calls: each camera gets the meshes it sees, the main view's
// solid pieces cast blobs, and the screen UI is laid out, all from the world's last frame.
TEST(FrameLists, EachCameraGetsTheMeshesItSees) {
  WorldConfig config;
  config.contentRoot = KALE_CONTENT_DIR;
  World world(config);
  world.input().SetScreenSize(540, 960);
  std::string error;
  Material team = FindMaterial(world.content(), "blueTeam", error);
  ASSERT_TRUE(team) << error;
  // The main camera looks north; the inset, a rear view in the top corner, looks south.
  GameObject& eye = world.CreateObject("Eye");
  eye.node().SetPosition({0, 1, 0});
  eye.AddComponent<Camera>().isMain = true;
  GameObject& rear = world.CreateObject("Rear");
  rear.node().SetPosition({0, 1, 0});
  rear.node().SetRotation(Quat::Euler({0, 180, 0}));
  auto& inset = rear.AddComponent<Camera>();
  inset.viewportMin = {0.7f, 0};
  inset.viewportMax = {1, 0.2f};
  struct Piece {
    const char* name;
    Vec3 at;
  };
  const Piece pieces[] = {
      {"Ahead", {0, 0.5f, 10}}, {"FarAhead", {1, 0.5f, 30}}, {"Behind", {0, 0.5f, -10}}};
  for (const Piece& p : pieces) {
    GameObject& o = world.CreateObject(p.name);
    o.node().SetPosition(p.at);
    o.AddComponent<MeshRenderer>().SetMaterial(team);
  }
  world.CreateObject("Screen").AddComponent<Canvas>();
  GameObject& bar = world.CreateObject("Bar", world.FindByName("Screen"));
  bar.AddComponent<UIRect>().sizeDelta = {200, 40};
  bar.AddComponent<Image>();
  world.Tick(1.0 / 60);

  std::unique_ptr<FontAtlas> font = FontAtlas::Load(error);
  ASSERT_TRUE(font) << error;
  FrameLists lists(*font);
  // Twice: the kept buffers are refilled, not added to.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    lists.Build(world, 540, 960, {});
    auto seen = [](const ViewInstances& v) {
      std::vector<float> zs;
      for (size_t i = 0; i + 16 <= v.data.size(); i += 16)
        zs.push_back(v.data[i + 14]);  // the translation's z
      std::sort(zs.begin(), zs.end());
      return zs;
    };
    size_t counted = 0;
    for (size_t c : lists.main.counts)
      counted += c;
    EXPECT_EQ(counted * 16, lists.main.data.size());
    EXPECT_EQ(seen(lists.main), (std::vector<float>{10, 30}));
    ASSERT_EQ(lists.insets.size(), 1u);
    EXPECT_EQ(seen(lists.insets[0]), (std::vector<float>{-10}));
    EXPECT_EQ(lists.blobs.size(), 3u);  // every solid piece on the ground, in view or not
    EXPECT_FALSE(lists.screenBatch.empty());
  }
  world.Tick(1.0 / 60);
  world.FindByName("Eye")->SetActive(false);
  world.FindByName("Rear")->SetActive(false);
  world.Tick(1.0 / 60);
  lists.Build(world, 540, 960, {});
  EXPECT_TRUE(lists.main.data.empty()) << "no camera sees anything";
  EXPECT_TRUE(lists.blobs.empty());
  EXPECT_TRUE(lists.insets.empty());
}

TEST(PngWriter, WritesPixelsTopRowFirstThatAnyReaderInflates) {
  // Large enough that the image data spans several deflate blocks.
  const int w = 150, h = 200;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x ^ y);
    }
  auto file =
      std::filesystem::temp_directory_path() / ("kale-png-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(WritePng(file, w, h, rgb));
  PngImage back = ReadPng(file);
  std::filesystem::remove(file);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.width, w);
  EXPECT_EQ(back.height, h);
  EXPECT_EQ(back.rgb, rgb);
  EXPECT_FALSE(WritePng(file, w, h, std::vector<uint8_t>(5)));  // the size must match
}

TEST(PngWriter, CompressesAFlatPicture) {
  // A screenshot is mostly flat colour: a window of one colour is a small file, not its raw size.
  const int w = 540, h = 960;
  std::vector<uint8_t> rgb(size_t(w) * h * 3, 200);
  auto file = std::filesystem::temp_directory_path() /
              ("kale-png-flat-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(WritePng(file, w, h, rgb));
  auto size = std::filesystem::file_size(file);
  PngImage back = ReadPng(file);
  std::filesystem::remove(file);
  EXPECT_LT(size, rgb.size() / 50);
  EXPECT_EQ(back.rgb, rgb);
}

MeshBatch Batch(const char* material, Color color, std::vector<Matrix4> transforms,
                bool unlit = false) {
  MeshBatch b;
  b.mesh = PrimitiveMesh::Box;
  b.material.name = material;
  b.material.color = color;
  b.material.unlit = unlit;
  b.transforms = std::move(transforms);
  return b;
}

Matrix4 At(Vec3 p, Vec3 s) {
  return Matrix4::TRS(p, Quat::Identity(), s);
}

TEST(BlobShadows, SolidPiecesOnTheGroundCastAndFlatHugeOrClearOnesDoNot) {
  const Vec3 straightDown{0, -1, 0};
  struct Case {
    const char* what;
    MeshBatch batch;
    size_t blobs;
  } cases[] = {
      {"the ground", Batch("ground", Color::White(), {At({0, -0.5f, 0}, {30, 1, 60})}), 0},
      {"a pad", Batch("pad", Color::White(), {At({4, 0.02f, 19}, {3, 0.05f, 3})}), 0},
      {"an unlit marker", Batch("mark", Color::White(), {At({0, 0.5f, 0}, {1, 1, 1})}, true), 0},
      {"a see-through piece", Batch("shadow", Color{0, 0, 0, 0.3f}, {At({0, 0.5f, 0}, {1, 1, 1})}),
       0},
      {"a piece high in the air", Batch("brick", Color::White(), {At({0, 6, 0}, {1, 1, 1})}), 0},
      {"a tower's bricks",
       Batch("brick", Color::White(),
             {At({0, 0.2f, 0}, {0.4f, 0.3f, 0.4f}), At({0, 1.5f, 0}, {0.4f, 0.3f, 0.4f})}),
       2},
  };
  for (const Case& c : cases) {
    RenderList list;
    list.batches.push_back(c.batch);
    EXPECT_EQ(GatherBlobs(list, straightDown).size(), c.blobs) << c.what;
  }
  // A blob is darker the nearer its caster is to the ground, and wider than the caster.
  RenderList tower;
  tower.batches.push_back(cases[5].batch);
  auto blobs = GatherBlobs(tower, straightDown);
  ASSERT_EQ(blobs.size(), 2u);
  EXPECT_GT(blobs[0].strength, blobs[1].strength);
  EXPECT_GT(blobs[0].radiusX, 0.2f);
  // With the sun low in the west the shadows slide east, the higher caster's farther.
  auto evening = GatherBlobs(tower, Vec3{1, -1, 0}.Normalized());
  EXPECT_GT(evening[0].x, 0);
  EXPECT_GT(evening[1].x, evening[0].x);
  EXPECT_FLOAT_EQ(evening[1].z, 0);
}

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    font = FontAtlas::Load(error);
    ASSERT_TRUE(font) << error;
  }
  // The box the glyphs cover.
  static ScreenRect Bounds(const std::vector<GlyphQuad>& glyphs) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const GlyphQuad& g : glyphs) {
      x0 = std::min(x0, g.x0);
      y0 = std::min(y0, g.y0);
      x1 = std::max(x1, g.x1);
      y1 = std::max(y1, g.y1);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  std::unique_ptr<FontAtlas> font;
};

TEST_F(TextLayout, TextSitsInItsRectAsAligned) {
  const ScreenRect rect{100, 200, 600, 300};
  for (int a = 0; a < 9; ++a) {
    auto alignment = TextAlignment(a);
    ScreenRect b = Bounds(font->Layout(FontFace::Bold, "VICTORY!", rect, 80, alignment));
    float slack = 80 * 0.25f;  // glyph images carry a margin for their distance field
    int row = a / 3, column = a % 3;
    float cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    float gotX = column == 0 ? b.x : column == 1 ? cx : b.x + b.width;
    float wantX = rect.x + rect.width * float(column) / 2;
    EXPECT_NEAR(gotX, wantX, slack) << a;
    float gotY = row == 0 ? b.y : row == 1 ? cy : b.y + b.height;
    float wantY = rect.y + rect.height * float(row) / 2;
    EXPECT_NEAR(gotY, wantY, slack) << a;
  }
}

TEST_F(TextLayout, SizeScalesTheTextAndLongLinesWrapAtSpaces) {
  const ScreenRect wide{0, 0, 2000, 100};
  float small = font->LineWidth(FontFace::Bold, "TAP TO PLAY", 36);
  EXPECT_NEAR(font->LineWidth(FontFace::Bold, "TAP TO PLAY", 72), 2 * small, 0.01f);
  ScreenRect one =
      Bounds(font->Layout(FontFace::Bold, "TAP TO PLAY", wide, 36, TextAlignment::UpperLeft));
  ScreenRect narrow{0, 0, small * 0.7f, 100};
  ScreenRect wrapped =
      Bounds(font->Layout(FontFace::Bold, "TAP TO PLAY", narrow, 36, TextAlignment::UpperLeft));
  EXPECT_LT(wrapped.width, one.width * 0.8f);
  EXPECT_GT(wrapped.height, one.height * 1.8f);  // two lines
  // A line break always breaks; a single word wider than the rect stays whole.
  ScreenRect broken =
      Bounds(font->Layout(FontFace::Bold, "A\nB", wide, 36, TextAlignment::UpperLeft));
  EXPECT_GT(broken.height, one.height * 1.8f);
  ScreenRect word = Bounds(
      font->Layout(FontFace::Bold, "VICTORY!", {0, 0, 10, 100}, 36, TextAlignment::UpperLeft));
  EXPECT_LT(word.height, one.height * 1.3f);
}

TEST(ImageFlashes, AnImagePlayingFlashShowsWhiteFadingOverTheState) {
  WorldConfig config;
  config.contentRoot = KALE_CONTENT_DIR;
  World world(config);
  world.input().SetScreenSize(540, 960);
  world.CreateObject("Screen").AddComponent<Canvas>();
  GameObject& bar = world.CreateObject("Flash", world.FindByName("Screen"));
  auto& rect = bar.AddComponent<UIRect>();
  rect.anchoredPosition = {0, 110};
  rect.sizeDelta = {760, 54};
  bar.AddComponent<Image>().color = Color::White().WithAlpha(0);
  auto& animator = bar.AddComponent<Animator>();
  ASSERT_TRUE(animator.SetController("animators/flash"));
  world.Tick(1.0 / 60);
  EXPECT_TRUE(FindFlashes(world).empty());

  animator.SetTrigger("color");
  world.Tick(0.06);  // the flash state plays 0.06 s of its 0.3
  auto flashes = FindFlashes(world);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_NEAR(flashes[0].strength, 0.8f, 0.01f);
  // The painter finds the image's element by where it lies: the draw list's own rect.
  const UIDrawList& list = world.GetService<UIWorld>().drawList();
  ASSERT_EQ(list.elements.size(), 1u);
  EXPECT_EQ(flashes[0].rect, list.elements[0].rect);
  world.Tick(0.3);
  EXPECT_TRUE(FindFlashes(world).empty());
}

TEST(WeaponTrails, RecordWhileActiveAlongTheWeaponAndFadeAfter) {
  World world;
  GameObject& axe = world.CreateObject("Axe");
  auto& trail = axe.AddComponent<WeaponTrail>();
  GameObject& blade = world.CreateObject("Blade", &axe);
  blade.node().SetLocalPosition({0, 0.3f, 0});
  blade.node().SetLocalScale({0.1f, 0.6f, 0.1f});  // reaches from 0 to 0.6 up the handle
  blade.AddComponent<MeshRenderer>();
  WeaponTrails trails;
  auto frame = [&] {
    world.Tick(1.0 / 60);
    trails.Update(world);
  };
  frame();
  EXPECT_EQ(trails.sampleCount(), 0);  // not active: nothing recorded
  trail.Activate();
  for (int i = 0; i < 5; ++i) {
    axe.node().SetPosition({float(i), 0, 0});
    frame();
  }
  EXPECT_EQ(trails.sampleCount(), 5);
  UIBatch batch;
  trails.Append(batch);
  EXPECT_EQ(batch.vertices().size(), 4u * 2 * 3);  // two triangles between each two records
  // The streak runs along the blade's far half: from its middle to its tip.
  float top = -1;
  for (const UIVertex& v : batch.vertices())
    top = std::max(top, v.position[1]);
  EXPECT_NEAR(top, 0.6f, 1e-4f);
  trail.Deactivate();
  for (int i = 0; i < 20; ++i)
    frame();
  EXPECT_EQ(trails.sampleCount(), 0);
}

TEST(ScriptFeed, PlaysTheRunnersActionsScaledToTheScreen) {
  World world;
  world.input().SetScreenSize(540, 960);
  ScriptParse script = ParseScript(
      "0 touch-begin 1080 1920\n"
      "0 joystick 0.5 -1\n"
      "0.05 dt 0.1\n"
      "0.2 touch-end 540 960\n");
  ASSERT_EQ(script.error, "");
  ScriptFeed feed(script.actions);
  std::ostringstream err;
  double dt = 1.0 / 60;
  feed.BeforeFrame(world, dt, err);
  world.Tick(dt);
  ASSERT_EQ(world.input().touchCount(), 1);
  EXPECT_EQ(world.input().GetTouch(0).position, (Vec2{540, 960}));  // pixels of 1080 x 1920
  EXPECT_EQ(world.input().joystick(), (Vec2{0.5f, -1}));
  while (world.time().time < 0.2) {  // up to the frame that sees the finger come up
    feed.BeforeFrame(world, dt, err);
    world.Tick(dt);
  }
  EXPECT_DOUBLE_EQ(dt, 0.1);  // the dt line changed the frame length
  EXPECT_EQ(world.input().GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(world.input().GetTouch(0).position, (Vec2{270, 480}));
  EXPECT_EQ(err.str(), "");
}

// `kale --script` steers through the floating joystick too: the same drag, written for 1080 x 1920
// and scaled to a 540 x 960 window, walks the builder to the tower and back.
TEST(ScriptFeed, TouchesAloneDragTheBuilderToTheTowerAndBack) {
  WorldConfig config;
  config.contentRoot = KALE_TEST_FIXTURES;
  World world(config);
  world.SetSceneFile("1", std::filesystem::path(KALE_TEST_FIXTURES) / "drag_scene.json");
  ASSERT_TRUE(world.LoadSceneNow("1"));
  world.input().SetScreenSize(540, 960);
  ScriptParse script = ParseScript(
      "0.5 touch-begin 540 1200\n"
      "0.6 touch-move 540 1080\n"
      "3 touch-move 540 1320\n"
      "4.8 touch-end 540 1320\n");
  ASSERT_EQ(script.error, "");
  ScriptFeed feed(script.actions);
  std::ostringstream err;
  double dt = 1.0 / 60;
  auto playUntil = [&](double t) {
    while (world.time().time + 1e-9 < t) {
      feed.BeforeFrame(world, dt, err);
      world.Tick(dt);
    }
  };
  const Node& builder = world.FindByName("Builder")->node();
  playUntil(2.8);
  EXPECT_NEAR(builder.position().z, 7.1f, 0.1f);  // standing against the tower's face
  playUntil(5.2);
  EXPECT_NEAR(builder.position().z, 0, 0.5f);
  EXPECT_FALSE(world.input().stick().held());
  EXPECT_EQ(err.str(), "");
}

// `kale --script` sends the app away and back as the runner does: no frame runs while it is
// away, game time stands still and the script's clock goes on.
TEST(ScriptFeed, APauseHoldsTheFramesUntilTheResume) {
  World world;
  ScriptParse script = ParseScript("0.5 pause\n1.5 resume\n");
  ASSERT_EQ(script.error, "");
  ScriptFeed feed(script.actions);
  std::ostringstream err;
  double dt = 0.1;
  int frames = 0, skipped = 0;
  while (feed.Clock(world) + 1e-9 < 3) {
    if (feed.BeforeFrame(world, dt, err)) {
      world.Tick(dt);
      ++frames;
    } else {
      EXPECT_TRUE(world.paused());
      ++skipped;
    }
  }
  EXPECT_EQ(skipped, 10);  // a second away, in frames of 0.1 s
  EXPECT_EQ(frames, 20);
  EXPECT_NEAR(world.time().time, 2, 1e-6);
  EXPECT_FALSE(world.paused());
}

TEST(KaleOptions, RefusesWhatItCannotRun) {
  struct Case {
    std::vector<std::string> args;
    const char* refusal;  // "" when accepted
  } cases[] = {
      {{}, ""},
      {{"--level", "2", "--seed", "7", "--settings", "s.json", "--content", "c"}, ""},
      {{"--screenshot", "a.png", "--after", "2.5", "--script", "s.txt"}, ""},
      {{"--record", "run.replay"}, ""},
      {{"--record"}, "--record needs a value"},
      {{"--level", "two"}, "--level: \"two\" is not a whole number (a level number)"},
      {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number of 0 or more (a seed)"},
      {{"--seed", "18446744073709551615"}, ""},
      {{"--seed", "18446744073709551616"},
       "--seed: \"18446744073709551616\" is out of range: from 0 to 18446744073709551615 (a seed)"},
      {{"--screenshot", "a.png"}, "--screenshot and --after go together"},
      {{"--after", "3"}, "--screenshot and --after go together"},
      {{"--screenshot", "a.png", "--after", "soon"},
       "--after: \"soon\" is not a number (a game time in seconds)"},
      {{"--screenshot", "a.png", "--after", "1e400"},
       "--after: \"1e400\" is not a finite number (a game time in seconds)"},
      {{"--screenshot", "a.png", "--after", "1e-320"},
       "--after: \"1e-320\" is too close to zero (a game time in seconds)"},
      {{"--help"}, ""},
      {{"-h"}, ""},
      {{"--script", "s.txt"}, "--script drives screenshot runs only"},
      {{"--player", "bot"}, ""},
      {{"--player", "you"}, ""},
      {{"--player", "robot"}, "--player takes you or bot"},
      {{"--social-sdk", "fails"}, ""},
      {{"--social-sdk", "no"}, "--social-sdk takes ok or fails"},
      {{"--level"}, "--level needs a value"},
      {{"--fullscreen", "1"}, "unknown option \"--fullscreen\""},
      {{"--fullscreen"}, "unknown option \"--fullscreen\""},
      {{"play"}, "unexpected argument \"play\""},
      {{"--inspector"}, ""},
      {{"--inspector", "--select", "BlueBuilder"}, ""},
      {{"--select", "BlueBuilder"}, "--select goes with --inspector"},
      {{"--inspector", "--select"}, "--select needs a value"},
  };
  for (const Case& c : cases) {
    KaleOptions o;
    EXPECT_EQ(ParseKaleOptions(c.args, o), c.refusal) << ::testing::PrintToString(c.args);
  }
  KaleOptions o;
  ASSERT_EQ(ParseKaleOptions({"--level", "3", "--screenshot", "x.png", "--after", "4"}, o), "");
  EXPECT_EQ(o.level, 3);
  EXPECT_DOUBLE_EQ(*o.after, 4);
  EXPECT_FALSE(o.bot);
  EXPECT_TRUE(o.socialSdkOk);
  ASSERT_EQ(ParseKaleOptions({"--player", "bot", "--social-sdk", "fails"}, o), "");
  EXPECT_TRUE(o.bot);
  EXPECT_FALSE(o.socialSdkOk);
}

TEST(KaleOptions, HelpListsEveryOptionAndExitsZeroWithoutAWindow) {
  std::ostringstream out, err;
  EXPECT_EQ(RunKale({"--help"}, out, err), 0) << err.str();
  for (const char* option :
       {"--level", "--seed", "--settings", "--content", "--player", "--social-sdk", "--screenshot",
        "--after", "--script", "--record", "--inspector", "--select", "--help"})
    EXPECT_NE(out.str().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kale::test
