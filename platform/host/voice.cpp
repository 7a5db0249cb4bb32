// The host's voices: the sound log, the master level (volume and mute) and the
// hand-over of each start to the backend's voice output. See host/voice.h.
// Depends on host/backend.h for the frame being made. Never draws random numbers.
#include "host/voice.h"

#include "host/backend.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

// Long enough for the longest sound, short enough that leaving never feels stuck.
constexpr int kDrainMilliseconds = 800;

struct VoiceState {
  VoiceOutput* output = nullptr;
  int volume = kDefaultVolume;
  bool isMuted = false;
  FILE* log = nullptr;
  std::string logPath;
  bool hasDrainAtExit = false;
};

VoiceState state;

void ApplyLevel() {
  if (state.output != nullptr) {
    state.output->SetLevel(SoundLevel());
  }
}

void DrainAtExit() {
  DrainVoices();
}

} // namespace

void StartVoice(const VoiceSound& sound) {
  if (state.log != nullptr) {
    const bool isWritten =
        std::fprintf(state.log, "%llu %s\n", static_cast<unsigned long long>(FramesPresented()), sound.name) > 0 &&
        std::fflush(state.log) == 0;
    if (!isWritten) {
      // Say it once and go on playing: a full disk must not stop the game.
      std::fprintf(stderr, "plinkhaven: cannot write the sound log %s (%s); no more lines go to it\n",
                   state.logPath.c_str(), std::strerror(errno));
      std::fclose(state.log);
      state.log = nullptr;
    }
  }
  if (state.output != nullptr && sound.samples != nullptr && sound.count > 0) {
    state.output->Start(sound);
  }
}

void SetVoiceOutput(VoiceOutput* output) {
  state.output = output;
  ApplyLevel();
  if (output != nullptr && !state.hasDrainAtExit) {
    // The home menu's "leave" ends the program with exit(0); its sound should still be heard.
    state.hasDrainAtExit = std::atexit(DrainAtExit) == 0;
  }
}

VoiceOutput* ActiveVoiceOutput() {
  return state.output;
}

void SetSoundVolume(int percent) {
  state.volume = std::clamp(percent, 0, 100);
  ApplyLevel();
}

int SoundVolume() {
  return state.volume;
}

void SetMuted(bool isMuted) {
  state.isMuted = isMuted;
  ApplyLevel();
}

bool IsMuted() {
  return state.isMuted;
}

void ToggleMute() {
  SetMuted(!state.isMuted);
}

float SoundLevel() {
  return state.isMuted ? 0.0f : static_cast<float>(state.volume) / 100.0f;
}

bool OpenSoundLog(const std::string& path, std::string& error, bool isContinued) {
  CloseSoundLog();
  // Non-blocking open: a FIFO without a reader is an error now, not a hang.
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | (isContinued ? O_APPEND : O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = "cannot write '" + path + "' (" + std::strerror(errno) + ")";
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  state.log = ::fdopen(fd, "w");
  if (state.log == nullptr) {
    error = "cannot write '" + path + "' (" + std::strerror(errno) + ")";
    ::close(fd);
    return false;
  }
  state.logPath = path;
  return true;
}

void CloseSoundLog() {
  if (state.log != nullptr) {
    std::fclose(state.log);
    state.log = nullptr;
  }
}

void DrainVoices() {
  if (state.output != nullptr) {
    state.output->Drain(kDrainMilliseconds);
  }
}

} // namespace host
