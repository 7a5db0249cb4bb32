// The window's events in the shared input's terms: keys, mouse, wheel and
// gamepads go into the live input (platform/input), which makes remote 1 of
// them at each scan; what is the host's own (fullscreen, screenshot, mute,
// focus, closing) comes back for the window to carry out.
//
// Depends on SDL2 and platform/input.
#pragma once

#include "host/remotes.h"
#include "input/live_input.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>

namespace host::window {

// What an event asks of the window itself.
enum class Request { None, Fullscreen, Screenshot, Mute };

class WindowEvents {
public:
  // `attachment`: remote 1's, or none for a Nunchuk while a gamepad is connected.
  WindowEvents(SDL_Window* window, SDL_Renderer* renderer, std::optional<int> attachment)
      : window_(window), renderer_(renderer), attachment_(attachment) {}
  ~WindowEvents();
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;

  // The gamepads connected before the window opened.
  void OpenPads();
  Request Handle(const SDL_Event& event);
  // Remote 1 at a scan of `frame`, with the pointer put afresh under a still
  // mouse when the window moved or changed size.
  void Apply(RemoteInput& remote, uint64_t frame);

  bool HasFocus() const { return hasFocus_; }
  // The window was closed since the last scan.
  bool IsClosing() const { return powerPresses_ > 0; }
  void Rumble(bool isOn);

private:
  void HandleWindow(const SDL_WindowEvent& event);
  Request HandleKey(const SDL_KeyboardEvent& event);
  void HandlePad(const SDL_Event& event);
  void OpenPad(int deviceIndex);
  void ReadSticks();
  int AttachmentNow() const;
  void UpdatePointerFromMouse(int x, int y);
  void FollowGeometry();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::optional<int> attachment_;
  SDL_GameController* pad_ = nullptr;
  input::LiveInput input_;
  int powerPresses_ = 0; // closing the window, until the next scan
  bool hasFocus_ = true;
  // Where the window and its picture were at the last scan: when any of it
  // changes, the pointer is put afresh under the mouse, which has not moved.
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0, outputW = 0, outputH = 0;
    bool operator==(const Geometry&) const = default;
  };
  std::optional<Geometry> geometry_;
  std::optional<SDL_Point> lastMouse_;
};

} // namespace host::window
