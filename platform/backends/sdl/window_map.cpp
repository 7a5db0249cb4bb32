// The window's sizes and SDL's codes; see window_map.h.
#include "window_map.h"

#include <algorithm>

namespace host::window {
namespace {

// One row pairs an SDL keycode with its shared key. Keycodes follow the keyboard layout, not the
// key's position, and a key without a row means nothing to the window.
struct SdlKey {
  SDL_Keycode sdl;
  input::Key key;
};
constexpr SdlKey kKeys[] = {
    {SDLK_ESCAPE, input::Key::Escape},
    {SDLK_BACKSPACE, input::Key::Backspace},
    {SDLK_RETURN, input::Key::Enter},
    {SDLK_KP_ENTER, input::Key::KeypadEnter},
    {SDLK_SPACE, input::Key::Space},
    {SDLK_TAB, input::Key::Tab},
    {SDLK_UP, input::Key::Up},
    {SDLK_DOWN, input::Key::Down},
    {SDLK_LEFT, input::Key::Left},
    {SDLK_RIGHT, input::Key::Right},
    {SDLK_PLUS, input::Key::Plus},
    {SDLK_EQUALS, input::Key::Equals},
    {SDLK_KP_PLUS, input::Key::KeypadPlus},
    {SDLK_MINUS, input::Key::Minus},
    {SDLK_KP_MINUS, input::Key::KeypadMinus},
    {SDLK_1, input::Key::One},
    {SDLK_2, input::Key::Two},
    {SDLK_q, input::Key::Q},
    {SDLK_e, input::Key::E},
    {SDLK_m, input::Key::M},
    {SDLK_F11, input::Key::F11},
    {SDLK_F12, input::Key::F12},
};

// The analogue triggers have no row because SDL reports them as axes, not as buttons.
struct SdlPad {
  SDL_GameControllerButton sdl;
  input::PadButton button;
};
constexpr SdlPad kPad[] = {
    {SDL_CONTROLLER_BUTTON_A, input::PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, input::PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, input::PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, input::PadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, input::PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, input::PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, input::PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, input::PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, input::PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, input::PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, input::PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, input::PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, input::PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, input::PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, input::PadButton::DpadRight},
};

} // namespace

// The tighter direction decides: 1920 x 1080 with a 30-pixel title bar leaves 1920 x 1050, so 3
// across and 2 down give 2.
int FittingScale(const Rect& usable, const Borders& borders, int maxScale) {
  // Widened to 64 bits before subtracting, so that extreme sizes cannot overflow; the result may
  // be negative when the borders exceed the area.
  const int64_t roomW = static_cast<int64_t>(usable.w) - borders.left - borders.right;
  const int64_t roomH = static_cast<int64_t>(usable.h) - borders.top - borders.bottom;
  const int64_t scale = std::min(roomW / 640, roomH / 480);
  // A room too small for 640 x 480 still gives 1, so the window can be larger than the area. The
  // inner max keeps the upper bound from falling below 1, which std::clamp requires.
  return static_cast<int>(std::clamp<int64_t>(scale, 1, std::max(1, maxScale)));
}

Size FittingSize(const Rect& usable, const Borders& borders, int maxScale) {
  const int64_t roomW = static_cast<int64_t>(usable.w) - borders.left - borders.right;
  const int64_t roomH = static_cast<int64_t>(usable.h) - borders.top - borders.bottom;
  // In steps of 4 x 3, so the picture keeps its shape to the pixel.
  const int64_t steps = std::min(roomW / 4, roomH / 3);
  // 160 steps are 640 x 480, hence the lower bound below and 160 per unit of scale here. With 1366
  // x 738 of room, min(341, 246) is 246 steps, or 984 x 738, if maxScale is at least 2.
  const int64_t most = 160 * static_cast<int64_t>(std::max(1, maxScale));
  const int64_t step = std::clamp<int64_t>(steps, 160, most);
  return {static_cast<int>(step * 4), static_cast<int>(step * 3)};
}

// The centring uses the outer size, but the rectangle returned is the drawing area's, so its
// corner is moved in by the left and top borders.
Rect CentredWindow(const Rect& usable, const Borders& borders, int width, int height) {
  const int outerW = width + borders.left + borders.right;
  const int outerH = height + borders.top + borders.bottom;
  Rect r;
  r.w = width;
  r.h = height;
  // Too large: the title bar stays on the screen, where it can be grabbed.
  r.x = usable.x + std::max(0, (usable.w - outerW) / 2) + borders.left;
  // For a height of 720 under a 30-pixel title bar in 768 lines, the outer height is 750: 9 lines
  // stay free above it and the drawing area starts at 39.
  r.y = usable.y + std::max(0, (usable.h - outerH) / 2) + borders.top;
  return r;
}

input::Key KeyFromSdl(SDL_Keycode key) {
  const auto* it = std::find_if(std::begin(kKeys), std::end(kKeys), [key](const SdlKey& k) { return k.sdl == key; });
  return it == std::end(kKeys) ? input::Key::None : it->key;
}

input::MouseButton MouseFromSdl(uint8_t button) {
  switch (button) {
  case SDL_BUTTON_LEFT:
    return input::MouseButton::Left;
  case SDL_BUTTON_MIDDLE:
    return input::MouseButton::Middle;
  case SDL_BUTTON_RIGHT:
    return input::MouseButton::Right;
  case SDL_BUTTON_X1:
    return input::MouseButton::Back;
  case SDL_BUTTON_X2:
    return input::MouseButton::Forward;
  default:
    return input::MouseButton::None;
  }
}

// An empty result, not a default button, marks a code without a row, such as SDL's invalid button.
std::optional<input::PadButton> PadFromSdl(SDL_GameControllerButton button) {
  const auto* it =
      std::find_if(std::begin(kPad), std::end(kPad), [button](const SdlPad& p) { return p.sdl == button; });
  if (it == std::end(kPad)) {
    return std::nullopt;
  }
  return it->button;
}

// Keeps only the remote bits of the key's meaning; a host action in it is dropped here.
uint32_t ButtonsForKey(SDL_Keycode key) {
  return input::MeaningOfKey(KeyFromSdl(key), false).buttons;
}

uint32_t ButtonsForMouse(uint8_t button) {
  return input::ButtonsForMouse(MouseFromSdl(button));
}

// A button without a row gives 0 before the shared table is asked.
uint32_t ButtonsForPad(SDL_GameControllerButton button, bool isClassicAttached) {
  const auto pad = PadFromSdl(button);
  return pad ? input::ButtonsForPad(*pad, isClassicAttached) : 0;
}

} // namespace host::window
