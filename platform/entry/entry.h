// The host's own entry: the command line of the desktop program, and the hook
// through which the window backend (built separately, platform/backends/sdl/) joins.
//
// Depends on host/backend.h and host/session.h. The entry calls the game's main, compiled under the
// name PlinkhavenMain.
#pragma once

#include "host/backend.h"

#include <cstdint>
#include <memory>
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
  // Remote 1's attachment (WPAD_EXP_*); none given: none headless, and in the
  // window a Nunchuk while a gamepad is connected.
  std::optional<int> attachment;
  bool isMuted = false;     // --mute: start silent (M toggles in the window)
  int volume = 80;          // --volume: 0 to 100
  std::string soundLogFile; // empty: no sound log
  bool wantsHelp = false;
  bool wantsVersion = false;
};

// Either options or one line saying what is wrong with the command line.
struct ParsedOptions {
  HostOptions options;
  std::string error;
  bool IsValid() const { return error.empty(); }
};

ParsedOptions ParseHostOptions(int argc, const char* const* argv);
// The text of --help.
std::string HostUsage();

// Provided by the window backend's library when it is built; the entry uses it
// only then (PLINKHAVEN_HAS_WINDOW). The backend lives until the program ends.
std::unique_ptr<Backend> CreateWindowBackend(const HostOptions& options);

using GameMain = int (*)(int argc, char** argv);
// Everything the host's main does: options, card, data, seed, backend, then
// `game` (the game's main, which sees only the program name). Returns the exit
// status: the game's, 0 for --help and --version, 2 for a bad command line or script.
int RunHost(int argc, char** argv, GameMain game);

} // namespace host
