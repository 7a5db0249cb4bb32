// The window's voices through SDL2 audio; see sdl_audio.h.
#include "sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

// The audio libraries behind SDL (ALSA above all) print their own complaints
// when no device answers; while SDL looks for one, they go nowhere, and the
// player gets the program's one line instead.
class QuietStandardError {
public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && sink >= 0) {
      dup2(sink, STDERR_FILENO);
    }
    if (sink >= 0) {
      close(sink);
    }
  }
  ~QuietStandardError() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  int saved_ = -1;
};

} // namespace

std::unique_ptr<SdlVoiceOutput> SdlVoiceOutput::Open(std::string& error) {
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlVoiceOutput> output(new SdlVoiceOutput());
  SDL_AudioSpec want{};
  want.freq = kVoiceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &SdlVoiceOutput::Callback;
  want.userdata = output.get();
  // No changes allowed: SDL converts to the device's own format and rate itself.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &output->have_, 0);
  if (output->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  output->frequency_ = SDL_GetPerformanceFrequency();
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

SdlVoiceOutput::~SdlVoiceOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlVoiceOutput::Start(const VoiceSound& sound) {
  SDL_LockAudioDevice(device_);
  mixer_.Start(sound);
  startTicks_[mixer_.VoicesStarted() % startTicks_.size()] = SDL_GetPerformanceCounter();
  SDL_UnlockAudioDevice(device_);
}

void SdlVoiceOutput::SetLevel(float level) {
  SDL_LockAudioDevice(device_);
  mixer_.SetLevel(level);
  SDL_UnlockAudioDevice(device_);
}

void SdlVoiceOutput::Drain(int maxMilliseconds) {
  const uint32_t until = SDL_GetTicks() + static_cast<uint32_t>(std::max(0, maxMilliseconds));
  for (;;) {
    SDL_LockAudioDevice(device_);
    const bool isPlaying = mixer_.IsPlaying();
    SDL_UnlockAudioDevice(device_);
    if (!isPlaying || static_cast<int32_t>(SDL_GetTicks() - until) >= 0) {
      break;
    }
    SDL_Delay(5);
  }
  // The last buffer handed over still has to leave the device.
  SDL_Delay(static_cast<uint32_t>(2 * 1000 * kBufferSamples / kVoiceRate));
}

SdlVoiceOutput::Delay SdlVoiceOutput::MeasuredDelay() {
  SDL_LockAudioDevice(device_);
  const Delay delay = delay_;
  SDL_UnlockAudioDevice(device_);
  return delay;
}

std::string SdlVoiceOutput::DriverName() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name != nullptr ? name : "";
}

void SdlVoiceOutput::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<SdlVoiceOutput*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                           static_cast<std::size_t>(std::max(0, bytes)) / sizeof(int16_t));
}

void SdlVoiceOutput::Fill(int16_t* out, std::size_t count) {
  // SDL holds the device lock while it calls us.
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t started = mixer_.VoicesStarted();
  // Voices started so long ago that their time was overwritten are not counted.
  voicesHeard_ = std::max(voicesHeard_, started > startTicks_.size() ? started - startTicks_.size() : 0);
  for (; voicesHeard_ < started; ++voicesHeard_) {
    const uint64_t start = startTicks_[(voicesHeard_ + 1) % startTicks_.size()];
    const double ms = static_cast<double>(now - start) * 1000.0 / static_cast<double>(frequency_);
    ++delay_.voices;
    delay_.totalMs += ms;
    delay_.maxMs = std::max(delay_.maxMs, ms);
    ++delay_.perMillisecond[std::min(delay_.perMillisecond.size() - 1, static_cast<std::size_t>(std::max(0.0, ms)))];
  }
  mixer_.Mix(out, count);
}

} // namespace host
