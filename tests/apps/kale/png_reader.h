// Reads the PNG files the window writes, through zlib, so that a test checks them with a
// decoder of its own: every chunk's CRC, the zlib stream, and the rows (8-bit RGB, filter 0).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kale::test {

// The result of one ReadPng call. A failed read can leave width and height set and rgb empty or
// partly filled, so check error before using the pixels.
struct PngImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  std::string error;         // empty when the file read cleanly

  // Points at the three bytes R, G, B of a pixel. Nothing checks the range: x must be below width
  // and y below height. At width 540, At(10, 2) starts at byte (2 * 540 + 10) * 3 = 3270.
  const uint8_t* At(int x, int y) const {
    return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
  }
};

inline PngImage ReadPng(const std::filesystem::path& file) {
  PngImage img;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
    img.error = "not a PNG file";
    return img;
  }
  auto big32 = [&](size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
           uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
  };
  std::vector<uint8_t> idat;
  bool ended = false;
  // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, so even an empty one
  // takes 12 bytes.
  for (size_t at = 8; at + 12 <= bytes.size() && !ended;) {
    uint32_t length = big32(at);
    // A chunk cut short ends the walk before IEND, which the check after the loop reports.
    if (at + 12 + length > bytes.size()) break;
    std::string type(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8);
    const uint8_t* body = &bytes[at + 8];
    // The CRC covers the type and the body but not the length, hence length + 4 bytes from the
    // type on.
    if (crc32(0, &bytes[at + 4], length + 4) != big32(at + 8 + length)) {
      img.error = "bad CRC in " + type;
      return img;
    }
    if (type == "IHDR") {
      img.width = int(big32(at + 8));
      img.height = int(big32(at + 12));
      if (body[8] != 8 || body[9] != 2) {
        img.error = "not 8-bit RGB";
        return img;
      }
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      idat.insert(idat.end(), body, body + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended || img.width <= 0 || img.height <= 0) {
    img.error = "missing IHDR or IEND";
    return img;
  }
  // Each row starts with a filter byte: 540 pixels take 1621 bytes.
  size_t row = size_t(img.width) * 3 + 1;
  std::vector<uint8_t> raw(row * size_t(img.height));
  uLongf size = uLongf(raw.size());
  // uncompress fails if the data outgrows raw; the size comparison catches data that falls short.
  if (uncompress(raw.data(), &size, idat.data(), uLong(idat.size())) != Z_OK ||
      size != raw.size()) {
    img.error = "the image data does not inflate to its rows";
    return img;
  }
  for (int y = 0; y < img.height; ++y) {
    if (raw[size_t(y) * row] != 0) {
      img.error = "a row uses a filter";
      return img;
    }
    // Skips the filter byte, so rgb holds pixels only, as At expects.
    img.rgb.insert(img.rgb.end(), raw.begin() + long(size_t(y) * row + 1),
                   raw.begin() + long(size_t(y + 1) * row));
  }
  return img;
}

}  // namespace kale::test
