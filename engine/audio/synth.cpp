/*
 * Mixes a sound's layers into one zeroed buffer as long as the sound. AddLayer runs a layer's
 * wave, filters and envelope and adds the result at its start; sums are not clipped.
 */
#include "engine/audio/synth.h"

#include <cmath>
#include <cstdint>

#include "engine/math.h"

namespace kale {

namespace {

uint32_t Seed(const std::string& name, size_t layer) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name)
    h = (h ^ c) * 16777619u;
  h = (h ^ uint32_t(layer + 1)) * 16777619u;
  // A zero state would stay zero in xorshift and give a constant -1.
  return h ? h : 1;
}

// xorshift32: white noise in -1..1.
float Noise(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return float(state) / 2147483648.0f - 1.0f;
}

float WaveAt(Wave wave, double phase, float duty, uint32_t& noise) {
  switch (wave) {
    case Wave::Sine:
      return float(std::sin(2 * double(kPi) * phase));
    case Wave::Square:
      return phase < duty ? 1.0f : -1.0f;
    case Wave::Triangle:
      return float(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
    case Wave::Saw:
      return float(2 * phase - 1);
    case Wave::Noise:
      return Noise(noise);
  }
  return 0;
}

// The share of a one-pole filter's step towards its input at cut-off `hz`.
float PoleShare(float hz, int rate) {
  return 1.0f - float(std::exp(-2 * double(kPi) * hz / rate));
}

void AddLayer(const SoundLayer& l, const std::string& name, size_t index, int rate,
              std::vector<float>& out) {
  uint32_t noise = Seed(name, index);
  size_t first = size_t(std::lround(double(l.start) * rate));
  size_t count = size_t(std::lround(double(l.length) * rate));
  float low = l.lowpass > 0 ? PoleShare(l.lowpass, rate) : 1.0f;
  float high = l.highpass > 0 ? PoleShare(l.highpass, rate) : 0.0f;
  double phase = 0;
  float lowState = 0, highState = 0;
  // Start and length round separately and may pass the buffer's end: 10.5 and 100.5 samples round
  // to 11 and 101, but their sum is 111.
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    double t = double(i) / rate;
    double x = t / l.length;
    // The pitch glides along a constant ratio a second, as a falling whistle does.
    double hz = l.to > 0 ? l.freq * std::pow(double(l.to) / l.freq, x) : l.freq;
    float v = WaveAt(l.wave, phase, l.duty, noise);
    // Adding up steps keeps the wave unbroken while the pitch moves; WaveAt needs just the
    // fraction.
    phase += hz / rate;
    phase -= std::floor(phase);
    // With the low-pass off, `low` is 1 and the input passes unchanged.
    lowState += low * (v - lowState);
    v = lowState;
    if (l.highpass > 0) {
      highState += high * (v - highState);
      v -= highState;
    }
    double envelope;
    // With attack 0.002, length 0.12 and curve 3, t = 0.061 gives (1 - 0.5)^3 = 0.125. If attack
    // equals length, this branch takes every sample and the division by zero below is not reached.
    if (t < l.attack)
      envelope = t / l.attack;
    else
      envelope = std::pow(std::max(0.0, 1 - (t - l.attack) / (l.length - l.attack)), l.curve);
    out[first + i] += float(envelope) * l.gain * v;
  }
}

}  // namespace

std::vector<float> Synthesize(const SoundDef& sound, int rate) {
  std::vector<float> out(size_t(std::lround(double(sound.Length()) * rate)), 0.0f);
  for (size_t i = 0; i < sound.layers.size(); ++i)
    AddLayer(sound.layers[i], sound.name, i, rate, out);
  return out;
}

}  // namespace kale
