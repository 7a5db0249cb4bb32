// What the player's keys, mouse buttons and gamepad buttons mean, whatever the
// backend that reports them: one table of each, in codes of our own. The window
// and the browser translate their own event codes (SDL's, the DOM's) into these
// and look nothing up themselves, so the two never drift apart. Also the pure
// arithmetic both share: where the 4:3 picture sits in a surface of any size,
// which drawing coordinates a pixel of it shows, a stick's deflection as the
// Nunchuk's stick.
//
// No state, no backend headers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace host::input {

// The keys that mean something to the game or the host (None: any other key).
enum class Key : uint8_t {
  None,
  Escape,
  Backspace,
  Enter,
  KeypadEnter,
  Space,
  Tab,
  Up,
  Down,
  Left,
  Right,
  Plus,
  Equals,
  KeypadPlus,
  Minus,
  KeypadMinus,
  One,
  Two,
  Q,
  E,
  M,
  F11,
  F12,
};

// What a key does besides remote buttons; carried out by the backend (fullscreen,
// screenshot, mute) or by LiveInput (rolling).
enum class HostAction : uint8_t { None, Fullscreen, Screenshot, Mute, RollLeft, RollRight };

struct KeyMeaning {
  uint32_t buttons = 0; // remote 1's buttons the key holds down
  HostAction action = HostAction::None;
  bool operator==(const KeyMeaning&) const = default;
};

struct KeyBinding {
  Key key;
  bool needsAlt; // only with Alt held (Alt+Enter)
  KeyMeaning meaning;
};

// The whole key table, for the help text and the tests.
std::span<const KeyBinding> KeyBindings();
// What `key` means with Alt held or not (nothing for an unbound key).
KeyMeaning MeaningOfKey(Key key, bool isAltDown);

enum class MouseButton : uint8_t { None, Left, Middle, Right, Back, Forward };
uint32_t ButtonsForMouse(MouseButton button);

// A gamepad's buttons, by their place on the pad (the Standard Gamepad's and SDL's
// game controller's layouts name the same places).
enum class PadButton : uint8_t {
  A, // the bottom face button
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
};
// With a Classic Controller attached the D-pad is its cross; otherwise the remote's own cross.
uint32_t ButtonsForPad(PadButton button, bool isClassicAttached);
// The right trigger, past half-way, is B: a couch player aims and shoots with the pad alone.
constexpr float kTriggerPressed = 0.5f;

// The Nunchuk stick of a gamepad stick deflection (-1..1 each axis, y down):
// angle in degrees, 0 up and clockwise, magnitude 0..1 after a dead zone.
struct Stick {
  float angle = 0.0f, magnitude = 0.0f;
  bool operator==(const Stick&) const = default;
};
Stick StickFromAxes(float x, float y);

// A rectangle of pixels.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};
// The largest 4:3 rectangle centred in a surface of the given size (bars on the
// two sides that are too long). Empty for an empty surface.
Rect Letterbox(int width, int height);

// Drawing coordinates of the game (x 0..639 across, y -37..510 down) at the
// centre of pixel (px, py) when the picture fills `picture`. Nothing when the
// pixel lies outside the picture.
struct Point {
  float x = 0.0f, y = 0.0f;
};
std::optional<Point> PixelToDrawing(int px, int py, const Rect& picture);

// The help text's description of the controls (one line each).
const char* ControlsHelp();

} // namespace host::input
