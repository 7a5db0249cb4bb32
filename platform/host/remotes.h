// The remotes as the host keeps them: the state every backend writes (from its
// own events, from a script or from both) and the console's WPAD_ScanPads reads,
// and the remotes' own memory that the WPAD service keeps (rumble, data formats),
// for backends and tests. Single-threaded, like the game.
#pragma once

#include <cstdint>

namespace host {

constexpr int kRemotes = 4;

// What one remote reports at the next WPAD_ScanPads. A backend writes it between
// scans; the scan turns changes of `held` into newly pressed buttons.
struct RemoteInput {
  bool connected = false;
  float x = 0.0f, y = 0.0f; // pointer in drawing coordinates
  float roll = 0.0f;        // degrees
  uint32_t held = 0;        // remote and attachment button bits held down
  int attachment = 0;       // WPAD_EXP_NONE, WPAD_EXP_NUNCHUK or WPAD_EXP_CLASSIC
  float stickAngle = 0.0f;  // Nunchuk stick, degrees
  float stickMagnitude = 0.0f;
  int powerPresses = 0; // power-button presses waiting for the next scan
  // Buttons that went down since the last scan, even if already up again: the
  // scan reports each as newly pressed once (so a quick tap is not lost) and clears it.
  uint32_t pressed = 0;
};

struct InputState {
  RemoteInput remote[kRemotes];
  bool boardConnected = false;
};

// The live input state. Remote 1 is connected at start, 2 to 4 are not.
InputState& Input();
// Back to the start state (remote 1 connected at the origin, nothing held).
void ResetInput();

// The remotes' own memory (buttons of the last scan, motors, data formats, power
// callback) back to the start; the input state is ResetInput's.
void ResetRemotes();
// Whether the rumble motor of remote `chan` (0 to 3) runs.
bool IsRumbling(int chan);
// The data format last set for `chan` (WPAD_FMT_*); WPAD_FMT_BTNS until set.
int DataFormat(int chan);

} // namespace host
