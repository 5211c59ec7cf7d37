/*
 * Turns the sounds file's JSON into a SoundTable and looks sounds up in it by name.
 * SoundTable::Parse walks the document from the top down, and the first bad key or value fails the
 * whole file, so a table that comes back has passed its checks. Errors go through a Fail callback
 * that throws, with each level adding its own place to the text. FindSound gets the table through
 * the content library and returns a Sound that shares ownership of its definition. The FieldTraits
 * functions build on FindSound.
 */
#include "engine/audio/sound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/content.h"
#include "engine/world.h"

namespace kale {

namespace {

// No sound lasts longer: its samples are made once and kept for the run.
constexpr float kLongestSound = 5;
constexpr int kMostVoices = 16;
constexpr size_t kMostLayers = 16;

using Fail = std::function<void(const std::string&)>;

// `key` serves only the message. `fail` must throw, here and in the other parsers: the code after
// a failed check goes on as if the check had passed.
float Number(const nlohmann::json& v, const std::string& key, float lo, float hi,
             const Fail& fail) {
  if (!v.is_number())
    fail(key + ": expected a number from " + PrintFloat(lo) + " to " + PrintFloat(hi));
  double d = v.get<double>();
  // The range is tested on the double, before narrowing, so a value too large for a float is
  // refused and never becomes infinity.
  if (!std::isfinite(d) || d < lo || d > hi)
    fail(key + ": " + PrintFloat(float(d)) + " is outside " + PrintFloat(lo) + " to " +
         PrintFloat(hi));
  return float(d);
}

// Makes an unlisted key an error, so that a misspelt one such as "volum" stops the load and does
// not quietly leave the default in place. A "comment" key passes.
void RefuseUnknownKeys(const nlohmann::json& entry, std::initializer_list<std::string_view> keys,
                       const Fail& fail) {
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    if (it.key() == "comment") continue;
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
      fail("unknown key \"" + it.key() + "\"");
  }
}

Wave ParseWave(const nlohmann::json& v, const Fail& fail) {
  static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                        {"square", Wave::Square},
                                                        {"triangle", Wave::Triangle},
                                                        {"saw", Wave::Saw},
                                                        {"noise", Wave::Noise}};
  if (v.is_string())
    for (const auto& [name, wave] : kWaves)
      if (v.get<std::string>() == name) return wave;
  fail("wave: expected one of sine, square, triangle, saw, noise");
  // Not reached when `fail` throws; it gives the function a value on this path.
  return Wave::Sine;
}

SoundLayer ParseLayer(const nlohmann::json& entry, const Fail& fail) {
  if (!entry.is_object()) fail("expected {\"wave\": ..., \"length\": ...}");
  RefuseUnknownKeys(entry,
                    {"wave", "freq", "to", "start", "length", "attack", "curve", "gain", "duty",
                     "lowpass", "highpass"},
                    fail);
  SoundLayer l;
  // Both keys are tested before they are read below, because operator[] on a const json object
  // needs the key to exist.
  if (!entry.contains("wave")) fail("needs a \"wave\"");
  if (!entry.contains("length")) fail("needs a \"length\" in seconds");
  l.wave = ParseWave(entry["wave"], fail);
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "freq") l.freq = Number(v, key, 20, 20000, fail);
    // The range shuts out 0, so a layer without a glide leaves `to` out and keeps the default 0.
    if (key == "to") l.to = Number(v, key, 20, 20000, fail);
    if (key == "start") l.start = Number(v, key, 0, kLongestSound, fail);
    if (key == "length") l.length = Number(v, key, 0.001f, kLongestSound, fail);
    if (key == "attack") l.attack = Number(v, key, 0, kLongestSound, fail);
    if (key == "curve") l.curve = Number(v, key, 0.1f, 16, fail);
    if (key == "gain") l.gain = Number(v, key, 0, 4, fail);
    if (key == "duty") l.duty = Number(v, key, 0.01f, 0.99f, fail);
    if (key == "lowpass") l.lowpass = Number(v, key, 0, 20000, fail);
    if (key == "highpass") l.highpass = Number(v, key, 0, 20000, fail);
  }
  // Compared after the loop, when both values are final. The default attack counts too: a layer of
  // 0.002 s that leaves `attack` out is refused, since 0.005 is longer.
  if (l.attack > l.length) fail("attack: longer than the layer's length");
  // Each value can be in range and the two still run over together: start 4.5 and length 0.6 end
  // at 5.1 s.
  if (l.start + l.length > kLongestSound)
    fail("ends after " + PrintFloat(kLongestSound) + " s: start plus length is too long");
  return l;
}

std::shared_ptr<const SoundDef> ParseSound(const std::string& name, const nlohmann::json& entry,
                                           const Fail& fail) {
  if (!entry.is_object()) fail("expected {\"layers\": [...]}");
  RefuseUnknownKeys(entry, {"volume", "voices", "cooldown", "layers"}, fail);
  auto def = std::make_shared<SoundDef>();
  def->name = name;
  if (entry.contains("volume")) def->volume = Number(entry["volume"], "volume", 0, 4, fail);
  if (entry.contains("voices")) {
    const nlohmann::json& v = entry["voices"];
    // A number written as 3.0 is not an integer here and is refused. The range is tested in 64
    // bits, so a huge value cannot shrink into range by being cut to an int first.
    if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > kMostVoices)
      fail("voices: expected a whole number from 1 to " + std::to_string(kMostVoices));
    def->voices = v.get<int>();
  }
  if (entry.contains("cooldown")) def->cooldown = Number(entry["cooldown"], "cooldown", 0, 2, fail);
  if (!entry.contains("layers") || !entry["layers"].is_array() || entry["layers"].empty() ||
      entry["layers"].size() > kMostLayers)
    fail("layers: expected a list of 1 to " + std::to_string(kMostLayers) + " layers");
  const nlohmann::json& layers = entry["layers"];
  for (size_t i = 0; i < layers.size(); ++i) {
    // Wraps the sound's own `fail`, so the message reads from the outside in, with layers counted
    // from 1: sound "chop": layer 2: freq: ...
    Fail inLayer = [&](const std::string& what) {
      fail("layer " + std::to_string(i + 1) + ": " + what);
    };
    def->layers.push_back(ParseLayer(layers[i], inLayer));
  }
  return def;
}

RumbleDef ParseRumble(const std::string& name, const nlohmann::json& entry, const Fail& fail) {
  if (!entry.is_object()) fail("expected {\"strength\": ..., \"seconds\": ...}");
  RefuseUnknownKeys(entry, {"strength", "seconds"}, fail);
  if (!entry.contains("strength") || !entry.contains("seconds"))
    fail("needs a \"strength\" (0 to 1) and \"seconds\"");
  RumbleDef r;
  r.name = name;
  r.strength = Number(entry["strength"], "strength", 0, 1, fail);
  r.seconds = Number(entry["seconds"], "seconds", 0.001f, 2, fail);
  return r;
}

// "none" is how an empty Sound prints and what FieldTraits<Sound>::Parse reads as no sound, so an
// entry of that name could not be told from it.
bool UsableName(const std::string& name) {
  return !name.empty() && name != "none";
}

}  // namespace

// Layers may overlap and come in any order, so the latest end counts, not the sum: layers ending
// at 0.12 and 0.16 s give 0.16. No layers give 0.
float SoundDef::Length() const {
  float end = 0;
  for (const SoundLayer& l : layers)
    end = std::max(end, l.start + l.length);
  return end;
}

float DistanceFalloff::GainAt(float distance) const {
  if (distance <= near) return 1;
  if (distance >= far) return farGain;
  // With near 20, far 60 and farGain 0.3, a distance of 40 gives 1 - 0.7 * 20 / 40 = 0.65.
  return 1 + (farGain - 1) * (distance - near) / (far - near);
}

std::shared_ptr<const SoundTable> SoundTable::Parse(const nlohmann::json& doc) {
  if (!doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_object())
    throw std::runtime_error("expected {\"sounds\": {\"name\": {...}}} at the top");
  Fail top = [](const std::string& what) { throw std::runtime_error(what); };
  RefuseUnknownKeys(doc, {"sounds", "rumbles", "distance"}, top);
  auto table = std::make_shared<SoundTable>();
  for (auto it = doc["sounds"].begin(); it != doc["sounds"].end(); ++it) {
    const std::string& name = it.key();
    Fail fail = [&](const std::string& what) {
      throw std::runtime_error("sound \"" + name + "\": " + what);
    };
    if (!UsableName(name)) fail("is not a usable name");
    table->sounds.emplace(name, ParseSound(name, it.value(), fail));
  }
  if (doc.contains("rumbles")) {
    if (!doc["rumbles"].is_object()) top("rumbles: expected {\"name\": {...}}");
    for (auto it = doc["rumbles"].begin(); it != doc["rumbles"].end(); ++it) {
      const std::string& name = it.key();
      Fail fail = [&](const std::string& what) {
        throw std::runtime_error("rumble \"" + name + "\": " + what);
      };
      if (!UsableName(name)) fail("is not a usable name");
      table->rumbles.emplace(name, ParseRumble(name, it.value(), fail));
    }
  }
  if (doc.contains("distance")) {
    const nlohmann::json& d = doc["distance"];
    Fail fail = [](const std::string& what) { throw std::runtime_error("distance: " + what); };
    if (!d.is_object()) fail("expected {\"near\": ..., \"far\": ..., \"farGain\": ...}");
    RefuseUnknownKeys(d, {"near", "far", "farGain"}, fail);
    // The table's falloff already holds its defaults, so a key left out keeps its own.
    DistanceFalloff& f = table->distance;
    if (d.contains("near")) f.near = Number(d["near"], "near", 0, 10000, fail);
    if (d.contains("far")) f.far = Number(d["far"], "far", 0, 10000, fail);
    if (d.contains("farGain")) f.farGain = Number(d["farGain"], "farGain", 0, 1, fail);
    // Tested with the defaults in place: a `near` of 70 alone is refused, because `far` stays 60.
    // GainAt also relies on this, as it divides by far - near.
    if (f.far <= f.near) fail("far must be beyond near");
  }
  return table;
}

std::shared_ptr<const SoundTable> LoadSoundTable(ContentLibrary& library, std::string& error) {
  return library.LoadAsset<SoundTable>(kSoundsFile, error, &SoundTable::Parse);
}

// The returned Sound holds a share of the definition, so it stays valid even if the table itself
// is released.
Sound FindSound(ContentLibrary& library, std::string_view name, std::string& error) {
  auto table = LoadSoundTable(library, error);
  if (!table) return {};
  auto it = table->sounds.find(name);
  if (it == table->sounds.end()) {
    error = "no sound named \"" + std::string(name) + "\" in " +
            (library.root() / (std::string(kSoundsFile) + ".json")).string();
    return {};
  }
  return Sound(it->second);
}

// An empty string accepts the value. The sound found here is dropped, as only the error text
// matters; Read looks it up again.
std::string FieldTraits<Sound>::Check(nlohmann::json& v, const LoadScope& scope) {
  if (v.is_null()) return "";
  if (!v.is_string()) return "expected a sound name like \"chop\" or null";
  std::string error;
  FindSound(scope.library(), v.get<std::string>(), error);
  return error;
}

void FieldTraits<Sound>::Read(const nlohmann::json& v, const InstanceScope& scope, Sound& out) {
  if (v.is_null()) {
    out = {};
    return;
  }
  // Check found it, and the table stays cached, so this finds it again.
  std::string error;
  out = FindSound(scope.library(), v.get<std::string>(), error);
}

// `out` is written only on success, so an unknown name leaves the old value. The reason from
// FindSound is dropped, and the caller learns just true or false.
bool FieldTraits<Sound>::Parse(std::string_view t, World& world, Sound& out) {
  if (t == "none") {
    out = {};
    return true;
  }
  std::string error;
  Sound s = FindSound(world.content(), t, error);
  if (!s) return false;
  out = std::move(s);
  return true;
}

}  // namespace kale
