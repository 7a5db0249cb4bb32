// Pure arithmetic and tables of the window backend: where the 4:3 picture sits
// in a window of any size, how a mouse position maps to the game's drawing
// coordinates, and which host input stands for which remote button.
//
// Depends on SDL's key, mouse and controller codes only (no window, no state).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <span>

namespace host::window {

// A rectangle of window pixels.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle centred in a window of the given size (bars on the
// two sides that are too long). Empty for an empty window.
Rect Letterbox(int windowWidth, int windowHeight);

// Window decorations (title bar and frame) in pixels on each side.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The largest whole multiple of 640 x 480 (at least 1, at most `maxScale`) whose
// window, with its decorations, fits in `usable` (a display's usable area).
int FittingScale(const Rect& usable, const Borders& borders, int maxScale);

// Where the window's drawing area goes so that the window with its decorations
// stands centred in `usable` (the drawing area's own size: `width` x `height`).
// When it is larger than `usable`, its top-left corner stays inside.
Rect CentredWindow(const Rect& usable, const Borders& borders, int width, int height);

// Drawing coordinates of the game (x 0..639 across, y -37..510 down) at the
// centre of window pixel (px, py) when the picture fills `picture`. Nothing when
// the pixel lies outside the picture.
struct Point {
  float x = 0.0f, y = 0.0f;
};
std::optional<Point> WindowToDrawing(int px, int py, const Rect& picture);

// What a host input does to remote 1.
struct KeyBinding {
  SDL_Keycode key;
  uint32_t buttons;
};
struct MouseBinding {
  uint8_t button; // SDL_BUTTON_*
  uint32_t buttons;
};
// Gamepad buttons. With a Classic Controller attached the D-pad is its cross;
// otherwise the remote's own cross.
struct PadBinding {
  SDL_GameControllerButton button;
  uint32_t buttons;
  uint32_t classicButtons; // used instead while a Classic Controller is attached
};

std::span<const KeyBinding> DefaultKeys();
std::span<const MouseBinding> DefaultMouse();
std::span<const PadBinding> DefaultPad();

// Remote bits of a key, mouse button or pad button (0 when unbound).
uint32_t ButtonsForKey(SDL_Keycode key);
uint32_t ButtonsForMouse(uint8_t button);
uint32_t ButtonsForPad(SDL_GameControllerButton button, bool isClassicAttached);

// The Nunchuk stick of a gamepad stick deflection (-1..1 each axis, y down):
// angle in degrees, 0 up and clockwise, magnitude 0..1 after a dead zone.
struct Stick {
  float angle = 0.0f, magnitude = 0.0f;
};
Stick StickFromAxes(float x, float y);

// The help text's description of the controls (one line each).
const char* ControlsHelp();

} // namespace host::window
