/*
 * Collects the sounds and rumbles asked for during a frame and turns the sounds into samples on
 * game time. Play counts a sound, fixes its gain and queues it; PresentationAdvance first mixes up
 * to the current game time, then starts the queued sounds. Finished samples and the merged rumble
 * wait until the listener takes them. The sound table is loaded on first need and kept.
 */
#include "engine/audio/audio_world.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/synth.h"
#include "engine/log.h"
#include "engine/render/camera.h"

namespace kale {

namespace {
// More sounds asked for in one frame than this are more than anyone hears: the rest are dropped.
constexpr size_t kMostPendingStarts = 64;
}  // namespace

AudioWorld::AudioWorld(World& world) : world_(world), mixer_(kSampleRate) {
  pending_.reserve(kMostPendingStarts);
}

// A failed load is not remembered, so each call tries again, while Report keeps the log to one
// message.
const SoundTable* AudioWorld::Table() {
  if (!table_) {
    std::string error;
    table_ = LoadSoundTable(world_.content(), error);
    if (!table_) Report(kSoundsFile, error);
  }
  return table_.get();
}

// Returns true only the first time a name is reported; later errors under that name are dropped
// even if their text differs.
bool AudioWorld::Report(std::string_view name, const std::string& error) {
  auto it = reported_.find(name);
  if (it != reported_.end()) return false;
  reported_.emplace(std::string(name), true);
  LogError("sound: ", error);
  return true;
}

// The count comes before the checks on mixing and on the queue, so timesPlayed also counts sounds
// that are never heard.
void AudioWorld::Play(const Sound& sound, float volume, const Vec3* at) {
  const SoundDef* def = sound.def();
  if (!def) return;
  auto counted = played_.find(def->name);
  if (counted == played_.end())
    played_.emplace(def->name, 1);
  else
    ++counted->second;
  if (!mixing_ || pending_.size() >= kMostPendingStarts) return;
  float gain = def->volume * std::max(volume, 0.0f);
  if (at) {
    // Without a main camera or a table the sound keeps its full gain. The distance is taken when
    // the sound is asked for, so later movement does not change it.
    if (const Camera* listener = Camera::Main(world_); listener && Table())
      gain *= table_->distance.GainAt(Distance(*at, listener->node().position()));
  }
  pending_.push_back({sound, gain});
}

// Fills the lookups ahead of play. Existing entries are kept, so counts already made are not
// reset.
void AudioWorld::Prepare() {
  const SoundTable* table = Table();
  if (!table) return;
  for (const auto& [name, def] : table->sounds) {
    byName_.try_emplace(name, Sound(def));
    played_.try_emplace(name, 0);
  }
}

// Found sounds are remembered by name; a failed search is repeated at the next call but logged
// once.
void AudioWorld::Play(std::string_view name, const Vec3* at) {
  auto it = byName_.find(name);
  if (it == byName_.end()) {
    std::string error;
    Sound found = FindSound(world_.content(), name, error);
    if (!found) {
      Report(name, error);
      return;
    }
    it = byName_.emplace(std::string(name), std::move(found)).first;
  }
  Play(it->second, 1, at);
}

void AudioWorld::Rumble(std::string_view name) {
  const SoundTable* table = Table();
  if (!table) return;
  auto it = table->rumbles.find(name);
  if (it == table->rumbles.end()) {
    Report(name, "no rumble named \"" + std::string(name) + "\" in " +
                     (world_.content().root() / (std::string(kSoundsFile) + ".json")).string());
    return;
  }
  ++rumbles_;
  const RumbleDef& r = it->second;
  if (!rumblePending_) {
    rumble_ = r;
  } else {
    // Requests merge field by field: strength 0.5 for 0.1 s and 0.3 for 0.4 s give 0.5 for 0.4 s.
    rumble_.strength = std::max(rumble_.strength, r.strength);
    rumble_.seconds = std::max(rumble_.seconds, r.seconds);
  }
  rumblePending_ = true;
}

bool AudioWorld::TakeRumble(RumbleDef& out) {
  if (!rumblePending_) return false;
  out = rumble_;
  rumblePending_ = false;
  return true;
}

// The sound must not be a none sound, as its definition is dereferenced. The returned reference
// survives later insertions, because an unordered_map does not move its elements when it grows.
const std::shared_ptr<const std::vector<float>>& AudioWorld::SamplesOf(const Sound& sound) {
  auto it = made_.find(sound.def());
  if (it == made_.end()) {
    auto samples = std::make_shared<const std::vector<float>>(Synthesize(*sound.def()));
    it = made_.emplace(sound.def(), Made{sound, std::move(samples)}).first;
  }
  return it->second.samples;
}

void AudioWorld::SetMixing(bool on) {
  if (on && !mixing_) {
    // Every sound is made now, so that no frame of play waits for one.
    if (const SoundTable* table = Table())
      for (const auto& [name, def] : table->sounds)
        SamplesOf(Sound(def));
    // Starts counting at the present, so the game time that passed without mixing is not mixed in
    // one go.
    mixed_ = std::llround(world_.time().time * kSampleRate);
    mixer_.SetMuted(muted(), /*atOnce=*/true);
  }
  mixing_ = on;
  // Runs on every call, so sounds queued in this frame are dropped even if mixing was already on.
  pending_.clear();
}

void AudioWorld::TakeSamples(std::vector<int16_t>& out) {
  // The caller's old buffer becomes the next mixing buffer, so its memory is reused.
  std::swap(out, out_);
  out_.clear();
}

bool AudioWorld::muted() const {
  return world_.settings().GetInt(kMuteKey, 0) != 0;
}

void AudioWorld::SetMuted(bool muted) {
  world_.settings().SetInt(kMuteKey, muted ? 1 : 0);
  world_.settings().SaveInBackground();  // a tap on the switch never waits on the disk
}

int AudioWorld::timesPlayed(std::string_view name) const {
  auto it = played_.find(name);
  return it == played_.end() ? 0 : it->second;
}

void AudioWorld::PresentationAdvance(float) {
  if (!mixing_) return;
  // The mix follows the sum of the frames' game time, not each frame's rounding.
  int64_t target = std::llround(world_.time().time * kSampleRate);
  mixer_.SetMuted(muted());
  // If game time has not advanced nothing is mixed, and the difference never wraps as an unsigned
  // size. `mixed_` does not fall back either, so no stretch is mixed twice.
  if (target > mixed_) mixer_.Mix(size_t(target - mixed_), out_);
  mixed_ = std::max(mixed_, target);
  // Handed over after the mix, so these sounds begin at this frame's game time and not at the
  // previous frame's.
  for (const Pending& p : pending_) {
    const SoundDef& def = *p.sound.def();
    mixer_.Play({SamplesOf(p.sound), &def, p.gain, def.voices,
                 std::llround(double(def.cooldown) * kSampleRate)});
  }
  pending_.clear();
}

void PlaySound(World& world, std::string_view name) {
  world.GetService<AudioWorld>().Play(name);
}

// The address of `at` is good only during this call, which is enough because Play reads it before
// returning.
void PlaySound(World& world, std::string_view name, Vec3 at) {
  world.GetService<AudioWorld>().Play(name, &at);
}

void Rumble(World& world, std::string_view name) {
  world.GetService<AudioWorld>().Rumble(name);
}

}  // namespace kale
