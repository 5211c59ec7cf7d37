// Writes a mix as a WAV file: 16-bit PCM, one channel, written as it comes and finished by
// filling in the lengths of the header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kale {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or replaces) `file`; false with `error` when it cannot be written.
  bool Open(const std::filesystem::path& file, int rate, std::string& error);
  void Append(const std::vector<int16_t>& samples);
  // Fills in the header and closes the file; false with `error` when a write failed.
  bool Finish(std::string& error);
  uint64_t samplesWritten() const { return samples_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::vector<uint8_t> bytes_;
  int rate_ = 0;
  uint64_t samples_ = 0;
  bool failed_ = false;
};

}  // namespace kale
