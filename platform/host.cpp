// Host state shared by the console services: the active backend, the input
// state, the frame count and limit, and leave requests.
#include "host/host.h"

#include "host/voice.h"
#include "host_internal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace host {
namespace {

class NullBackend final : public Backend {
public:
  void PollInput(uint64_t) override {}
  void Present(const uint8_t*, int, int, uint64_t) override {}
};

NullBackend nullBackend;
Backend* active = &nullBackend;
InputState input;
bool inputReady = false;
uint64_t framesPresented = 0;
uint64_t frameLimit = 0;
LeaveHook leaveHook;
std::vector<std::string> programArguments;

// Carry the frame count and the kept settings from a program to the one its restart starts.
constexpr const char* kRestartFrameVariable = "PLINKHAVEN_RESTART_FRAME";
constexpr const char* kKeptSettingsVariable = "PLINKHAVEN_RESTART_SETTINGS";
std::optional<bool> isFullscreenNoted;

} // namespace

InputState& Input() {
  if (!inputReady) {
    ResetInput();
  }
  return input;
}

void ResetInput() {
  input = InputState{};
  input.remote[0].connected = true;
  inputReady = true;
}

void SetBackend(Backend* backend) {
  active = backend ? backend : &nullBackend;
}
Backend* ActiveBackend() {
  return active;
}

uint64_t FramesPresented() {
  return framesPresented;
}
void SetFrameLimit(uint64_t frames) {
  frameLimit = frames;
}
void ContinueFrameCount(uint64_t frames) {
  framesPresented = frames;
}

std::optional<uint64_t> TakeRestartFrame() {
  const char* text = std::getenv(kRestartFrameVariable);
  if (text == nullptr) {
    return std::nullopt;
  }
  uint64_t frame = 0;
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, frame);
  const bool isValid = at != text && at == end && error == std::errc{};
  // Not for the programs this one may start, nor for a second look.
  unsetenv(kRestartFrameVariable);
  if (!isValid) {
    return std::nullopt;
  }
  return frame;
}

void NoteFullscreen(bool isFullscreen) {
  isFullscreenNoted = isFullscreen;
}

std::optional<KeptSettings> TakeKeptSettings() {
  const char* text = std::getenv(kKeptSettingsVariable);
  if (text == nullptr) {
    return std::nullopt;
  }
  // Words: "muted", "fullscreen", "windowed"; anything else is not ours and ignored.
  KeptSettings kept;
  std::string_view words = text;
  while (!words.empty()) {
    const size_t space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    words = space == std::string_view::npos ? std::string_view{} : words.substr(space + 1);
    if (word == "muted") {
      kept.isMuted = true;
    } else if (word == "fullscreen" || word == "windowed") {
      kept.isFullscreen = word == "fullscreen";
    }
  }
  unsetenv(kKeptSettingsVariable);
  return kept;
}

void SetLeaveHook(LeaveHook hook) {
  leaveHook = std::move(hook);
}

void RequestLeave(Leave what) {
  if (leaveHook) {
    leaveHook(what);
    return;
  }
  std::fflush(nullptr);
  if (what == Leave::Restart && !programArguments.empty()) {
    // A new program image does not run exit handlers: let the last sound play out first.
    DrainVoices();
    std::vector<char*> argv;
    for (auto& a : programArguments) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string frame = std::to_string(framesPresented);
    setenv(kRestartFrameVariable, frame.c_str(), 1);
    std::string kept = IsMuted() ? "muted" : "";
    if (isFullscreenNoted) {
      kept += *isFullscreenNoted ? " fullscreen" : " windowed";
    }
    setenv(kKeptSettingsVariable, kept.c_str(), 1);
    execv("/proc/self/exe", argv.data());
    unsetenv(kRestartFrameVariable);
    unsetenv(kKeptSettingsVariable);
    // Could not start anew: leaving is the next best thing.
  }
  std::exit(0);
}

void SetProgramArguments(int argc, char** argv) {
  programArguments.assign(argv, argv + argc);
}

namespace detail {

void NotePresented() {
  ++framesPresented;
  if (frameLimit != 0 && framesPresented >= frameLimit) {
    std::fflush(nullptr);
    std::exit(0);
  }
}

} // namespace detail
} // namespace host
