// A baked navigation mesh: the height layers of every tile, as Recast made them from a scene's
// walkable boxes, kept in a file so that the scene's first mesh is loaded instead of built.
// The files are generated (`./x bake`, which is `kale-check --bake`), one per level, as
// content/nav/N.nav; never edited by hand.
//
// The file, all numbers little-endian:
//
//   offset  size  what
//   0       4     "KNAV"
//   4       4     u32 format version (kNavBakeVersion)
//   8       8     u64 key: a digest of the build settings and of every box the scene asked for
//                 (surfaces and obstacles, in the objects' creation order); a scene takes the
//                 bake only when its own boxes give the same key
//   16      4     u32 size of the body in bytes
//   20      8     u64 digest (FNV-1a) of the body: a damaged file is refused
//   28            the body:
//     u16 count of baked obstacles, then each a u16: the place, in the scene's list of boxes,
//         of an obstacle too large for the tile cache, cut into the layers instead
//     u16 count of layers, then each layer:
//       u16 tile x, u16 tile z, u8 layer (stacked walkable floors of one tile count up)
//       6 × f32 the layer's bounds (min x y z, max x y z)
//       u16 lowest height, u16 highest height (in cells)
//       u8 width, u8 height (cells), u8 min x, u8 max x, u8 min z, u8 max z (the used part)
//       u32 size of the packed cells, then the packed cells: width × height heights, then as
//           many areas, then as many connections (low four bits: the neighbour at -x, +z, +x,
//           -z is walkable from here; high four: the edge there leads to another layer or
//           tile), run-length packed: a byte n below 128 is followed by n + 1 bytes as they
//           are; n of 128 or more by one byte that repeats 257 - n times
//
// Layers come in the order they were built (tile rows of z, then x, then layer), so that the
// loaded tile cache and mesh are the ones the build would make, reference for reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kale {

constexpr uint32_t kNavBakeVersion = 1;
constexpr size_t kNavBakeHeaderSize = 28;
// Far beyond any level's bake; a larger file is refused unread.
constexpr size_t kMaxNavBakeBytes = 16u << 20;

struct NavBakeLayer {
  int tx = 0, tz = 0, layer = 0;
  float bmin[3] = {}, bmax[3] = {};
  uint16_t hmin = 0, hmax = 0;
  uint8_t width = 0, height = 0, minx = 0, maxx = 0, minz = 0, maxz = 0;
  std::vector<uint8_t> cells;  // heights, areas, connections: width × height each
};

struct NavBake {
  uint64_t key = 0;
  std::vector<uint16_t> bakedObstacles;
  std::vector<NavBakeLayer> layers;
};

std::vector<uint8_t> EncodeNavBake(const NavBake& bake);
// Reads a whole file into `bake`: "" when it is sound, else what is wrong with it (one phrase).
// A file that reads is well formed only: whether its tiles fit a scene is for the loader.
std::string DecodeNavBake(const uint8_t* data, size_t size, NavBake& bake);
// The key of a file from its first kNavBakeHeaderSize bytes; none when they are not a bake of
// this version, and then `why` says so.
std::optional<uint64_t> NavBakeKey(const uint8_t* data, size_t size, std::string& why);

}  // namespace kale
