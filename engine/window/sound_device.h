// The window's loudspeaker and vibration motor: SDL's audio device, fed with the world's mix,
// and SDL's haptic interface for its rumbles. Either may be missing (a machine without a sound
// card, as under Xvfb or on CI; a device without a motor): what is missing does nothing, with
// no error line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kale {

class AudioWorld;

class SoundDevice {
 public:
  // Opens what the machine has; call after the window is open, and let it go before the window.
  static std::unique_ptr<SoundDevice> Open();
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  bool hasAudio() const { return audio_ != 0; }
  bool hasRumble() const { return haptic_ != nullptr; }

  // After each frame: queues the samples the frame mixed and plays the rumble it asked for. The
  // queue is kept a few frames ahead of the loudspeaker: refilled with silence when it ran dry
  // (a long frame, the app back from the background) and cut back when it ran far ahead.
  void Feed(AudioWorld& audio);

 private:
  SoundDevice() = default;
  void Lead();

  uint32_t audio_ = 0;
  void* haptic_ = nullptr;
  std::vector<int16_t> block_;
};

}  // namespace kale
