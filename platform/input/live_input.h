// The player's live input as remote 1, the same for every backend: the window
// and the browser report their events here in the codes of input_map.h, and at
// each scan Apply merges them into the remote.
//
// What the player did not touch since the last scan stays as it is, so an input
// script played over the live input (a demo in a window, ?script= in the
// browser) keeps its pointer, roll, held buttons, stick and attachment until
// the player moves, presses or releases something. A button that went down and
// up between two scans is held for the one scan that follows.
//
// Pure bookkeeping: no backend, no clock; the tests drive it directly.
#pragma once

#include "input/input_map.h"

#include "host/remotes.h"

#include <cstdint>
#include <string_view>

namespace host::input {

class LiveInput {
public:
  // A key went down or up. Remote buttons and rolling are taken here; the
  // returned meaning tells the backend about its own actions (fullscreen,
  // screenshot, mute), which it carries out on a first press (not a repeat).
  KeyMeaning Key(input::Key key, bool isAltDown, bool isDown, bool isRepeat);
  // The pointer moved to (x, y) in drawing coordinates.
  void Pointer(Point point);
  void Mouse(MouseButton button, bool isDown);
  // Wheel notches, positive away from the player (turns the remote clockwise).
  void Wheel(int notches);
  // An on-screen control, named as in input scripts (A, PLUS, HOME, UP ...);
  // false for an unknown name.
  bool Control(std::string_view name, bool isDown);
  void Pad(PadButton button, bool isDown, bool isClassicAttached);
  // The pad's trigger (0 to 1) and sticks (-1..1 each axis, y down).
  void Trigger(float value);
  void Sticks(float leftX, float leftY, float rightX, float rightY);
  // The pad went away: nothing of it stays held or deflected.
  void LosePad();
  // The keyboard and the mouse went to another window or tab, whose key and
  // button releases never come here: nothing they or the on-screen controls
  // hold stays held (a press since the last scan still counts once).
  void LetGo();
  // What remote 1 has plugged in (WPAD_EXP_*): applied when it changes.
  void Attachment(int attachment);
  void PowerPress() { ++powerPresses_; }

  // Writes what changed into the remote (and connects it at the first scan),
  // then starts the next gathering. `frame` is the frame being made: a frame may
  // scan more than once (the home menu opens and closes within one), and what
  // moves a step each frame (a held roll key, the aiming stick) moves once.
  void Apply(RemoteInput& remote, uint64_t frame);

private:
  void Press(uint32_t& held, uint32_t bits) {
    held |= bits;
    pressed_ |= bits;
  }
  void Release(uint32_t& held, uint32_t bits) {
    tapped_ |= bits & pressed_;
    held &= ~bits;
  }

  uint32_t keysHeld_ = 0;
  uint32_t mouseHeld_ = 0;
  uint32_t controlsHeld_ = 0;
  uint32_t padHeld_ = 0;
  uint32_t pressed_ = 0;  // went down since the last scan
  uint32_t tapped_ = 0;   // went down and up again since the last scan
  uint32_t liveHeld_ = 0; // what this input held at the last scan
  bool isTriggerHeld_ = false;
  float pointerX_ = 320.0f, pointerY_ = 240.0f;
  bool hasPointerMoved_ = true;
  float roll_ = 0.0f;
  bool hasRolled_ = true;
  float rollPerFrame_ = 0.0f;
  Stick stick_;
  bool hasStickMoved_ = true;
  float aimX_ = 0.0f, aimY_ = 0.0f; // the aiming stick's deflection
  int attachment_ = 0;
  bool hasAttachmentChanged_ = false;
  bool isConnected_ = false;
  bool hasStepped_ = false;
  uint64_t lastStepFrame_ = 0;
  int powerPresses_ = 0;
};

} // namespace host::input
