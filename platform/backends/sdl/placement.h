// Where the window stands and how it goes fullscreen: the size it opens at on
// the display under the mouse, the window manager's frame, fullscreen with or
// without a window manager, and where the mouse really is (asked of the X
// server, which knows after a move or a resize when SDL does not yet).
//
// Depends on SDL2 and, where it is built in, Xlib.
#pragma once

#include "window_map.h"

#include <SDL2/SDL.h>

#include <optional>

namespace host::window {

// Where the mouse is on the screen and in the window (window units).
struct MousePlace {
  SDL_Point screen{0, 0}, window{0, 0};
};
MousePlace QueryMouse(SDL_Window* window);
// Where the mouse is in the window, if it is over it.
std::optional<SDL_Point> MouseInWindow(SDL_Window* window);

class Placement {
public:
  explicit Placement(SDL_Window* window) : window_(window) {}

  // Sizes and centres the window on the display under the mouse, then shows it:
  // `scale` a whole multiple (0: the largest size that fits, up to 8 times).
  void Place(int scale);
  bool IsFullscreen() const { return isFullscreen_; }
  void SetFullscreen(bool isOn);
  // Maximised, or to be when fullscreen ends.
  bool IsMaximised() const;
  void Maximise();

private:
  enum class XManager { NotX, Absent, Present };
  XManager ManagerOfX() const;
  // Other systems (Wayland, off screen) always carry out a fullscreen request.
  bool HasWindowManager() const { return ManagerOfX() != XManager::Absent; }
  Borders WaitForBorders();
  void CoverDisplay();
  void Uncover();

  SDL_Window* window_;
  bool isFullscreen_ = false;
  // Fullscreen without a window manager: a borderless window over the display,
  // and where the window stood before.
  bool isOwnFullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};
  // The window was maximised when it went fullscreen: leaving gives it back so.
  bool wasMaximised_ = false;
};

} // namespace host::window
