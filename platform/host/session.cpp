// Leave requests and restarts: a restart runs the program anew with the same
// arguments and hands over the frame count and the kept settings.
#include "host/session.h"

#include "host/backend.h"
#include "host/voice.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

LeaveHook leaveHook;
std::vector<std::string> programArguments;

// Carry the frame count and the kept settings from a program to the one its restart starts.
constexpr const char* kRestartFrameVariable = "PLINKHAVEN_RESTART_FRAME";
constexpr const char* kKeptSettingsVariable = "PLINKHAVEN_RESTART_SETTINGS";
std::optional<bool> isFullscreenNoted;
bool isMaximisedNoted = false;

} // namespace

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

void NoteMaximised(bool isMaximised) {
  isMaximisedNoted = isMaximised;
}

std::optional<KeptSettings> TakeKeptSettings() {
  const char* text = std::getenv(kKeptSettingsVariable);
  if (text == nullptr) {
    return std::nullopt;
  }
  // Words: "muted", "fullscreen", "windowed", "maximised"; anything else is not ours and ignored.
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
    } else if (word == "maximised") {
      kept.isMaximised = true;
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
    const std::string frame = std::to_string(FramesPresented());
    setenv(kRestartFrameVariable, frame.c_str(), 1);
    std::string kept = IsMuted() ? "muted" : "";
    if (isFullscreenNoted) {
      kept += *isFullscreenNoted ? " fullscreen" : " windowed";
    }
    if (isMaximisedNoted) {
      kept += " maximised";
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

} // namespace host
