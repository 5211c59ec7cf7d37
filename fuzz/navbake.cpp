// A navigation bake as a scene's first mesh would load it. The input is a whole bake file; it is
// read as it is, and then once more with its header mended (this game's format, the scene's key,
// the body's size and digest), so that mutated bodies reach the tile loader and the mesh built
// from their layers instead of stopping at the digest.
//
// KALE_FUZZ_WRITE_SEED=FILE writes the scene's own bake to FILE and exits (the seed in
// fuzz/seeds/navbake/).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/world.h"
#include "fuzz/fuzz_support.h"

namespace kale {
namespace {

// A floor over a few tiles, a deck above part of it (two floors there) and a tower.
void BuildField(World& world) {
  auto box = [&](bool cutsOut, const Vec3& at, const Vec3& size) {
    GameObject& o = world.CreateObject("Box");
    o.node().SetPosition(at);
    NavVolume& v = cutsOut ? static_cast<NavVolume&>(o.AddComponent<NavObstacle>())
                           : static_cast<NavVolume&>(o.AddComponent<NavSurface>());
    v.size = size;
  };
  box(false, {0, -0.5f, 0}, {22, 1, 22});
  box(false, {-5, 3, -5}, {8, 0.4f, 8});
  box(true, {4, 1, 4}, {2, 2, 2});
}

std::vector<uint8_t> FieldBake(const std::filesystem::path& root) {
  World world(WorldConfig{root, {}, 1});
  BuildField(world);
  world.Tick(1.0 / 60);
  std::string why;
  return world.GetService<NavMeshWorld>().Bake(why);
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The body of `input` under a header that this game's loader takes for the field's.
std::vector<uint8_t> Mended(const uint8_t* data, size_t size, uint64_t key) {
  std::vector<uint8_t> bytes(kNavBakeHeaderSize, 0);
  if (size > kNavBakeHeaderSize) bytes.insert(bytes.end(), data + kNavBakeHeaderSize, data + size);
  std::memcpy(bytes.data(), "KNAV", 4);
  Put(bytes, 4, kNavBakeVersion, 4);
  Put(bytes, 8, key, 8);
  Put(bytes, 16, bytes.size() - kNavBakeHeaderSize, 4);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = kNavBakeHeaderSize; i < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  Put(bytes, 20, h, 8);
  return bytes;
}

void LoadField(const std::filesystem::path& root, const std::filesystem::path& file,
               const std::vector<uint8_t>& bytes) {
  fuzz::WriteFile(file, std::string(bytes.begin(), bytes.end()));
  LogCapture log;
  World world(WorldConfig{root, {}, 1});
  BuildField(world);
  world.Tick(1.0 / 60);
  NavMeshWorld& nav = world.GetService<NavMeshWorld>();
  fuzz::Expect(nav.hasMesh(), "the field has a mesh, baked or built");
  nav.FindPath({-9, 0, -9}, {9, 0, 9});
  nav.FindPath({-6, 3.2f, -6}, {8, 0, -8});
  bool refused = false;
  for (const LogEntry& e : log.entries())
    if (e.level == LogLevel::Error) {
      refused = true;
      fuzz::Expect(e.text.rfind(file.string() + ": ", 0) == 0, "a refusal names the file first",
                   e.text);
    }
  fuzz::Expect(!(refused && !nav.bakeFile().empty()), "a refused bake is not taken");
}

}  // namespace
}  // namespace kale

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  static const std::filesystem::path root = fuzz::ScratchDir() / "content";
  static const uint64_t key = [] {
    LogCapture quiet;
    std::vector<uint8_t> bake = FieldBake(root);
    if (const char* seed = std::getenv("KALE_FUZZ_WRITE_SEED")) {
      fuzz::WriteFile(seed, std::string(bake.begin(), bake.end()));
      std::exit(0);
    }
    NavBake decoded;
    fuzz::Expect(DecodeNavBake(bake.data(), bake.size(), decoded).empty(),
                 "the field's own bake reads back");
    return decoded.key;
  }();
  const std::filesystem::path file = root / "nav" / "field.nav";

  // What reads is written back the same.
  NavBake bake;
  if (DecodeNavBake(data, size, bake).empty()) {
    std::vector<uint8_t> again = EncodeNavBake(bake);
    NavBake back;
    fuzz::Expect(DecodeNavBake(again.data(), again.size(), back).empty(),
                 "a bake written from one read reads");
    fuzz::Expect(back.layers.size() == bake.layers.size(), "the layers read back");
    for (size_t i = 0; i < back.layers.size(); ++i)
      fuzz::Expect(back.layers[i].cells == bake.layers[i].cells, "the cells read back");
  }
  LoadField(root, file, std::vector<uint8_t>(data, data + size));
  LoadField(root, file, Mended(data, size, key));
  return 0;
}
