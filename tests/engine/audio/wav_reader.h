// Reads back the WAV files the game writes (16-bit PCM), for the sound tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kale::test {

// Loads a whole WAV file into memory, checks its fixed 44-byte header and decodes the bytes after
// it as little-endian 16-bit samples, all returned by value in one WavFile.
struct WavFile {
  std::string error;  // empty when read
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};

inline WavFile ReadWav(const std::filesystem::path& file) {
  WavFile w;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  };
  auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
  // The size test comes first: the compares here and the header reads below index up to byte 43
  // with no check of their own.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 || std::memcmp(b.data() + 36, "data", 4) != 0) {
    w.error = "not a plain PCM WAV file: " + file.string();
    return w;
  }
  if (u16(20) != 1) w.error = "not PCM";
  w.channels = u16(22);
  w.rate = int(u32(24));
  w.bits = u16(34);
  uint32_t data = u32(40);
  // The length at byte 4 leaves out its own first 8 bytes: two samples are 4 data bytes, so it
  // holds 40 and the file has 48.
  if (u32(4) != 36 + data || b.size() != 44 + size_t(data)) {
    w.error = "the header's lengths do not match the file's";
    return w;
  }
  w.samples.resize(data / 2);
  for (size_t i = 0; i < w.samples.size(); ++i)
    w.samples[i] = int16_t(u16(44 + 2 * i));
  return w;
}

}  // namespace kale::test
