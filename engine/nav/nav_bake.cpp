/*
 * Turns a NavBake into the bytes of its file and back. EncodeNavBake builds the body first,
 * because the header in front of it holds the body's size and digest. DecodeNavBake goes the other
 * way: NavBakeKey checks the magic and version, then size and digest are compared, and only then
 * is the body parsed, with lengths checked before reads. Writer and Reader must agree field by
 * field, as must Pack and Unpack, which handle the cell bytes.
 */
#include "engine/nav/nav_bake.h"

#include <cmath>
#include <cstring>

namespace kale {

namespace {

constexpr char kMagic[4] = {'K', 'N', 'A', 'V'};
// A tile's layer: its fixed fields, before the packed cells.
constexpr size_t kLayerFixedBytes = 2 + 2 + 1 + 24 + 4 + 6 + 4;

// Encoder and decoder share this digest, so changing a constant or the order of xor and multiply
// makes existing files fail as damaged. The multiplication wraps modulo 2^64, which unsigned
// arithmetic defines.
uint64_t Fnv(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Numbers are split by shifts, so the file is little-endian whatever the host's byte order.
class Writer {
 public:
  std::vector<uint8_t> bytes;
  void U8(unsigned v) { bytes.push_back(uint8_t(v)); }
  // Only the low 16 bits go out: a count or tile index reads back unchanged only within 0 to
  // 65535.
  void U16(unsigned v) {
    U8(v & 0xff);
    U8((v >> 8) & 0xff);
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
      U8((v >> (8 * i)) & 0xff);
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i)
      U8(unsigned((v >> (8 * i)) & 0xff));
  }
  // Copies the bits rather than converting the value, so a float comes back exactly as it was.
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  // Compares with the bytes left instead of advancing the pointer, so a huge length taken from a
  // file cannot overflow the test.
  bool Has(size_t n) const { return size_t(end_ - p_) >= n; }
  size_t left() const { return size_t(end_ - p_); }
  const uint8_t* here() const { return p_; }
  void Skip(size_t n) { p_ += n; }
  // The callers check Has() first.
  unsigned U8() { return *p_++; }
  unsigned U16() {
    unsigned v = p_[0] | (unsigned(p_[1]) << 8);
    p_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= uint32_t(p_[i]) << (8 * i);
    p_ += 4;
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
      v |= uint64_t(p_[i]) << (8 * i);
    p_ += 8;
    return v;
  }
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Appends to `out` without clearing it. For example 5 5 5 7 8 becomes 254 5 (257 - 3, a run of
// three), then 1 7 8 (two bytes as they are).
void Pack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    // A run stops at 129 because 257 - 129 = 128 is the lowest byte that still means a repeat.
    while (i + run < in.size() && run < 129 && in[i + run] == in[i])
      ++run;
    if (run >= 2) {
      out.push_back(uint8_t(257 - run));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    // Bytes as they are, up to the next run of two or more.
    size_t n = 1;
    while (i + n < in.size() && n < 128 && !(i + n + 1 < in.size() && in[i + n] == in[i + n + 1]))
      ++n;
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), in.begin() + long(i), in.begin() + long(i + n));
    i += n;
  }
}

// False when the packed bytes do not make exactly `out.size()` bytes.
bool Unpack(const uint8_t* in, size_t size, std::vector<uint8_t>& out) {
  size_t o = 0, i = 0;
  while (i < size) {
    unsigned n = in[i++];
    if (n < 128) {
      size_t count = n + 1;
      // Both checks subtract from what is left, as neither the input nor the output may be
      // overrun.
      if (size - i < count || out.size() - o < count) return false;
      std::memcpy(out.data() + o, in + i, count);
      i += count;
      o += count;
    } else {
      size_t count = 257 - n;
      // A repeat count as the very last byte has no value to repeat.
      if (i == size || out.size() - o < count) return false;
      std::memset(out.data() + o, in[i++], count);
      o += count;
    }
  }
  return o == out.size();
}

}  // namespace

std::vector<uint8_t> EncodeNavBake(const NavBake& bake) {
  Writer body;
  body.U16(unsigned(bake.bakedObstacles.size()));
  for (uint16_t i : bake.bakedObstacles)
    body.U16(i);
  body.U16(unsigned(bake.layers.size()));
  std::vector<uint8_t> packed;
  for (const NavBakeLayer& l : bake.layers) {
    body.U16(unsigned(l.tx));
    body.U16(unsigned(l.tz));
    body.U8(unsigned(l.layer));
    for (float f : l.bmin)
      body.F32(f);
    for (float f : l.bmax)
      body.F32(f);
    body.U16(l.hmin);
    body.U16(l.hmax);
    for (unsigned v : {l.width, l.height, l.minx, l.maxx, l.minz, l.maxz})
      body.U8(v);
    // Pack appends, so the last layer's bytes must go first.
    packed.clear();
    Pack(l.cells, packed);
    body.U32(uint32_t(packed.size()));
    body.bytes.insert(body.bytes.end(), packed.begin(), packed.end());
  }
  Writer file;
  file.bytes.insert(file.bytes.end(), kMagic, kMagic + 4);
  file.U32(kNavBakeVersion);
  file.U64(bake.key);
  file.U32(uint32_t(body.bytes.size()));
  file.U64(Fnv(body.bytes.data(), body.bytes.size()));
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  return file.bytes;
}

// Needs only the header, so a caller can compare keys without the body; the digest is not checked
// here.
std::optional<uint64_t> NavBakeKey(const uint8_t* data, size_t size, std::string& why) {
  if (size < kNavBakeHeaderSize || std::memcmp(data, kMagic, 4) != 0) {
    why = "not a navigation bake";
    return std::nullopt;
  }
  Reader r(data + 4, size - 4);
  uint32_t version = r.U32();
  if (version != kNavBakeVersion) {
    why = "baked in format " + std::to_string(version) + ", this game reads format " +
          std::to_string(kNavBakeVersion);
    return std::nullopt;
  }
  return r.U64();
}

// `bake` is reset first and filled along the way, so after a non-empty result it may hold only
// some of the layers.
std::string DecodeNavBake(const uint8_t* data, size_t size, NavBake& bake) {
  bake = NavBake{};
  std::string why;
  std::optional<uint64_t> key = NavBakeKey(data, size, why);
  if (!key) return why;
  if (size > kMaxNavBakeBytes) return "larger than any bake (" + std::to_string(size) + " bytes)";
  // Skips the 16 bytes of magic, version and key that NavBakeKey has dealt with.
  Reader head(data + 16, kNavBakeHeaderSize - 16);
  const uint32_t bodySize = head.U32();
  const uint64_t digest = head.U64();
  // The subtraction cannot wrap: NavBakeKey has already refused anything shorter than the header.
  if (bodySize != size - kNavBakeHeaderSize)
    return "cut short or padded: the body should be " + std::to_string(bodySize) + " bytes, not " +
           std::to_string(size - kNavBakeHeaderSize);
  const uint8_t* body = data + kNavBakeHeaderSize;
  if (Fnv(body, bodySize) != digest) return "damaged: its body does not match its digest";
  bake.key = *key;
  Reader r(body, bodySize);
  if (!r.Has(2)) return "cut short in the list of baked obstacles";
  unsigned baked = r.U16();
  // The extra 2 bytes are the layer count read after the loop: 3 obstacles need 8 bytes.
  if (!r.Has(2 * size_t(baked) + 2)) return "cut short in the list of baked obstacles";
  for (unsigned i = 0; i < baked; ++i)
    bake.bakedObstacles.push_back(uint16_t(r.U16()));
  unsigned count = r.U16();
  // The count comes from the file, so the room reserved is capped by what the remaining bytes
  // could hold: 430 bytes allow at most 10 layers of 43.
  bake.layers.reserve(std::min<size_t>(count, r.left() / kLayerFixedBytes));
  for (unsigned k = 0; k < count; ++k) {
    const std::string which = "layer " + std::to_string(k);
    if (!r.Has(kLayerFixedBytes)) return which + ": cut short";
    NavBakeLayer l;
    l.tx = int(r.U16());
    l.tz = int(r.U16());
    l.layer = int(r.U8());
    for (float& f : l.bmin)
      f = r.F32();
    for (float& f : l.bmax)
      f = r.F32();
    l.hmin = uint16_t(r.U16());
    l.hmax = uint16_t(r.U16());
    l.width = uint8_t(r.U8());
    l.height = uint8_t(r.U8());
    l.minx = uint8_t(r.U8());
    l.maxx = uint8_t(r.U8());
    l.minz = uint8_t(r.U8());
    l.maxz = uint8_t(r.U8());
    // NaN would pass the min > max comparison, hence the separate test for finite values.
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(l.bmin[i]) || !std::isfinite(l.bmax[i]) || l.bmin[i] > l.bmax[i])
        return which + ": its bounds are not a box";
    if (l.width == 0 || l.height == 0) return which + ": no cells";
    // The maxima are inclusive: a layer 48 cells wide may use x up to 47.
    if (l.minx > l.maxx || l.maxx >= l.width || l.minz > l.maxz || l.maxz >= l.height ||
        l.hmin > l.hmax)
      return which + ": its used part lies outside it";
    uint32_t packedSize = r.U32();
    if (!r.Has(packedSize)) return which + ": cut short in its cells";
    // Width and height are single bytes, so this stays at or below 255 × 255 cells whatever the
    // file says.
    const size_t cells = size_t(l.width) * l.height;
    l.cells.resize(3 * cells);
    // Unpack reads through a raw pointer and leaves the reader where it was; the Skip below moves
    // on to the next layer.
    if (!Unpack(r.here(), packedSize, l.cells)) return which + ": its packed cells do not unpack";
    r.Skip(packedSize);
    // A connection to a cell outside the layer would lead the mesh builder out of its grid.
    const uint8_t* cons = l.cells.data() + 2 * cells;
    for (int z = 0; z < l.height; ++z)
      for (int x = 0; x < l.width; ++x) {
        unsigned c = cons[size_t(z) * l.width + size_t(x)];
        // Bits 1, 2, 4 and 8 stand for -x, +z, +x and -z. A cell at x = 0 with connections 5 is
        // refused for its bit 1; the high four bits are not looked at.
        if (((c & 1) && x == 0) || ((c & 2) && z == l.height - 1) ||
            ((c & 4) && x == l.width - 1) || ((c & 8) && z == 0))
          return which + ": a cell is joined to one outside the layer";
      }
    bake.layers.push_back(std::move(l));
  }
  if (r.left() != 0) return "bytes left over after the last layer";
  return "";
}

}  // namespace kale
