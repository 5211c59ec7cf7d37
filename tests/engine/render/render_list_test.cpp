// The frame's draw list: what the window will draw, gathered after the frame's steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_world.h"
#include "engine/world.h"
#include "tests/engine/render/render_test_support.h"

namespace kale {
namespace {

using test::ContentAt;

using test::ExpectNear;

// Builds small worlds, ticks them and compares the resulting draw list with the objects that went
// in. Tests add renderers through AddRenderer, which resolves its material by name from the
// world's content, and then call Frame, which advances the world one step and returns the list
// held by the RenderWorld service. Changes to objects therefore show up in a list only after
// another Frame call. The headless test sets up its own world, because drawing has to be switched
// off in the config before the world is built.
class RenderListTest : public ::testing::Test {
 protected:
  Material Named(const std::string& name) {
    std::string error;
    // A failed lookup is reported here but does not stop the test, since a fatal assertion cannot
    // be used in a function that returns a value.
    Material m = FindMaterial(world.content(), name, error);
    EXPECT_TRUE(m) << error;
    return m;
  }
  MeshRenderer& AddRenderer(const std::string& name, PrimitiveMesh mesh,
                            const std::string& material) {
    auto& r = world.CreateObject(name).AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.SetMaterial(Named(material));
    return r;
  }
  // Each call is one more frame, even inside an expectation. The result is a reference into the
  // service, so finish reading one list before asking for the next.
  const RenderList& Frame() {
    world.Tick(1.0 / 60);
    return world.GetService<RenderWorld>().renderList();
  }

  World world{ContentAt(KALE_CONTENT_DIR)};
};

TEST_F(RenderListTest, RenderersOfActiveObjectsAreGroupedByMeshAndMaterial) {
  AddRenderer("Soldier 1", PrimitiveMesh::Capsule, "blueTeam").node().SetPosition({1, 0, 0});
  AddRenderer("Tower", PrimitiveMesh::HexPrism, "tower");
  AddRenderer("Soldier 2", PrimitiveMesh::Capsule, "greenTeam");
  AddRenderer("Soldier 3", PrimitiveMesh::Capsule, "blueTeam").node().SetPosition({3, 0, 0});
  AddRenderer("Hidden", PrimitiveMesh::Capsule, "blueTeam").SetEnabled(false);
  AddRenderer("Inactive", PrimitiveMesh::Capsule, "blueTeam").gameObject().SetActive(false);
  // Kept as a reference because the object is destroyed later, after the first list has been
  // checked.
  GameObject& doomed = AddRenderer("Doomed", PrimitiveMesh::Box, "brick").gameObject();

  const RenderList& list = Frame();
  // Seven renderers were added and two are switched off, which leaves five instances. They form
  // four batches: brick boxes, blue capsules (two instances), green capsules and tower prisms.
  ASSERT_EQ(list.batches.size(), 4u);
  EXPECT_EQ(list.instanceCount(), 5);
  const MeshBatch* blue = list.Find(PrimitiveMesh::Capsule, "blueTeam");
  ASSERT_NE(blue, nullptr);
  ASSERT_EQ(blue->transforms.size(), 2u);
  // Instances keep the creation order of their objects.
  ExpectNear(blue->transforms[0].Translation(), {1, 0, 0});
  ExpectNear(blue->transforms[1].Translation(), {3, 0, 0});
  // Batches go by mesh, then by material name.
  EXPECT_EQ(list.batches[0].mesh, PrimitiveMesh::Box);
  EXPECT_EQ(list.batches[1].material.name, "blueTeam");
  EXPECT_EQ(list.batches[2].material.name, "greenTeam");
  EXPECT_EQ(list.batches[3].mesh, PrimitiveMesh::HexPrism);

  // An object destroyed this frame is still drawn in it; the next list has it no more.
  world.Destroy(doomed.ref());
  // These two lines are two successive frames, so their order matters: the first still has the
  // brick and the second has lost it.
  EXPECT_NE(Frame().Find(PrimitiveMesh::Box, "brick"), nullptr);
  EXPECT_EQ(Frame().Find(PrimitiveMesh::Box, "brick"), nullptr);
}

TEST_F(RenderListTest, ListsKeptBetweenFramesStayInCreationOrder) {
  MeshRenderer& older = AddRenderer("Older", PrimitiveMesh::Capsule, "blueTeam");
  older.node().SetPosition({1, 0, 0});
  AddRenderer("Newer", PrimitiveMesh::Capsule, "blueTeam").node().SetPosition({2, 0, 0});
  MeshRenderer& brick = AddRenderer("Brick", PrimitiveMesh::Box, "brick");
  // This first frame gives the list both batches, so the later frames test changes to a list that
  // already exists.
  ASSERT_EQ(Frame().batches.size(), 2u);
  // The older renderer comes back after the newer one was seen alone; the brick's batch goes
  // and comes back.
  older.SetEnabled(false);
  brick.SetEnabled(false);
  const RenderList& alone = Frame();
  ASSERT_EQ(alone.batches.size(), 1u);
  EXPECT_EQ(alone.instanceCount(), 1);
  // Adding the returning renderer at the end of its batch would put it behind Newer; the
  // transforms below must still come out as x = 1, then x = 2.
  older.SetEnabled(true);
  brick.SetEnabled(true);
  const RenderList& back = Frame();
  ASSERT_EQ(back.batches.size(), 2u);
  EXPECT_EQ(back.batches[0].mesh, PrimitiveMesh::Box);
  const MeshBatch* blue = back.Find(PrimitiveMesh::Capsule, "blueTeam");
  ASSERT_NE(blue, nullptr);
  ASSERT_EQ(blue->transforms.size(), 2u);
  ExpectNear(blue->transforms[0].Translation(), {1, 0, 0});
  ExpectNear(blue->transforms[1].Translation(), {2, 0, 0});
}

TEST_F(RenderListTest, RenderersSwitchedOffAndOnInAnyOrderAreDrawnInCreationOrder) {
  // Renderers go and come back in a scrambled order, several between two frames, older ones
  // returning while newer ones are gone and a renderer going twice in a row: each list holds
  // exactly the shown ones, in the creation order of their objects.
  constexpr int kCount = 24;
  std::vector<MeshRenderer*> renderers;
  for (int i = 0; i < kCount; ++i) {
    renderers.push_back(&AddRenderer("Soldier", PrimitiveMesh::Capsule, "blueTeam"));
    renderers.back()->node().SetPosition({float(i), 0, 0});
  }
  std::vector<bool> shown(kCount, true);
  for (int step = 0; step < 120; ++step) {
    int i = (step * 7 + step / 5) % kCount;
    shown[size_t(i)] = !shown[size_t(i)];
    renderers[size_t(i)]->SetEnabled(shown[size_t(i)]);
    if (step % 4 != 3) continue;
    std::vector<float> expected;
    for (int k = 0; k < kCount; ++k)
      if (shown[size_t(k)]) expected.push_back(float(k));
    const MeshBatch* batch = Frame().Find(PrimitiveMesh::Capsule, "blueTeam");
    std::vector<float> drawn;
    if (batch)
      for (const Matrix4& m : batch->transforms)
        drawn.push_back(m.Translation().x);
    EXPECT_EQ(drawn, expected) << "after step " << step;
  }
}

TEST(RenderListHeadless, AWorldThatDoesNotDrawGathersNoList) {
  WorldConfig config = ContentAt(KALE_CONTENT_DIR);
  // Must be set before the world is constructed from the config.
  config.draws = false;
  World world(config);
  auto& r = world.CreateObject("Soldier").AddComponent<MeshRenderer>();
  r.mesh = PrimitiveMesh::Capsule;
  GameObject& cameraObject = world.CreateObject("Camera");
  cameraObject.AddComponent<Camera>();
  world.Tick(1.0 / 60);
  const RenderList& list = world.GetService<RenderWorld>().renderList();
  EXPECT_EQ(list.instanceCount(), 0);
  // The camera object exists, yet the list has no view of it. The main camera is still found
  // through the service, so code that asks for it works without drawing.
  EXPECT_FALSE(list.camera.present);
  EXPECT_EQ(world.GetService<RenderWorld>().mainCamera(), cameraObject.GetComponent<Camera>());
}

TEST_F(RenderListTest, SetMaterialIsSeenByTheNextList) {
  MeshRenderer& base = AddRenderer("Purple Base", PrimitiveMesh::HexPrism, "basePurple");
  // A frame with the old material comes first, so the change has to move the renderer out of an
  // existing batch.
  EXPECT_NE(Frame().Find(PrimitiveMesh::HexPrism, "basePurple"), nullptr);

  base.SetMaterial(Named("baseYellow"));
  const RenderList& list = Frame();
  // The old batch had one instance; once that has moved, the batch must be gone from the list.
  EXPECT_EQ(list.Find(PrimitiveMesh::HexPrism, "basePurple"), nullptr);
  const MeshBatch* yellow = list.Find(PrimitiveMesh::HexPrism, "baseYellow");
  ASSERT_NE(yellow, nullptr);
  EXPECT_EQ(yellow->material.color, Named("baseYellow").color);
}

TEST_F(RenderListTest, WorldMatricesComposeTheWholeHierarchy) {
  GameObject& parent = world.CreateObject("Castle");
  parent.node().SetPosition({1, 2, 3});
  parent.node().SetEulerAngles({0, 90, 30});
  // Uneven scale above a rotated child produces shear, which a single position, rotation and scale
  // cannot express. The test therefore fails if the matrix is put together from such parts instead
  // of by multiplying up the hierarchy.
  parent.node().SetLocalScale({2, 1, 0.5f});
  auto& child = world.CreateObject("Brick", &parent).AddComponent<MeshRenderer>();
  child.node().SetLocalPosition({1, 0.5f, -2});
  child.node().SetLocalEulerAngles({45, 0, 0});
  child.node().SetLocalScale({1, 3, 1});

  const RenderList& list = Frame();
  ASSERT_EQ(list.instanceCount(), 1);
  // The parent has no renderer, so the single instance is the brick.
  const Matrix4& m = list.batches[0].transforms[0];
  // The origin checks the translation, the two unit points check the x and y axes, and the last
  // point brings in z together with a negative coordinate.
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0.5f, -1, 2}})
    ExpectNear(m.TransformPoint(p), child.node().TransformPoint(p));
}

TEST_F(RenderListTest, CameraViewSeesAlongTheMainCamerasForward) {
  // The aspect of a whole-screen camera comes from this size, here 1080 / 1920 = 0.5625.
  world.input().SetScreenSize(1080, 1920);
  auto& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
  camera.node().SetPosition({0, 12, -9});
  camera.node().LookAt({0, 0, 0});
  camera.nearClip = 0.5f;
  camera.farClip = 100;

  const CameraView& view = Frame().camera;
  ASSERT_TRUE(view.present);
  EXPECT_FLOAT_EQ(view.aspect, 1080.0f / 1920.0f);
  Vec3 ahead = camera.node().position() + camera.node().forward() * 5;
  // In view space the camera looks along +z, so a point five units ahead has z = 5 and not -5.
  ExpectNear(view.view.TransformPoint(ahead), {0, 0, 5});
  Matrix4 clip = view.projection * view.view;
  // The expected z is the point's own z, which leaves x and y as the real check: the camera looks
  // at the origin, so it must land in the middle of the screen.
  ExpectNear(clip.TransformPoint(Vec3{0, 0, 0}), {0, 0, clip.TransformPoint(Vec3{0, 0, 0}).z});
  // Clip depth runs from -1 at the near plane, 0.5 ahead, to 1 at the far plane, 100 ahead.
  EXPECT_NEAR(clip.TransformPoint(camera.node().position() + camera.node().forward() * 0.5f).z, -1,
              1e-4f);
  EXPECT_NEAR(clip.TransformPoint(camera.node().position() + camera.node().forward() * 100).z, 1,
              1e-3f);
  // The camera's right is the screen's right, its up the screen's up.
  EXPECT_GT(clip.TransformPoint(Vec3{1, 0, 0}).x, 0);
  EXPECT_GT(clip.TransformPoint(Vec3{0, 1, 0}).y, 0);
}

// A small map: a camera that draws into a corner of the screen. It is never the main camera,
// even as the first or the only one, and its projection fits its own rect.
TEST_F(RenderListTest, AnInsetCameraDrawsIntoItsRectAndIsNeverTheMainCamera) {
  world.input().SetScreenSize(1080, 1920);
  auto& map = world.CreateObject("Map").AddComponent<Camera>();
  // Asks for the main role on purpose; the smaller rect below must outweigh it.
  map.isMain = true;
  // The rect is given in fractions of the screen: the left half in width and a quarter of the
  // height, from 0.1 to 0.35.
  map.viewportMin = {0.0f, 0.1f};
  map.viewportMax = {0.5f, 0.35f};
  map.orthographicSize = 10;
  map.node().SetPosition({5, 20, 0});
  map.node().SetEulerAngles({90, 0, 0});  // straight down, +z up the map
  const RenderList& alone = Frame();
  EXPECT_FALSE(alone.camera.present);
  ASSERT_EQ(alone.insets.size(), 1u);

  auto& main = world.CreateObject("Main Camera").AddComponent<Camera>();
  main.node().SetPosition({0, 12, -9});
  const RenderList& list = Frame();
  // The map was created first and claims to be main, but the later whole-screen camera has to be
  // chosen.
  EXPECT_EQ(Camera::Main(world), &main);
  ASSERT_TRUE(list.camera.present);
  ExpectNear(list.camera.position, {0, 12, -9});
  ASSERT_EQ(list.insets.size(), 1u);
  const CameraView& inset = list.insets[0];
  EXPECT_EQ(inset.viewportMin, (Vec2{0.0f, 0.1f}));
  EXPECT_EQ(inset.viewportMax, (Vec2{0.5f, 0.35f}));
  // The rect is 0.5 * 1080 = 540 pixels wide and 0.25 * 1920 = 480 high, so the aspect is 1.125
  // and not that of the screen.
  EXPECT_FLOAT_EQ(inset.aspect, (0.5f * 1080) / (0.25f * 1920));
  // Without perspective: ten metres up the map is the rect's top edge at any depth.
  Matrix4 clip = inset.projection * inset.view;
  for (float ground : {0.0f, 5.0f}) {
    // An orthographicSize of 10 is half the height of the view. The camera stands at z = 0, so z =
    // 10 is the top edge; the right edge is 10 * 1.125 = 11.25 from x = 5, at x = 16.25.
    EXPECT_NEAR(clip.TransformPoint(Vec3{5, ground, 10}).y, 1, 1e-4f);
    EXPECT_NEAR(clip.TransformPoint(Vec3{5 + 10 * inset.aspect, ground, 0}).x, 1, 1e-4f);
  }
  // The same camera stops being an inset once its rect covers the whole screen, without being
  // created anew.
  map.viewportMin = {0, 0};
  map.viewportMax = {1, 1};
  EXPECT_TRUE(Frame().insets.empty()) << "a whole-screen camera is no inset";
}

}  // namespace
}  // namespace kale
