// The window's voices: SDL2 audio playing the host's VoiceMixer.
//
// A device of kVoiceRate mono 16-bit samples with a buffer of kBufferSamples
// (10.7 ms), so a sound leaves the program within one buffer of its start: less
// than the 16.7 ms of a frame. SDL converts to whatever the device takes.
//
// Depends on SDL2 and host/mixer.h. Start and SetLevel run on the game's thread,
// the mix on SDL's audio thread; the device lock keeps them apart.
#pragma once

#include "host/mixer.h"
#include "host/voice.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

class SdlVoiceOutput final : public VoiceOutput {
public:
  static constexpr int kBufferSamples = 256;

  // Delay from Start to the audio callback that hands the voice's first samples
  // to SDL, over the voices started so far.
  struct Delay {
    uint64_t voices = 0;
    double totalMs = 0.0;
    double maxMs = 0.0;
    std::array<uint64_t, 40> perMillisecond{}; // voices by whole milliseconds of delay (the last: 39 or more)
  };

  // Opens the default device; none: null, with the reason in `error`.
  static std::unique_ptr<SdlVoiceOutput> Open(std::string& error);
  ~SdlVoiceOutput() override;
  SdlVoiceOutput(const SdlVoiceOutput&) = delete;
  SdlVoiceOutput& operator=(const SdlVoiceOutput&) = delete;

  void Start(const VoiceSound& sound) override;
  void SetLevel(float level) override;
  void Drain(int maxMilliseconds) override;

  Delay MeasuredDelay();
  // The device's buffer as SDL gave it, in samples at its own rate.
  const SDL_AudioSpec& DeviceFormat() const { return have_; }
  // The driver SDL picked ("pulseaudio", "disk", "dummy" ...).
  std::string DriverName() const;

private:
  SdlVoiceOutput() = default;
  static void Callback(void* self, Uint8* stream, int bytes);
  void Fill(int16_t* out, std::size_t count);

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec have_{};
  VoiceMixer mixer_;
  uint64_t frequency_ = 1;
  // Start times of the latest voices, by mixer serial, until a callback plays them.
  std::array<uint64_t, 16> startTicks_{};
  uint64_t voicesHeard_ = 0;
  Delay delay_;
};

} // namespace host
