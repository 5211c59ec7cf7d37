// Baked navigation: a scene's first mesh loaded from the layers a build wrote to the content
// folder's nav/ is the mesh the build makes; a bake of other boxes is passed over, and a damaged
// or forged one is refused in one line naming it, the mesh then built at run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/log.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/world.h"

namespace kale {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60;

// A field over several tiles, a deck above part of it (two floors in those tiles), a tower, and
// a wall too long for the tile cache to mark, which is cut into the layers.
struct Field {
  explicit Field(World& world, float towerX = 4) : world(world) {
    Box(false, {0, -0.5f, 0}, {36, 1, 30});
    Box(false, {-10, 3, -6}, {10, 0.4f, 10});
    tower = &Box(true, {towerX, 1, 5}, {2, 2, 2});
    Box(true, {0, 1, -5}, {34, 2, 2});
  }
  NavVolume& Box(bool cutsOut, const Vec3& at, const Vec3& size) {
    GameObject& o = world.CreateObject(cutsOut ? "Block" : "Ground");
    o.node().SetPosition(at);
    NavVolume& v = cutsOut ? static_cast<NavVolume&>(o.AddComponent<NavObstacle>())
                           : static_cast<NavVolume&>(o.AddComponent<NavSurface>());
    v.size = size;
    return v;
  }
  World& world;
  NavVolume* tower = nullptr;
};

// Paths between points all over the field, floors and deck: two meshes that give the same
// corners for every pair are taken to be the same.
std::vector<std::vector<Vec3>> Walks(NavMeshWorld& nav) {
  const Vec3 points[] = {{-16, 0, -13}, {15, 0, 13}, {-12, 3.2f, -8}, {4, 0, 2},     {-1, 0, 14},
                         {16, 0, -10},  {-8, 0, 10}, {10, 0, -14},    {-6, 3.2f, -2}};
  std::vector<std::vector<Vec3>> walks;
  for (const Vec3& from : points)
    for (const Vec3& to : points)
      walks.push_back(nav.FindPath(from, to));
  return walks;
}

class NavBakeTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("kale-nav-bake-" + std::to_string(::getpid()));
  fs::path file = root / "nav" / "field.nav";

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "nav");
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<World> NewWorld() { return std::make_unique<World>(WorldConfig{root, {}, 1}); }

  // The field built at run time: its bake, and its walks.
  std::vector<uint8_t> BuiltHere(std::vector<std::vector<Vec3>>& walks) {
    auto world = NewWorld();
    Field field(*world);
    world->Tick(kFrame);
    NavMeshWorld& nav = world->GetService<NavMeshWorld>();
    EXPECT_EQ(nav.bakeFile(), "");
    walks = Walks(nav);
    std::string why;
    std::vector<uint8_t> bytes = nav.Bake(why);
    EXPECT_FALSE(bytes.empty()) << why;
    return bytes;
  }
  void Write(const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

TEST_F(NavBakeTest, TheBakedMeshIsTheBuiltOneBeforeAndAfterATowerFalls) {
  std::vector<std::vector<Vec3>> builtWalks;
  std::vector<uint8_t> bytes = BuiltHere(builtWalks);
  NavBake bake;
  ASSERT_EQ(DecodeNavBake(bytes.data(), bytes.size(), bake), "");
  EXPECT_EQ(bake.bakedObstacles.size(), 1u) << "the long wall is cut into the layers";
  EXPECT_GT(bake.layers.size(), 6u) << "several tiles, two floors under the deck";
  Write(bytes);

  auto built = NewWorld();
  Field builtField(*built);
  built->Tick(kFrame);
  built->GetService<NavMeshWorld>().SetUseBakes(false);

  LogCapture log;
  auto loaded = NewWorld();
  Field loadedField(*loaded);
  loaded->Tick(kFrame);
  NavMeshWorld& nav = loaded->GetService<NavMeshWorld>();
  EXPECT_EQ(nav.bakeFile(), file.string());
  EXPECT_TRUE(log.entries().empty()) << log.entries().front().text;
  EXPECT_EQ(Walks(nav), builtWalks);
  std::string why;
  EXPECT_EQ(nav.Bake(why), bytes) << "the loaded layers are the baked ones";
  EXPECT_EQ(nav.buildCount(), built->GetService<NavMeshWorld>().buildCount());

  // The tower goes: the tiles under it are rebuilt from the loaded layers as from the built.
  builtField.tower->gameObject().SetActive(false);
  loadedField.tower->gameObject().SetActive(false);
  built->Tick(kFrame);
  loaded->Tick(kFrame);
  std::vector<std::vector<Vec3>> afterFall = Walks(built->GetService<NavMeshWorld>());
  EXPECT_EQ(Walks(nav), afterFall);
  EXPECT_NE(afterFall, builtWalks) << "the fixture's tower stands in some walk's way";
}

TEST_F(NavBakeTest, ABakeOfOtherBoxesIsPassedOverQuietly) {
  std::vector<std::vector<Vec3>> walks;
  Write(BuiltHere(walks));
  LogCapture log;
  auto world = NewWorld();
  Field moved(*world, 4.01f);
  world->Tick(kFrame);
  NavMeshWorld& nav = world->GetService<NavMeshWorld>();
  EXPECT_TRUE(nav.hasMesh());
  EXPECT_EQ(nav.bakeFile(), "");
  EXPECT_TRUE(log.entries().empty()) << log.entries().front().text;
}

// Each case spoils the bake one way; the scene still gets the built mesh.
TEST_F(NavBakeTest, ADamagedOrForgedBakeIsRefusedInOneLineAndTheMeshIsBuilt) {
  std::vector<std::vector<Vec3>> builtWalks;
  const std::vector<uint8_t> good = BuiltHere(builtWalks);
  // A forged bake keeps the right key and digest, so only the loader's own checks stop it.
  auto forged = [&](const std::function<void(NavBake&)>& change) {
    NavBake bake;
    EXPECT_EQ(DecodeNavBake(good.data(), good.size(), bake), "");
    change(bake);
    return EncodeNavBake(bake);
  };
  auto edited = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> bytes = good;
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* said;  // in the error line
    bool matched;      // its key is the scene's: the build is said to take over
  };
  const Case cases[] = {
      {"cut short", edited([](auto& b) { b.resize(b.size() - 9); }), "cut short", true},
      {"a flipped bit", edited([](auto& b) { b[b.size() / 2] ^= 0x10; }), "damaged", true},
      {"not a bake", edited([](auto& b) { b[0] = 'X'; }), "not a navigation bake", false},
      {"another format", edited([](auto& b) { b[4] = 99; }), "format 99", false},
      {"empty", {}, "not a navigation bake", false},
      {"a tile off the level", forged([](NavBake& b) { b.layers.back().tx = 40; }),
       "outside the level", true},
      {"a layer twice", forged([](NavBake& b) { b.layers.push_back(b.layers.front()); }),
       "a second layer", true},
      {"a link out of the layer", forged([](NavBake& b) { b.layers[0].cells[2 * 64 * 64] |= 1; }),
       "joined to one outside", true},
      {"short of cells", forged([](NavBake& b) { b.layers[0].cells.pop_back(); }), "do not unpack",
       true},
      {"a ground baked as an obstacle", forged([](NavBake& b) { b.bakedObstacles = {0}; }),
       "is not one of the scene's", true},
      {"more regions than Detour counts", forged([](NavBake& b) {
         // Every other cell walkable and none joined: each its own region, past Detour's 255.
         NavBakeLayer& l = b.layers[0];
         const size_t n = size_t(l.width) * l.height;
         for (size_t i = 0; i < n; ++i) {
           l.cells[i] = 0;
           l.cells[n + i] = (i % l.width + i / l.width) % 2 ? 63 : 0;
           l.cells[2 * n + i] = 0;
         }
       }),
       "Detour refused the tile", true},
      {"a tile of other size", forged([](NavBake& b) {
         NavBakeLayer& l = b.layers[0];
         l.width = 32;
         l.maxx = 31;
         l.cells.resize(3 * 32 * 64);
         std::fill(l.cells.begin(), l.cells.end(), 0);
       }),
       "not a tile's", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    LogCapture log;
    auto world = NewWorld();
    Field field(*world);
    world->Tick(kFrame);
    NavMeshWorld& nav = world->GetService<NavMeshWorld>();
    EXPECT_EQ(nav.bakeFile(), "");
    EXPECT_EQ(Walks(nav), builtWalks);
    ASSERT_GE(log.entries().size(), 1u);
    const LogEntry& refusal = log.entries().front();
    EXPECT_EQ(refusal.level, LogLevel::Error);
    EXPECT_EQ(refusal.text.find(file.string() + ": "), 0u) << refusal.text;
    EXPECT_NE(refusal.text.find(c.said), std::string::npos) << refusal.text;
    EXPECT_EQ(log.entries().size(), c.matched ? 2u : 1u);
    if (c.matched && log.entries().size() == 2) {
      EXPECT_NE(log.entries()[1].text.find("built at run time"), std::string::npos);
    }
  }
}

// The packing of the cells on their own: runs longer than one count holds, bytes that never
// repeat, and both mixed, each read back as written.
TEST(NavBakeFile, CellsReadBackAsWritten) {
  auto pattern = [](const std::function<uint8_t(size_t)>& cell) {
    std::vector<uint8_t> v(3 * 64 * 64);
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = cell(i);
    return v;
  };
  const std::vector<uint8_t> cases[] = {
      pattern([](size_t) { return uint8_t(15); }),
      pattern([](size_t i) { return uint8_t(i * 7); }),
      pattern([](size_t i) { return uint8_t(i % 300 < 130 ? 3 : i); }),
      pattern([](size_t i) { return uint8_t((i / 2) % 2); }),
  };
  for (const auto& cells : cases) {
    NavBake bake;
    bake.key = 0x0123456789abcdefull;
    bake.bakedObstacles = {3, 7};
    NavBakeLayer l;
    l.width = l.height = 64;
    l.maxx = l.maxz = 63;
    l.cells = cells;
    // No link may point out of the layer.
    std::fill(l.cells.begin() + 2 * 64 * 64, l.cells.end(), 0);
    bake.layers = {l, l};
    bake.layers[1].layer = 1;
    std::vector<uint8_t> bytes = EncodeNavBake(bake);
    NavBake back;
    ASSERT_EQ(DecodeNavBake(bytes.data(), bytes.size(), back), "");
    EXPECT_EQ(back.key, bake.key);
    EXPECT_EQ(back.bakedObstacles, bake.bakedObstacles);
    ASSERT_EQ(back.layers.size(), 2u);
    EXPECT_EQ(back.layers[0].cells, l.cells);
    EXPECT_EQ(back.layers[1].layer, 1);
  }
}

}  // namespace
}  // namespace kale
