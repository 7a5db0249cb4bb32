// How a run of the program ends and starts again: the leave requests of the
// game (exit, return to the menu, restart, power off), the program's arguments for
// a restart, and what a restart carries over to the program it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace host {

// For a program started by a restart: the number of frames the program before it
// had presented (its restart came during the making of that frame); nothing on a
// fresh start. Answers once: the note that carries it is gone after the first call.
std::optional<uint64_t> TakeRestartFrame();
// What the player changed on the host's side while playing (M, F11), which a
// restart keeps as a console keeps its volume and its TV across a reset.
struct KeptSettings {
  bool isMuted = false;
  std::optional<bool> isFullscreen; // nothing when no window said
  bool isMaximised = false;         // the window (behind fullscreen, if it is) was maximised
};
// The window's fullscreen and maximised states, for a restart to keep.
void NoteFullscreen(bool isFullscreen);
void NoteMaximised(bool isMaximised);
// For a program started by a restart: the settings the program before it had.
// Answers once, as TakeRestartFrame does.
std::optional<KeptSettings> TakeKeptSettings();

// Requests to leave the program. By default each one ends it (a restart runs it
// anew with the same arguments and the frame count, see TakeRestartFrame); a test may install a hook that records the
// request and returns, so that the call comes back to the game.
enum class Leave { Exit, ReturnToMenu, Restart, PowerOff, Standby };
using LeaveHook = std::function<void(Leave)>;
void SetLeaveHook(LeaveHook hook);
// Carries out a leave request: the hook if one is set, else the real thing.
void RequestLeave(Leave what);
// The command line the program was started with (for a restart).
void SetProgramArguments(int argc, char** argv);

} // namespace host
