// The input tables and the picture arithmetic; see input_map.h.
#include "input/input_map.h"

#include <wiiuse/wpad.h>

#include <algorithm>
#include <cmath>

namespace host::input {
namespace {

// PLUS ends a game and, in the menu, the program, so it sits on keys nobody
// presses by habit: never Enter, Space or Escape. The = key carries + on US
// keyboards; other layouts have a + key of their own.
constexpr KeyBinding kKeys[] = {
    {Key::Plus, false, {WPAD_BUTTON_PLUS}},
    {Key::Equals, false, {WPAD_BUTTON_PLUS}},
    {Key::KeypadPlus, false, {WPAD_BUTTON_PLUS}},
    {Key::Escape, false, {WPAD_BUTTON_HOME}},
    {Key::Backspace, false, {WPAD_BUTTON_HOME}},
    {Key::Minus, false, {WPAD_BUTTON_MINUS}},
    {Key::KeypadMinus, false, {WPAD_BUTTON_MINUS}},
    {Key::Up, false, {WPAD_BUTTON_UP}},
    {Key::Down, false, {WPAD_BUTTON_DOWN}},
    {Key::Left, false, {WPAD_BUTTON_LEFT}},
    {Key::Right, false, {WPAD_BUTTON_RIGHT}},
    {Key::Space, false, {WPAD_BUTTON_A}},
    {Key::One, false, {WPAD_BUTTON_1}},
    {Key::Two, false, {WPAD_BUTTON_2}},
    {Key::Q, false, {0, HostAction::RollLeft}},
    {Key::E, false, {0, HostAction::RollRight}},
    {Key::M, false, {0, HostAction::Mute}},
    {Key::F11, false, {0, HostAction::Fullscreen}},
    {Key::Enter, true, {0, HostAction::Fullscreen}},
    {Key::KeypadEnter, true, {0, HostAction::Fullscreen}},
    {Key::F12, false, {0, HostAction::Screenshot}},
};

struct MouseBinding {
  MouseButton button;
  uint32_t buttons;
};
constexpr MouseBinding kMouse[] = {
    {MouseButton::Left, WPAD_BUTTON_B},
    {MouseButton::Right, WPAD_BUTTON_A},
};

struct PadBinding {
  PadButton button;
  uint32_t buttons;
  uint32_t classicButtons; // used instead while a Classic Controller is attached
};
// Start is what a pad player presses to begin or to pause, so it opens the home
// menu (the pause page) and never leaves; Back, the pad's "go back", is PLUS.
// A Classic Controller hangs on a remote, and only the space game reads its HOME
// and PLUS: the home menu closes, and the other games end, on the remote's own.
// With one attached, Start and Back are therefore both.
constexpr PadBinding kPad[] = {
    {PadButton::A, WPAD_BUTTON_A, WPAD_BUTTON_A},
    {PadButton::B, WPAD_BUTTON_B, WPAD_BUTTON_B},
    {PadButton::X, WPAD_BUTTON_1, WPAD_BUTTON_1},
    {PadButton::Y, WPAD_BUTTON_2, WPAD_BUTTON_2},
    {PadButton::LeftShoulder, WPAD_NUNCHUK_BUTTON_C, WPAD_CLASSIC_BUTTON_FULL_L},
    {PadButton::RightShoulder, WPAD_NUNCHUK_BUTTON_Z, WPAD_CLASSIC_BUTTON_FULL_R},
    {PadButton::Start, WPAD_BUTTON_HOME, WPAD_BUTTON_HOME | WPAD_CLASSIC_BUTTON_HOME},
    {PadButton::Back, WPAD_BUTTON_PLUS, WPAD_BUTTON_PLUS | WPAD_CLASSIC_BUTTON_PLUS},
    {PadButton::Guide, WPAD_BUTTON_HOME, WPAD_BUTTON_HOME | WPAD_CLASSIC_BUTTON_HOME},
    {PadButton::DpadUp, WPAD_BUTTON_UP, WPAD_CLASSIC_BUTTON_UP},
    {PadButton::DpadDown, WPAD_BUTTON_DOWN, WPAD_CLASSIC_BUTTON_DOWN},
    {PadButton::DpadLeft, WPAD_BUTTON_LEFT, WPAD_CLASSIC_BUTTON_LEFT},
    {PadButton::DpadRight, WPAD_BUTTON_RIGHT, WPAD_CLASSIC_BUTTON_RIGHT},
};

constexpr float kStickDeadZone = 0.2f;

} // namespace

std::span<const KeyBinding> KeyBindings() {
  return kKeys;
}

KeyMeaning MeaningOfKey(Key key, bool isAltDown) {
  // With Alt, a binding that asks for Alt comes first (Alt+Enter); the others work with Alt too.
  const KeyBinding* plain = nullptr;
  for (const KeyBinding& binding : kKeys) {
    if (binding.key != key) {
      continue;
    }
    if (binding.needsAlt) {
      if (isAltDown) {
        return binding.meaning;
      }
    } else if (plain == nullptr) {
      plain = &binding;
    }
  }
  return plain != nullptr ? plain->meaning : KeyMeaning{};
}

uint32_t ButtonsForMouse(MouseButton button) {
  const auto* it = std::find_if(std::begin(kMouse), std::end(kMouse),
                                [button](const MouseBinding& b) { return b.button == button; });
  return it == std::end(kMouse) ? 0 : it->buttons;
}

uint32_t ButtonsForPad(PadButton button, bool isClassicAttached) {
  const auto* it =
      std::find_if(std::begin(kPad), std::end(kPad), [button](const PadBinding& b) { return b.button == button; });
  if (it == std::end(kPad)) {
    return 0;
  }
  return isClassicAttached ? it->classicButtons : it->buttons;
}

Stick StickFromAxes(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    return {};
  }
  const float length = std::min(1.0f, std::hypot(x, y));
  if (length < kStickDeadZone) {
    return {};
  }
  float angle = static_cast<float>(std::atan2(x, -y) * 180.0 / M_PI);
  if (angle < 0.0f) {
    angle += 360.0f;
  }
  return {angle, (length - kStickDeadZone) / (1.0f - kStickDeadZone)};
}

Rect Letterbox(int width, int height) {
  if (width <= 0 || height <= 0) {
    return {};
  }
  // 4:3: the width decides unless the surface is wider than 4:3.
  Rect r;
  if (static_cast<int64_t>(width) * 3 <= static_cast<int64_t>(height) * 4) {
    r.w = width;
    r.h = width * 3 / 4;
  } else {
    r.h = height;
    r.w = height * 4 / 3;
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

std::optional<Point> PixelToDrawing(int px, int py, const Rect& picture) {
  if (picture.w <= 0 || picture.h <= 0 || px < picture.x || py < picture.y || px >= picture.x + picture.w ||
      py >= picture.y + picture.h) {
    return std::nullopt;
  }
  // Framebuffer position of the pixel's centre, then the projection's inverse:
  // 640 columns span drawing x 0..639, 480 lines span drawing y -37..510.
  const double column = (px - picture.x + 0.5) * 640.0 / picture.w;
  const double line = (py - picture.y + 0.5) * 480.0 / picture.h;
  return Point{static_cast<float>(column * 639.0 / 640.0), static_cast<float>(line * 547.0 / 480.0 - 37.0)};
}

const char* ControlsHelp() {
  return "Controls (window):\n"
         "  mouse               aim (remote 1's pointer); wheel, Q and E roll the remote\n"
         "  left click          B: shoot, step a setting, START a game; presses home-menu buttons\n"
         "  right click, Space  A (space mode: the ship's gun); presses home-menu buttons\n"
         "  +, =, keypad +      PLUS: end the game; in the front menu, leave the program\n"
         "  Esc, Backspace      HOME: the home menu (back to the game, loader, system menu,\n"
         "                      reset, off); Esc again or a click on its banner goes back\n"
         "  -, keypad -, 1, 2   MINUS, ONE, TWO     arrow keys   the remote's cross\n"
         "  gamepad             right stick aims, B or right trigger B, A A, X ONE, Y TWO,\n"
         "                      left stick and shoulders the Nunchuk's stick, C and Z,\n"
         "                      D-pad the cross, Start or Guide HOME, Back PLUS\n"
         "  F11, Alt+Enter      fullscreen          F12                  screenshot\n"
         "  M                   sound off / on (see also --mute, --volume)\n"
         "  closing the window  remote 1's power button (switches the console off)\n"
         "  Enter and Space never end a game or the program.\n";
}

} // namespace host::input
