// The window backend's own arithmetic and codes: how large the window opens and
// where, and which of the shared input codes (input_map.h) an SDL key, mouse
// button or controller button is. The tables themselves are the shared ones.
//
// Depends on SDL's key, mouse and controller codes only (no window, no state).
#pragma once

#include "input/input_map.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace host::window {

using input::ControlsHelp;
using input::Letterbox;
using input::Point;
using input::Rect;
using input::Stick;
using input::StickFromAxes;

// Window decorations (title bar and frame) in pixels on each side.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The largest whole multiple of 640 x 480 (at least 1, at most `maxScale`) whose
// window, with its decorations, fits in `usable` (a display's usable area).
int FittingScale(const Rect& usable, const Borders& borders, int maxScale);

// The largest 4:3 drawing area (at least 640 x 480, at most `maxScale` times
// that) whose window, with its decorations, fits in `usable`: not only whole
// multiples, so a laptop's 1366 x 768 gets 960 x 720.
struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
Size FittingSize(const Rect& usable, const Borders& borders, int maxScale);

// Where the window's drawing area goes so that the window with its decorations
// stands centred in `usable` (the drawing area's own size: `width` x `height`).
// When it is larger than `usable`, its top-left corner stays inside.
Rect CentredWindow(const Rect& usable, const Borders& borders, int width, int height);

// Drawing coordinates at the centre of window pixel (px, py) when the picture
// fills `picture`; nothing outside it.
inline std::optional<Point> WindowToDrawing(int px, int py, const Rect& picture) {
  return input::PixelToDrawing(px, py, picture);
}

// The shared codes of SDL's (None or nothing for what means nothing here).
input::Key KeyFromSdl(SDL_Keycode key);
input::MouseButton MouseFromSdl(uint8_t button);
std::optional<input::PadButton> PadFromSdl(SDL_GameControllerButton button);

// Remote bits of an SDL key, mouse button or pad button (0 when unbound), looked
// up in the shared tables.
uint32_t ButtonsForKey(SDL_Keycode key);
uint32_t ButtonsForMouse(uint8_t button);
uint32_t ButtonsForPad(SDL_GameControllerButton button, bool isClassicAttached);

} // namespace host::window
