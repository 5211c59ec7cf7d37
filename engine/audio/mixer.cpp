/*
 * Sums playing voices into a float bus, limits it sample by sample and appends 16-bit output. Play
 * only claims a voice slot; Mix advances the voices and the sample clock that dates their starts.
 * Limiter and mute gains carry over between calls, so splitting a stretch into several mixes
 * causes no jump.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace kale {

namespace {
// The share of a step towards a target that a one-pole ease of `seconds` takes each sample.
float EaseShare(double seconds, int rate) {
  // After `seconds` of such steps about 63% of the distance to a fixed target is covered.
  return float(1 - std::exp(-1 / (seconds * rate)));
}
// What the soft clip never reaches: a little below full scale.
constexpr float kCeiling = 0.98f;
}  // namespace

Mixer::Mixer(int rate)
    : attack_(EaseShare(0.001, rate)),
      release_(EaseShare(0.15, rate)),
      muteStep_(float(1 / (0.02 * rate))) {}

bool Mixer::Play(Start start) {
  if (!start.samples || start.samples->empty()) return false;
  Voice* oldestOwn = nullptr;
  Voice* oldest = nullptr;
  Voice* free = nullptr;
  int own = 0;
  for (Voice& v : voices_) {
    if (!v.samples) {
      if (!free) free = &v;
      continue;
    }
    if (!oldest || v.started < oldest->started) oldest = &v;
    if (v.sound != start.sound) continue;
    if (now_ - v.started < start.cooldown) return false;
    ++own;
    if (!oldestOwn || v.started < oldestOwn->started) oldestOwn = &v;
  }
  // The sound's own limit comes first: with a limit of 2 and two playing, a third replaces the
  // older one even if slots are free. A limit below 1 counts as 1. The slot is never null, because
  // with no free voice `oldest` is set.
  Voice* slot = own >= std::max(start.voices, 1) ? oldestOwn : free ? free : oldest;
  slot->samples = std::move(start.samples);
  slot->sound = start.sound;
  slot->gain = start.gain;
  slot->next = 0;
  slot->started = now_;
  return true;
}

int Mixer::activeVoices() const {
  int n = 0;
  for (const Voice& v : voices_)
    n += v.samples ? 1 : 0;
  return n;
}

float Mixer::Limit(float bus) {
  float level = std::fabs(bus);
  // The envelope jumps to each peak and falls back with the release.
  envelope_ = std::max(level, envelope_ * (1 - release_));
  // An envelope of 1.6 gives a target gain of 0.5, bringing that peak to 0.8.
  float target = envelope_ > kLimit ? kLimit / envelope_ : 1.0f;
  gain_ += (target - gain_) * (target < gain_ ? attack_ : release_);
  float y = bus * gain_;
  float a = std::fabs(y);
  if (a <= kKnee) return y;
  // The curve leaves the knee with slope 1, so there is no kink: 0.98 becomes about 0.91.
  float rounded = kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee));
  return y < 0 ? -rounded : rounded;
}

void Mixer::Mix(size_t count, std::vector<int16_t>& out) {
  size_t at = out.size();
  out.resize(at + count);
  bus_.assign(count, 0.0f);
  for (Voice& v : voices_) {
    if (!v.samples) continue;
    const std::vector<float>& s = *v.samples;
    size_t n = std::min(count, s.size() - v.next);
    for (size_t i = 0; i < n; ++i)
      bus_[i] += v.gain * s[v.next + i];
    v.next += n;
    // Dropping the samples is what marks the slot as free.
    if (v.next >= s.size()) v.samples = nullptr;
  }
  float muteTarget = muted_ ? 0.0f : 1.0f;
  for (size_t i = 0; i < count; ++i) {
    if (muteGain_ != muteTarget)
      muteGain_ = muteGain_ < muteTarget ? std::min(muteTarget, muteGain_ + muteStep_)
                                         : std::max(muteTarget, muteGain_ - muteStep_);
    float y = Limit(bus_[i]) * muteGain_;
    out[at + i] = int16_t(std::lround(y * 32767.0f));
  }
  now_ += int64_t(count);
}

}  // namespace kale
