// What the command line asks of the host: read by the entry, handed to the
// backend it picks (the window's size and attachment, where pictures go).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The largest --scale: 5120 x 3840, past the largest screens in use.
constexpr int kMaxScale = 8;

struct HostOptions {
  std::string sdFolder; // empty: the per-user card folder
  bool isHeadless = false;
  std::string scriptFile; // empty: no script
  uint64_t frames = 0;    // 0: run until the game ends
  std::optional<unsigned> seed;
  std::string screenshotDir; // empty: the current folder
  std::string recordFile;    // empty: no recording
  int scale = 0;             // window size as a multiple of 640 x 480; 0: the largest that fits
  bool isFullscreen = false;
  bool isMaximised = false; // no option: a Reset keeps the window's
  // Remote 1's attachment (WPAD_EXP_*); none given: none headless, and in the
  // window a Nunchuk while a gamepad is connected.
  std::optional<int> attachment;
  bool isMuted = false;     // --mute: start silent (M toggles in the window)
  int volume = 80;          // --volume: 0 to 100
  std::string soundLogFile; // empty: no sound log
  bool wantsHelp = false;
  bool wantsVersion = false;
};

} // namespace host
