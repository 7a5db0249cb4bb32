// The browser's input as remote 1: DOM key names, mouse buttons, the wheel, the
// page's on-screen controls and the Standard Gamepad layout, each turned into the
// window backend's own codes and looked up in its tables (window_map.h), so the
// page and the window always agree on what a key does.
//
// Pure bookkeeping without a browser: the backend feeds it from the page's
// events and applies it to the remote at each scan; the tests drive it directly.
#pragma once

#include "window_map.h"

#include "host/host.h"

#include <cstdint>
#include <string_view>

namespace host::web {

// The Standard Gamepad layout: left stick x, y, right stick x, y; 17 buttons.
constexpr int kPadAxes = 4;
constexpr int kPadButtons = 17;

// The window's key code of a DOM key event (KeyboardEvent.key and .code); 0 for
// a key the window does not know either.
SDL_Keycode KeyFromDom(std::string_view key, std::string_view code);
// The window's mouse button of a DOM MouseEvent.button; 0 for none.
uint8_t MouseButtonFromDom(int button);
// The window's controller button of a Standard Gamepad button index, or
// SDL_CONTROLLER_BUTTON_INVALID (the triggers, 6 and 7, are not buttons there).
SDL_GameControllerButton PadButtonFromStandard(int index);

class InputGatherer {
public:
  // A key went down or up; true when the key means something to the game (the
  // page then keeps the browser from acting on it as well).
  bool Key(std::string_view key, std::string_view code, bool isDown, bool isRepeat);
  // The mouse or a finger at (x, y) of a picture of width x height pixels; outside
  // it the pointer stays where it was.
  void Pointer(int x, int y, int width, int height);
  void MouseButton(int domButton, bool isDown);
  void Wheel(double deltaY);
  // An on-screen control, named as in input scripts (A, PLUS, HOME, UP ...); false
  // for an unknown name.
  bool Control(std::string_view name, bool isDown);
  // The pad's state this frame: axes -1..1 (y down), buttons non-zero while
  // pressed (a trigger counts as pressed past half-way).
  void SetPad(const float* axes, const int* buttons, bool isClassicAttached);
  // The pad went away: nothing of it stays held.
  void LosePad();
  // Writes what the player changed (pointer, roll, buttons, stick) into the
  // remote and starts the next gathering (a button that went down and up since
  // the last scan is held for this one scan). What the player did not touch stays
  // as it is, so an input script played over the live input keeps its pointer,
  // roll and held buttons.
  void Apply(RemoteInput& remote);

private:
  void Press(uint32_t& held, uint32_t bits) {
    held |= bits;
    pressed_ |= bits;
  }
  void Release(uint32_t& held, uint32_t bits) {
    tapped_ |= bits & pressed_;
    held &= ~bits;
  }

  uint32_t held_ = 0;     // keys and mouse buttons
  uint32_t controls_ = 0; // on-screen controls
  uint32_t padHeld_ = 0;
  uint32_t pressed_ = 0;
  uint32_t tapped_ = 0;
  bool padButtons_[kPadButtons] = {};
  float pointerX_ = 320.0f, pointerY_ = 240.0f;
  bool hasPointerMoved_ = true;
  float roll_ = 0.0f;
  bool hasRolled_ = true;
  bool hasPadMoved_ = true;
  uint32_t liveHeld_ = 0; // the buttons this input held at the last scan
  float rollPerFrame_ = 0.0f;
  window::Stick stick_;
  float aimX_ = 0.0f, aimY_ = 0.0f;
};

} // namespace host::web
