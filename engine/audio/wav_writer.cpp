#include "engine/audio/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace kale {

namespace {

void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    at[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

// The 44-byte header of a PCM file of `samples` 16-bit samples at `rate`, one channel.
void Header(uint8_t* h, int rate, uint64_t samples) {
  uint32_t data = uint32_t(samples * 2);
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 1);  // channels
  Put32(h + 24, uint32_t(rate));
  Put32(h + 28, uint32_t(rate) * 2);  // bytes a second
  Put16(h + 32, 2);                   // bytes a frame
  Put16(h + 34, 16);                  // bits a sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}

// A WAV file holds at most 4 GiB of data: about twelve hours at 48 kHz.
constexpr uint64_t kMostSamples = (uint64_t(1) << 31) - 64;

}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::Open(const std::filesystem::path& file, int rate, std::string& error) {
  path_ = file;
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  uint8_t header[44];
  Header(header, rate, 0);
  failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
  rate_ = rate;
  return true;
}

void WavWriter::Append(const std::vector<int16_t>& samples) {
  if (!file_ || failed_ || samples.empty()) return;
  if (samples_ + samples.size() > kMostSamples) {
    failed_ = true;
    return;
  }
  // Little-endian on disk, whatever the machine.
  bytes_.resize(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i)
    Put16(bytes_.data() + 2 * i, uint16_t(samples[i]));
  failed_ = std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size();
  samples_ += samples.size();
}

bool WavWriter::Finish(std::string& error) {
  if (!file_) {
    error = "no WAV file is open";
    return false;
  }
  uint8_t header[44];
  Header(header, rate_, samples_);
  bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) error = "cannot write " + path_.string() + (failed_ ? ": a write failed" : "");
  return ok;
}

}  // namespace kale
