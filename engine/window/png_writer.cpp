/*
 * Encodes an RGB image as a PNG in memory, then writes it to disk in one go. WritePng puts a
 * filter byte before each row, Deflate compresses the result with zlib, and Chunk frames header,
 * image data and end marker with length and checksum. The output file is opened only once the
 * whole PNG is built, so a bad size or a failed compression leaves an existing file untouched.
 */
#include "engine/window/png_writer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

#include <zlib.h>

namespace kale {

namespace {

// The inversion on exit is undone on entry, so passing an earlier result as `crc` continues that
// checksum over further bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i)
    crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// The length counts the body alone, while the CRC covers type and body; hence `start` is taken
// after the length.
void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  PutBig32(out, uint32_t(body.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// The rows as a zlib stream; empty if zlib fails.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(size);
  if (compress2(z.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  // compress2 replaced the worst-case size with the real one.
  z.resize(size);
  return z;
}

}  // namespace

bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgb) {
  // Widening before multiplying keeps large sizes from overflowing int; a 2 x 2 image must hold 12
  // bytes.
  if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) return false;
  // Each row starts with its filter type (0: none).
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    auto row = rgb.begin() + long(size_t(y) * size_t(width) * 3);
    raw.insert(raw.end(), row, row + width * 3);
  }
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(width));
  PutBig32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  std::vector<uint8_t> compressed = Deflate(raw);
  if (compressed.empty()) return false;
  Chunk(png, "IDAT", compressed);
  Chunk(png, "IEND", {});
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(out.flush());
}

}  // namespace kale
