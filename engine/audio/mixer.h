// The mixer: voices of made samples summed onto one bus, with a limiter, so that a crowd of
// soldiers striking at once is loud but never clips.
//
// - At most kMaxVoices play at once; a start beyond that takes the place of the oldest voice.
// - Each start says how many voices its sound may hold and how soon it may start again: beyond
//   its own limit it takes the place of the sound's oldest voice, and a start within the
//   cooldown of the sound's last start is dropped.
// - The bus: a limiter (instant peak follower, gain eased down within a millisecond and back up
//   over 150 ms) holds it near kLimit, and a soft clip above kKnee rounds off what the easing
//   lets past, so no sample reaches full scale. Below kKnee a lone sound passes untouched.
// - Muting eases the bus to silence (and back) over 20 ms; voices go on meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kale {

class Mixer {
 public:
  static constexpr int kMaxVoices = 32;
  static constexpr float kKnee = 0.7f;
  static constexpr float kLimit = 0.8f;

  explicit Mixer(int rate);

  struct Start {
    std::shared_ptr<const std::vector<float>> samples;
    const void* sound = nullptr;  // which sound: voice limits and cooldowns are per sound
    float gain = 1;
    int voices = 4;
    int64_t cooldown = 0;  // samples
  };
  // Starts a voice at the next sample mixed. False when the cooldown drops it.
  bool Play(Start start);
  // Mixes `count` samples and appends them to `out`.
  void Mix(size_t count, std::vector<int16_t>& out);
  // Eased over 20 ms, or `atOnce` (a mix that starts muted lets nothing through).
  void SetMuted(bool muted, bool atOnce = false) {
    muted_ = muted;
    if (atOnce) muteGain_ = muted ? 0.0f : 1.0f;
  }

  int activeVoices() const;
  int64_t samplesMixed() const { return now_; }
  // The limiter's gain now: 1 when it holds nothing back.
  float limiterGain() const { return gain_; }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    const void* sound = nullptr;
    float gain = 0;
    size_t next = 0;
    int64_t started = 0;
  };
  float Limit(float bus);

  std::array<Voice, kMaxVoices> voices_;
  std::vector<float> bus_;  // kept from mix to mix
  int64_t now_ = 0;
  float envelope_ = 0;
  float gain_ = 1;
  float attack_, release_, muteStep_;
  float muteGain_ = 1;
  bool muted_ = false;
};

}  // namespace kale
