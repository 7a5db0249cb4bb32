// Measures the delay from a game event (a voice started, as PlaySound does) to
// SDL's audio callback handing that voice's first samples to the device, over
// frames paced like the game's (59.94 a second, a sound every few frames at a
// varying point of the frame). After the hand-over the device's one buffer
// (kBufferSamples) still plays before the sound's end, so that is added to the
// figure for the time until the sound is heard.
//
// Uses the audio device SDL picks; without one set SDL_AUDIODRIVER=disk
// (SDL_DISKAUDIOFILE=/dev/null), whose driver paces like a real device.
//   build/bench/audio/audio_latency_bench [SOUNDS]
#include "backends/sdl/sdl_audio.h"
#include "sound.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const int sounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  std::string error;
  auto output = host::SdlVoiceOutput::Open(error);
  if (output == nullptr) {
    std::fprintf(stderr, "no audio device (%s); try SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n", error.c_str());
    return 1;
  }
  output->SetLevel(0.8f);
  const SDL_AudioSpec& device = output->DeviceFormat();
  const double bufferMs = 1000.0 * host::SdlVoiceOutput::kBufferSamples / host::kVoiceRate;
  constexpr double kFrameSeconds = 1001.0 / 60000.0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < sounds; ++i) {
    // A frame's worth of game work before the event, a different amount each time.
    const double frame = 3.0 * i;
    const double at = (frame + (i % 7) / 7.0) * kFrameSeconds;
    std::this_thread::sleep_until(start + std::chrono::duration<double>(at));
    const SoundId id = static_cast<SoundId>(i % SoundCount);
    output->Start(host::VoiceSound{SoundName(id), SoundSamples(id), SoundLength(id)});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const host::SdlVoiceOutput::Delay delay = output->MeasuredDelay();
  std::printf("driver %s, %d Hz, %d channel(s), buffer %d samples (%.1f ms)\n", output->DriverName().c_str(),
              device.freq, device.channels, device.samples, bufferMs);
  if (delay.voices == 0) {
    std::printf("no voice reached the device\n");
    return 1;
  }
  std::printf("%llu sounds: event to hand-over mean %.2f ms, max %.2f ms; heard (plus one buffer) by %.2f ms at most\n",
              static_cast<unsigned long long>(delay.voices), delay.totalMs / static_cast<double>(delay.voices),
              delay.maxMs, delay.maxMs + bufferMs);
  // The delay below which a share of the sounds were handed over.
  auto within = [&](double share) {
    uint64_t seen = 0;
    for (std::size_t ms = 0; ms < delay.perMillisecond.size(); ++ms) {
      seen += delay.perMillisecond[ms];
      if (static_cast<double>(seen) >= share * static_cast<double>(delay.voices)) {
        return static_cast<int>(ms + 1);
      }
    }
    return static_cast<int>(delay.perMillisecond.size());
  };
  std::printf("half within %d ms, 95%% within %d ms, 99%% within %d ms; one frame is %.2f ms\n", within(0.5),
              within(0.95), within(0.99), kFrameSeconds * 1000.0);
  return 0;
}
