// The game's sound and vibration: a service of the world that plays sounds by name and asks for
// short rumbles, and mixes on simulated time.
//
// Game code calls PlaySound(world, "heal") or Rumble(world, "chop"); content binds sounds to
// components (SoundCue, a feedback player's `sound`). Sounds with a place are quieter the farther
// they are from the main camera (the file's "distance").
//
// Nothing is mixed until someone who listens turns mixing on (the window, `kale --audio-out`, a
// test): then every frame's presentation step mixes the samples of that frame's game time, so
// the samples of a run are exact and reproducible, whatever the wall clock did. A sound asked for
// in a frame starts at the sample of that frame's game time. The listener takes the samples each
// frame (TakeSamples) and the rumble asked for since its last look (TakeRumble). Without mixing
// a play costs a lookup and a count, and the match is the same either way: no draw of the game's
// random generator is made here.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"
#include "engine/math.h"
#include "engine/world.h"

namespace kale {

class AudioWorld : public Service {
 public:
  explicit AudioWorld(World& world);

  // Plays `sound` at `volume` (0 or more) times its own; with `at`, faded by its distance from
  // the listener. A none sound plays nothing.
  void Play(const Sound& sound, float volume = 1, const Vec3* at = nullptr);
  // By name; a name the sounds file lacks is logged once and plays nothing.
  void Play(std::string_view name, const Vec3* at = nullptr);
  // Asks for the named rumble; a name the sounds file lacks is logged once.
  void Rumble(std::string_view name);

  // Mixing on makes every sound of the sounds file now, and mixes from this game time on.
  void SetMixing(bool on);
  bool mixing() const { return mixing_; }
  // The samples mixed since the last call (swapped into `out`, whose old contents go).
  void TakeSamples(std::vector<int16_t>& out);
  // The strongest rumble asked for since the last call, if any.
  bool TakeRumble(RumbleDef& out);

  // The player's mute switch, kept in the stored settings (kMuteKey) and saved at once.
  bool muted() const;
  void SetMuted(bool muted);

  // For tests and probes: how often a sound was played (mixed or not), the rumbles asked for.
  int timesPlayed(std::string_view name) const;
  int rumblesAsked() const { return rumbles_; }
  const Mixer& mixer() const { return mixer_; }

  void PresentationAdvance(float dt) override;

 private:
  struct Pending {
    Sound sound;
    float gain;
  };
  // A sound's samples, made on first use. The entry keeps its sound alive, so that no other
  // sound can come to live at its address.
  struct Made {
    Sound sound;
    std::shared_ptr<const std::vector<float>> samples;
  };
  const std::shared_ptr<const std::vector<float>>& SamplesOf(const Sound& sound);
  const SoundTable* Table();
  bool Report(std::string_view name, const std::string& error);

  World& world_;
  Mixer mixer_;
  bool mixing_ = false;
  int64_t mixed_ = 0;  // samples of game time mixed so far
  std::vector<Pending> pending_;
  std::vector<int16_t> out_;
  std::unordered_map<const SoundDef*, Made> made_;
  std::shared_ptr<const SoundTable> table_;
  std::map<std::string, Sound, std::less<>> byName_;
  std::map<std::string, int, std::less<>> played_;
  std::map<std::string, bool, std::less<>> reported_;
  bool rumblePending_ = false;
  RumbleDef rumble_;
  int rumbles_ = 0;
};

// The engine's calls for game code.
void PlaySound(World& world, std::string_view name);
void PlaySound(World& world, std::string_view name, Vec3 at);
void Rumble(World& world, std::string_view name);

}  // namespace kale
