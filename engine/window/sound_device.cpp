#include "engine/window/sound_device.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio_world.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace kale {

namespace {

// How far the queue runs ahead of the loudspeaker: about three frames, and at most a fifth of a
// second before it is cut back.
constexpr uint32_t kLeadSamples = 2048;
constexpr uint32_t kMostQueued = kSampleRate / 5;

#if defined(__linux__) && !defined(__ANDROID__)
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card ALSA, which SDL opens last, writes its failures straight to
// the terminal. The same library SDL loads is told to keep them to itself: the game says nothing
// when it plays silently.
void KeepAlsaQuiet() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
    set(&QuietAlsa);
  // Kept loaded: the handler lives in the library.
}
#else
void KeepAlsaQuiet() {}
#endif

}  // namespace

std::unique_ptr<SoundDevice> SoundDevice::Open() {
  std::unique_ptr<SoundDevice> d(new SoundDevice);
  KeepAlsaQuiet();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device takes.
    d->audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d->audio_) SDL_PauseAudioDevice(d->audio_, 0);
  }
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
    SDL_Haptic* haptic = SDL_HapticOpen(0);
    if (haptic && SDL_HapticRumbleSupported(haptic) == SDL_TRUE &&
        SDL_HapticRumbleInit(haptic) == 0)
      d->haptic_ = haptic;
    else if (haptic)
      SDL_HapticClose(haptic);
  }
  SDL_ClearError();
  return d;
}

SoundDevice::~SoundDevice() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (haptic_) SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
}

void SoundDevice::Lead() {
  static const int16_t silence[kLeadSamples] = {};
  SDL_QueueAudio(audio_, silence, uint32_t(sizeof silence));
}

void SoundDevice::Feed(AudioWorld& audio) {
  audio.TakeSamples(block_);
  if (audio_) {
    uint32_t queued = SDL_GetQueuedAudioSize(audio_) / uint32_t(sizeof(int16_t));
    if (queued > kMostQueued) {
      SDL_ClearQueuedAudio(audio_);
      queued = 0;
    }
    if (queued == 0) Lead();
    if (!block_.empty())
      SDL_QueueAudio(audio_, block_.data(), uint32_t(block_.size() * sizeof(int16_t)));
  }
  RumbleDef rumble;
  if (audio.TakeRumble(rumble) && haptic_)
    SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), rumble.strength,
                         uint32_t(std::max(1.0f, rumble.seconds * 1000)));
}

}  // namespace kale
