// The browser's input as remote 1: DOM key names, mouse buttons, the wheel, the
// page's on-screen controls and the Standard Gamepad layout, each turned into the
// shared input codes (input_map.h) and handed to the live input that every
// backend feeds (live_input.h), so the page and the window always agree on what
// a key does and on how the player's input meets a script's.
//
// Pure bookkeeping without a browser: the backend feeds it from the page's
// events and applies it to the remote at each scan; the tests drive it directly.
#pragma once

#include "input/input_map.h"
#include "input/live_input.h"

#include "host/remotes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace host::web {

// The Standard Gamepad layout: left stick x, y, right stick x, y; 17 buttons.
constexpr int kPadAxes = 4;
constexpr int kPadButtons = 17;
constexpr int kLeftTrigger = 6;
constexpr int kRightTrigger = 7;

// The shared code of a DOM key event (KeyboardEvent.key and .code); None for a
// key that means nothing to the game.
input::Key KeyFromDom(std::string_view key, std::string_view code);
// The mouse button of a DOM MouseEvent.button.
input::MouseButton MouseButtonFromDom(int button);
// The pad button of a Standard Gamepad button index; nothing for the triggers
// (6 and 7, analogue there) and indexes past the layout.
std::optional<input::PadButton> PadButtonFromStandard(int index);
// Whether the page keeps the browser from acting on a key of this meaning: the
// game's buttons, rolling and muting are the game's; fullscreen is the page's
// own, and a screenshot key (F12) is left to the browser.
bool IsTheGames(const input::KeyMeaning& meaning);

class InputGatherer {
public:
  // A key went down or up: what it means (the backend mutes on M).
  input::KeyMeaning Key(std::string_view key, std::string_view code, bool isDown, bool isRepeat);
  // The mouse or a finger at (x, y) of a picture of width x height pixels; outside
  // it the pointer stays where it was.
  void Pointer(int x, int y, int width, int height);
  void MouseButton(int domButton, bool isDown);
  void Wheel(double deltaY);
  // An on-screen control, named as in input scripts (A, PLUS, HOME, UP ...); false
  // for an unknown name.
  bool Control(std::string_view name, bool isDown) { return live_.Control(name, isDown); }
  // The pad's state this frame: axes -1..1 (y down), buttons non-zero while
  // pressed (a trigger counts as pressed past half-way).
  void SetPad(const float* axes, const int* buttons, bool isClassicAttached);
  // The pad went away: nothing of it stays held.
  void LosePad();
  // The page lost the focus or was hidden: see LiveInput::LetGo.
  void LetGo() { live_.LetGo(); }
  void Attachment(int attachment) { live_.Attachment(attachment); }
  void PowerPress() { live_.PowerPress(); }
  // Merges what the player changed into the remote (see live_input.h).
  void Apply(RemoteInput& remote, uint64_t frame) { live_.Apply(remote, frame); }

private:
  input::LiveInput live_;
  bool padButtons_[kPadButtons] = {};
};

} // namespace host::web
