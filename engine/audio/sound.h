// Sounds and rumbles: named entries of content/sounds.json, each a recipe the synthesiser turns
// into samples (no recorded audio ships with the game).
//
//   {"distance": {"near": 18, "far": 60, "farGain": 0.3},
//    "sounds": {"chop": {"volume": 0.9, "voices": 3, "cooldown": 0.03, "layers": [
//                 {"wave": "noise", "length": 0.12, "attack": 0.002, "curve": 3, "lowpass": 2500},
//                 {"wave": "sine", "freq": 170, "to": 80, "length": 0.16, "gain": 0.8}]}},
//    "rumbles": {"chop": {"strength": 0.35, "seconds": 0.06}}}
//
// Content names a sound by its entry ("sound": "chop"); an unknown name is refused when the file
// that names it is loaded, as a material's is. Probes print the name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/field_traits.h"

namespace kale {

class ContentLibrary;

// Every mix runs at this rate, one channel.
inline constexpr int kSampleRate = 48000;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// One voice of a recipe: a wave (its pitch gliding from `freq` to `to` when `to` is set) under
// an envelope that rises over `attack` and falls to nothing at `length`, as (1 - x)^curve, then
// filtered by one-pole low- and high-pass filters (0: off). `start` delays the layer, so a short
// tune is a few layers one after the other.
struct SoundLayer {
  Wave wave = Wave::Sine;
  float freq = 440;
  float to = 0;
  float start = 0;
  float length = 0.1f;
  float attack = 0.005f;
  float curve = 1;
  float gain = 1;
  float duty = 0.5f;  // the square wave's share of high
  float lowpass = 0;
  float highpass = 0;
};

struct SoundDef {
  std::string name;
  float volume = 1;
  // At most this many of the sound at once (a new one takes the place of the oldest), and a
  // start within `cooldown` seconds of the last is dropped: a batch of five soldiers made in
  // one frame is heard as one.
  int voices = 4;
  float cooldown = 0.03f;
  std::vector<SoundLayer> layers;

  // Seconds until the last layer has faded.
  float Length() const;
};

struct RumbleDef {
  std::string name;
  float strength = 0.5f;  // 0 to 1
  float seconds = 0.1f;
};

// How a sound with a place fades with its distance from the listener (the main camera): full
// within `near` metres, `farGain` beyond `far`, and linear between.
struct DistanceFalloff {
  float near = 20;
  float far = 60;
  float farGain = 0.3f;

  float GainAt(float distance) const;
};

struct SoundTable {
  std::map<std::string, std::shared_ptr<const SoundDef>, std::less<>> sounds;
  std::map<std::string, RumbleDef, std::less<>> rumbles;
  DistanceFalloff distance;

  // Parses the sounds file; throws std::runtime_error naming the entry and what is wrong.
  static std::shared_ptr<const SoundTable> Parse(const nlohmann::json& doc);
};

// The content name of the sounds file ("sounds" is content/sounds.json).
inline constexpr std::string_view kSoundsFile = "sounds";

// The library's sounds file, or null with `error` saying why.
std::shared_ptr<const SoundTable> LoadSoundTable(ContentLibrary& library, std::string& error);

// A sound as a field value: the entry it names, or none.
class Sound {
 public:
  Sound() = default;
  explicit Sound(std::shared_ptr<const SoundDef> def) : def_(std::move(def)) {}

  explicit operator bool() const { return def_ != nullptr; }
  const SoundDef* def() const { return def_.get(); }
  std::string_view name() const { return def_ ? std::string_view(def_->name) : "none"; }
  bool operator==(const Sound& o) const { return def_ == o.def_; }

 private:
  std::shared_ptr<const SoundDef> def_;
};

// The sound called `name` in the library's sounds file. On failure the result is none and
// `error` says why (the file cannot be read, or it has no such entry).
Sound FindSound(ContentLibrary& library, std::string_view name, std::string& error);

template <>
struct FieldTraits<Sound> {
  static std::string TypeName() { return "sound"; }
  static std::string Check(nlohmann::json& v, const LoadScope& scope);
  static void Read(const nlohmann::json& v, const InstanceScope& scope, Sound& out);
  static std::string Print(const Sound& v) { return std::string(v.name()); }
  static bool Parse(std::string_view t, World& world, Sound& out);
  static FieldTarget Follow(const Sound&) { return {}; }
};

}  // namespace kale
