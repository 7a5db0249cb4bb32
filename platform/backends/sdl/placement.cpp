#include "placement.h"

#include "host/backend.h"
#include "window_map.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdio>

namespace host::window {
namespace {

constexpr int kMaxAutoScale = 8; // the largest window chosen without --scale

// The display under the mouse, where the player is looking; else the first.
int DisplayUnderMouse() {
  SDL_Point mouse{0, 0};
  SDL_GetGlobalMouseState(&mouse.x, &mouse.y);
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&mouse, &bounds)) {
      return i;
    }
  }
  return 0;
}

Rect UsableArea(int display) {
  SDL_Rect area{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) {
    SDL_GetDisplayBounds(display, &area);
  }
  return {area.x, area.y, area.w, area.h};
}

void MoveTo(SDL_Window* window, const Rect& place) {
  SDL_SetWindowSize(window, place.w, place.h);
  SDL_SetWindowPosition(window, place.x, place.y);
}

} // namespace

MousePlace QueryMouse(SDL_Window* window) {
  MousePlace place;
#if defined(PLINKHAVEN_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)
  // Asked of the X server itself: SDL's own idea of the mouse's place only
  // changes with the mouse's motion, not with the window's.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    ::Window root = 0, child = 0;
    unsigned int mask = 0;
    XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &place.screen.x, &place.screen.y,
                  &place.window.x, &place.window.y, &mask);
    return place;
  }
#endif
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&place.screen.x, &place.screen.y);
  SDL_GetWindowPosition(window, &x, &y);
  place.window = {place.screen.x - x, place.screen.y - y};
  return place;
}

std::optional<SDL_Point> MouseInWindow(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const SDL_Rect inside{0, 0, w, h};
  const MousePlace place = QueryMouse(window);
  if (SDL_PointInRect(&place.window, &inside)) {
    return place.window;
  }
  return std::nullopt;
}

void Placement::Place(int scale) {
  const Rect usable = UsableArea(DisplayUnderMouse());
  const int wanted = scale > 0 ? scale : kMaxAutoScale;
  // --scale asks for a whole multiple; otherwise the largest size that fits.
  auto fitting = [&](const Borders& borders) {
    if (scale > 0) {
      const int fits = FittingScale(usable, borders, wanted);
      return Size{kScreenWidth * fits, kScreenHeight * fits};
    }
    return FittingSize(usable, borders, wanted);
  };
  // First as if without decorations; they are known once the window is shown.
  Size size = fitting({});
  MoveTo(window_, CentredWindow(usable, {}, size.w, size.h));
  SDL_ShowWindow(window_);
  const Borders borders = WaitForBorders();
  size = fitting(borders);
  MoveTo(window_, CentredWindow(usable, borders, size.w, size.h));
  const int shown = size.w / kScreenWidth;
  if (scale > shown) {
    std::fprintf(stderr, "plinkhaven: --scale %d does not fit the screen (%d x %d free); using --scale %d\n", scale,
                 usable.w, usable.h, shown);
  }
}

Placement::XManager Placement::ManagerOfX() const {
#if defined(PLINKHAVEN_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return XManager::NotX;
  }
  // A window manager that follows the desktop conventions names itself on the root window.
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    return XManager::Absent;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const bool isRead = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &count, &remaining, &data) == Success;
  const bool hasManager = isRead && type == XA_WINDOW && count == 1;
  if (data != nullptr) {
    XFree(data);
  }
  return hasManager ? XManager::Present : XManager::Absent;
#else
  return XManager::NotX;
#endif
}

Borders Placement::WaitForBorders() {
  Borders borders;
  // Only an X window manager reports its frame, and only a while after showing it.
  if (ManagerOfX() != XManager::Present) {
    return borders;
  }
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t deadline = SDL_GetPerformanceCounter() + frequency * 4;
  while (SDL_GetPerformanceCounter() < deadline) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom, &borders.right) == 0 &&
        (borders.top > 0 || borders.left > 0)) {
      return borders;
    }
    SDL_Delay(10);
  }
  return {};
}

void Placement::SetFullscreen(bool isOn) {
  if (isOn == isFullscreen_) {
    return;
  }
  if (isOn && !HasWindowManager()) {
    CoverDisplay();
    if (!isOwnFullscreen_) {
      return;
    }
  } else if (!isOn && isOwnFullscreen_) {
    Uncover();
  } else {
    // SDL puts the mouse at the same place in the window of the new size, which
    // may be far from where the player left it, or off the window: it goes back.
    const MousePlace before = QueryMouse(window_);
    if (isOn) {
      wasMaximised_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    }
    SDL_SetWindowFullscreen(window_, isOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // SDL gives the window back at its size before it was maximised.
    if (!isOn && wasMaximised_) {
      SDL_MaximizeWindow(window_);
    }
    SDL_WarpMouseGlobal(before.screen.x, before.screen.y);
  }
  isFullscreen_ = isOn;
}

bool Placement::IsMaximised() const {
  return isFullscreen_ ? wasMaximised_ : (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void Placement::Maximise() {
  if (isFullscreen_) {
    wasMaximised_ = true;
  } else {
    SDL_MaximizeWindow(window_);
  }
}

// Nobody would carry out a fullscreen request: the window covers the display
// itself, so its real size is the one the picture is laid out in.
void Placement::CoverDisplay() {
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) {
    return;
  }
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, bounds.w, bounds.h);
  SDL_RaiseWindow(window_);
  isOwnFullscreen_ = true;
}

void Placement::Uncover() {
  SDL_SetWindowBordered(window_, SDL_TRUE);
  SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
  SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  isOwnFullscreen_ = false;
}

} // namespace host::window
