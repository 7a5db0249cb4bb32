// Window backend tables and pointer arithmetic; see window_map.h.
#include "window_map.h"

#include <wiiuse/wpad.h>

#include <algorithm>
#include <cmath>

namespace host::window {
namespace {

// PLUS ends a game and, in the menu, the program, so it sits on keys nobody
// presses by habit: never Enter, Space or Escape. The = key carries + on US
// keyboards; other layouts have a + key of their own.
constexpr KeyBinding kKeys[] = {
    {SDLK_PLUS, WPAD_BUTTON_PLUS},
    {SDLK_EQUALS, WPAD_BUTTON_PLUS},
    {SDLK_KP_PLUS, WPAD_BUTTON_PLUS},
    {SDLK_ESCAPE, WPAD_BUTTON_HOME},
    {SDLK_BACKSPACE, WPAD_BUTTON_HOME},
    {SDLK_MINUS, WPAD_BUTTON_MINUS},
    {SDLK_KP_MINUS, WPAD_BUTTON_MINUS},
    {SDLK_UP, WPAD_BUTTON_UP},
    {SDLK_DOWN, WPAD_BUTTON_DOWN},
    {SDLK_LEFT, WPAD_BUTTON_LEFT},
    {SDLK_RIGHT, WPAD_BUTTON_RIGHT},
    {SDLK_SPACE, WPAD_BUTTON_A},
    {SDLK_1, WPAD_BUTTON_1},
    {SDLK_2, WPAD_BUTTON_2},
};

// One row for each mouse button, since ButtonsForMouse stops at the first match. A second row for
// the same button would never be reached.
constexpr MouseBinding kMouse[] = {
    {SDL_BUTTON_LEFT, WPAD_BUTTON_B},
    {SDL_BUTTON_RIGHT, WPAD_BUTTON_A},
};

// Start is what a pad player presses to begin or to pause, so it opens the home
// menu (the pause page) and never leaves; Back, the pad's "go back", is PLUS.
constexpr PadBinding kPad[] = {
    {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A, WPAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B, WPAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1, WPAD_BUTTON_1},
    {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2, WPAD_BUTTON_2},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_NUNCHUK_BUTTON_C, WPAD_CLASSIC_BUTTON_FULL_L},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WPAD_NUNCHUK_BUTTON_Z, WPAD_CLASSIC_BUTTON_FULL_R},
    {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_HOME, WPAD_CLASSIC_BUTTON_HOME},
    {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_PLUS, WPAD_CLASSIC_BUTTON_PLUS},
    {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME, WPAD_CLASSIC_BUTTON_HOME},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP, WPAD_CLASSIC_BUTTON_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN, WPAD_CLASSIC_BUTTON_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT, WPAD_CLASSIC_BUTTON_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT, WPAD_CLASSIC_BUTTON_RIGHT},
};

// A fraction of full deflection. StickFromAxes uses it both as the cut-off and as the zero point
// of the rescaled range, so changing it here keeps the two in step.
constexpr float kStickDeadZone = 0.2f;

} // namespace

// A 1920 x 1080 window is wider than 4:3, so the height decides: h = 1080, w = 1440, with
// 240-pixel bars left and right (x = 240, y = 0).
Rect Letterbox(int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) {
    return {};
  }
  // 4:3: the width decides unless the window is wider than 4:3.
  Rect r;
  // Cross-multiplied so that no ratio is rounded, and in 64 bits so that the products cannot
  // overflow. An exact 4:3 window takes this branch and is filled completely.
  if (static_cast<int64_t>(windowWidth) * 3 <= static_cast<int64_t>(windowHeight) * 4) {
    r.w = windowWidth;
    // The division rounds down, so a window one pixel wide gets height 0. WindowToDrawing rejects
    // such a picture.
    r.h = windowWidth * 3 / 4;
  } else {
    r.h = windowHeight;
    r.w = windowHeight * 4 / 3;
  }
  // An odd leftover pixel goes to the right or bottom bar.
  r.x = (windowWidth - r.w) / 2;
  r.y = (windowHeight - r.h) / 2;
  return r;
}

int FittingScale(const Rect& usable, const Borders& borders, int maxScale) {
  const int64_t roomW = static_cast<int64_t>(usable.w) - borders.left - borders.right;
  const int64_t roomH = static_cast<int64_t>(usable.h) - borders.top - borders.bottom;
  // Whole multiples for each axis, and the tighter axis decides. With 1920 x 1040 usable and a
  // 30-pixel title bar, the width allows 3 but the height only 1010 / 480 = 2, so the scale is 2.
  const int64_t scale = std::min(roomW / 640, roomH / 480);
  // std::clamp needs its upper bound to be no lower than its lower one, hence the inner max for a
  // maxScale of 0 or less. A display too small for even one multiple still gets 1.
  return static_cast<int>(std::clamp<int64_t>(scale, 1, std::max(1, maxScale)));
}

Rect CentredWindow(const Rect& usable, const Borders& borders, int width, int height) {
  const int outerW = width + borders.left + borders.right;
  const int outerH = height + borders.top + borders.bottom;
  Rect r;
  r.w = width;
  r.h = height;
  // Too large: the title bar stays on the screen, where it can be grabbed.
  r.x = usable.x + std::max(0, (usable.w - outerW) / 2) + borders.left;
  // The result places the drawing area, not the frame, so the top border is added after the outer
  // box has been centred.
  r.y = usable.y + std::max(0, (usable.h - outerH) / 2) + borders.top;
  return r;
}

std::optional<Point> WindowToDrawing(int px, int py, const Rect& picture) {
  // The right and bottom edges are exclusive, so a click in a letterbox bar gives nothing. Testing
  // for an empty picture also keeps the divisions below from dividing by zero.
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

// The spans view tables with static storage, so they stay valid for the whole run and callers own
// nothing.
std::span<const KeyBinding> DefaultKeys() {
  return kKeys;
}
std::span<const MouseBinding> DefaultMouse() {
  return kMouse;
}
std::span<const PadBinding> DefaultPad() {
  return kPad;
}

uint32_t ButtonsForKey(SDL_Keycode key) {
  const auto* it =
      std::find_if(std::begin(kKeys), std::end(kKeys), [key](const KeyBinding& b) { return b.key == key; });
  return it == std::end(kKeys) ? 0 : it->buttons;
}

uint32_t ButtonsForMouse(uint8_t button) {
  const auto* it = std::find_if(std::begin(kMouse), std::end(kMouse),
                                [button](const MouseBinding& b) { return b.button == button; });
  return it == std::end(kMouse) ? 0 : it->buttons;
}

uint32_t ButtonsForPad(SDL_GameControllerButton button, bool isClassicAttached) {
  const auto* it =
      std::find_if(std::begin(kPad), std::end(kPad), [button](const PadBinding& b) { return b.button == button; });
  if (it == std::end(kPad)) {
    return 0;
  }
  // Nunchuk and Classic Controller bits share the same upper half of the button word, so the
  // shoulders must send the set that matches the attached extension.
  return isClassicAttached ? it->classicButtons : it->buttons;
}

Stick StickFromAxes(float x, float y) {
  // A diagonal such as (1, 1) has length 1.41, so it is capped at full deflection. The angle comes
  // from the raw axes and is unaffected.
  const float length = std::min(1.0f, std::hypot(x, y));
  if (length < kStickDeadZone) {
    return {};
  }
  // Swapping the usual atan2 arguments and negating y puts 0 at up and turns clockwise: right (1,
  // 0) gives 90, down (0, 1) gives 180, left (-1, 0) gives -90, which becomes 270 below.
  float angle = static_cast<float>(std::atan2(x, -y) * 180.0 / M_PI);
  if (angle < 0.0f) {
    angle += 360.0f;
  }
  // Rescaled so that the magnitude starts from 0 at the edge of the dead zone instead of jumping
  // to 0.2. A length of 0.6 gives 0.5.
  return {angle, (length - kStickDeadZone) / (1.0f - kStickDeadZone)};
}

// This text is written by hand, not built from the tables, so a changed binding must be changed
// here too. It also lists inputs that have no row in them, such as the wheel, Q, E and F11.
const char* ControlsHelp() {
  return "Controls (window):\n"
         "  mouse               aim (remote 1's pointer); wheel, Q and E roll the remote\n"
         "  left click          B: shoot, step a setting, START a game; presses home-menu buttons\n"
         "  right click, Space  A (space mode: the ship's gun); presses home-menu buttons\n"
         "  +, =, keypad +      PLUS: end the game; in the front menu, leave the program\n"
         "  Esc, Backspace      HOME: the home menu (back to the game, loader, system menu,\n"
         "                      reset, off); Esc again or a click on its banner goes back\n"
         "  -, 1, 2             MINUS, ONE, TWO     arrow keys   the remote's cross\n"
         "  gamepad             right stick aims, B or right trigger B, A A, X ONE, Y TWO,\n"
         "                      left stick and shoulders the Nunchuk's stick, C and Z,\n"
         "                      D-pad the cross, Start or Guide HOME, Back PLUS\n"
         "  F11, Alt+Enter      fullscreen          F12                  screenshot\n"
         "  M                   sound off / on (see also --mute, --volume)\n"
         "  closing the window  remote 1's power button (switches the console off)\n"
         "  Enter and Space never end a game or the program.\n";
}

} // namespace host::window
