// Browser input as remote 1; see web_input.h.
#include "web_input.h"

#include "host/script.h"

#include <wiiuse/wpad.h>

#include <algorithm>
#include <cmath>

namespace host::web {
namespace {

constexpr float kRollStepWheel = 10.0f;
constexpr float kRollStepKey = 4.0f;
constexpr float kPadAimSpeed = 9.0f; // drawing units a frame at full deflection
constexpr int kLeftTrigger = 6;
constexpr int kRightTrigger = 7;

struct NamedKey {
  std::string_view name;
  SDL_Keycode key;
};

// DOM names of the keys that carry no character of their own.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", SDLK_RETURN}, {"Escape", SDLK_ESCAPE},  {"Backspace", SDLK_BACKSPACE}, {"Tab", SDLK_TAB},
    {"ArrowUp", SDLK_UP},   {"ArrowDown", SDLK_DOWN}, {"ArrowLeft", SDLK_LEFT},      {"ArrowRight", SDLK_RIGHT},
    {"F11", SDLK_F11},      {"F12", SDLK_F12},        {"Delete", SDLK_DELETE},
};

// The keypad by position, whatever Num Lock makes of it.
constexpr NamedKey kKeypad[] = {
    {"NumpadAdd", SDLK_KP_PLUS},          {"NumpadSubtract", SDLK_KP_MINUS}, {"NumpadEnter", SDLK_KP_ENTER},
    {"NumpadMultiply", SDLK_KP_MULTIPLY}, {"NumpadDivide", SDLK_KP_DIVIDE},
};

} // namespace

SDL_Keycode KeyFromDom(std::string_view key, std::string_view code) {
  for (const NamedKey& k : kKeypad) {
    if (k.name == code) {
      return k.key;
    }
  }
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == key) {
      return k.key;
    }
  }
  // One printable ASCII character: the window's key code is the character itself,
  // letters in lower case (Shift+Q is still Q).
  if (key.size() == 1 && key[0] > ' ' - 1 && key[0] < 127) {
    char c = key[0];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    return static_cast<SDL_Keycode>(c);
  }
  return 0;
}

uint8_t MouseButtonFromDom(int button) {
  switch (button) {
  case 0:
    return SDL_BUTTON_LEFT;
  case 1:
    return SDL_BUTTON_MIDDLE;
  case 2:
    return SDL_BUTTON_RIGHT;
  case 3:
    return SDL_BUTTON_X1;
  case 4:
    return SDL_BUTTON_X2;
  default:
    return 0;
  }
}

SDL_GameControllerButton PadButtonFromStandard(int index) {
  // The Standard Gamepad's buttons in index order; the triggers are analogue there.
  constexpr SDL_GameControllerButton kStandard[kPadButtons] = {
      SDL_CONTROLLER_BUTTON_A,
      SDL_CONTROLLER_BUTTON_B,
      SDL_CONTROLLER_BUTTON_X,
      SDL_CONTROLLER_BUTTON_Y,
      SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
      SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_INVALID,
      SDL_CONTROLLER_BUTTON_INVALID,
      SDL_CONTROLLER_BUTTON_BACK,
      SDL_CONTROLLER_BUTTON_START,
      SDL_CONTROLLER_BUTTON_LEFTSTICK,
      SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_DPAD_UP,
      SDL_CONTROLLER_BUTTON_DPAD_DOWN,
      SDL_CONTROLLER_BUTTON_DPAD_LEFT,
      SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
      SDL_CONTROLLER_BUTTON_GUIDE,
  };
  return index >= 0 && index < kPadButtons ? kStandard[index] : SDL_CONTROLLER_BUTTON_INVALID;
}

bool InputGatherer::Key(std::string_view key, std::string_view code, bool isDown, bool isRepeat) {
  const SDL_Keycode sym = KeyFromDom(key, code);
  if (sym == SDLK_q || sym == SDLK_e) {
    // Rolling, as in the window: held keys turn the remote a little every frame.
    if (isDown) {
      rollPerFrame_ = sym == SDLK_q ? -kRollStepKey : kRollStepKey;
    } else {
      rollPerFrame_ = 0.0f;
    }
    return true;
  }
  const uint32_t bits = window::ButtonsForKey(sym);
  if (bits == 0) {
    return false;
  }
  if (isDown) {
    if (!isRepeat) {
      Press(held_, bits);
    }
  } else {
    Release(held_, bits);
  }
  return true;
}

void InputGatherer::Pointer(int x, int y, int width, int height) {
  const auto point = window::WindowToDrawing(x, y, window::Rect{0, 0, width, height});
  if (point) {
    pointerX_ = point->x;
    pointerY_ = point->y;
    hasPointerMoved_ = true;
  }
}

void InputGatherer::MouseButton(int domButton, bool isDown) {
  const uint32_t bits = window::ButtonsForMouse(MouseButtonFromDom(domButton));
  if (isDown) {
    Press(held_, bits);
  } else {
    Release(held_, bits);
  }
}

void InputGatherer::Wheel(double deltaY) {
  if (deltaY == 0.0 || std::isnan(deltaY)) {
    return;
  }
  // One notch a step, whatever unit the browser counts in: rolling away from the
  // player turns the remote as the window's wheel does.
  const float step = deltaY < 0.0 ? kRollStepWheel : -kRollStepWheel;
  roll_ = std::clamp(roll_ + step, -180.0f, 180.0f);
  hasRolled_ = true;
}

bool InputGatherer::Control(std::string_view name, bool isDown) {
  const auto bits = ButtonByName(name);
  if (!bits) {
    return false;
  }
  if (isDown) {
    Press(controls_, *bits);
  } else {
    Release(controls_, *bits);
  }
  return true;
}

void InputGatherer::SetPad(const float* axes, const int* buttons, bool isClassicAttached) {
  for (int i = 0; i < kPadButtons; ++i) {
    const bool isDown = buttons[i] != 0;
    if (isDown == padButtons_[i]) {
      continue;
    }
    padButtons_[i] = isDown;
    uint32_t bits = 0;
    if (i == kRightTrigger) {
      // The trigger is the remote's B, so a couch player can aim and shoot with the pad alone.
      bits = WPAD_BUTTON_B;
    } else if (i != kLeftTrigger) {
      bits = window::ButtonsForPad(PadButtonFromStandard(i), isClassicAttached);
    }
    if (isDown) {
      Press(padHeld_, bits);
    } else {
      Release(padHeld_, bits);
    }
  }
  auto axis = [axes](int i) { return std::isfinite(axes[i]) ? std::clamp(axes[i], -1.0f, 1.0f) : 0.0f; };
  const window::Stick before = stick_;
  stick_ = window::StickFromAxes(axis(0), axis(1));
  hasPadMoved_ = hasPadMoved_ || stick_.angle != before.angle || stick_.magnitude != before.magnitude;
  const window::Stick aim = window::StickFromAxes(axis(2), axis(3));
  const double radians = aim.angle * M_PI / 180.0;
  aimX_ = static_cast<float>(std::sin(radians) * aim.magnitude);
  aimY_ = static_cast<float>(-std::cos(radians) * aim.magnitude);
}

void InputGatherer::LosePad() {
  for (bool& b : padButtons_) {
    b = false;
  }
  padHeld_ = 0;
  stick_ = {};
  hasPadMoved_ = true;
  aimX_ = aimY_ = 0.0f;
}

void InputGatherer::Apply(RemoteInput& remote) {
  if (rollPerFrame_ != 0.0f) {
    roll_ = std::clamp(roll_ + rollPerFrame_, -180.0f, 180.0f);
    hasRolled_ = true;
  }
  if (aimX_ != 0.0f || aimY_ != 0.0f) {
    pointerX_ = std::clamp(pointerX_ + aimX_ * kPadAimSpeed, 0.0f, 639.0f);
    pointerY_ = std::clamp(pointerY_ + aimY_ * kPadAimSpeed, -37.0f, 510.0f);
    hasPointerMoved_ = true;
  }
  if (hasPointerMoved_) {
    remote.x = pointerX_;
    remote.y = pointerY_;
    hasPointerMoved_ = false;
  }
  if (hasRolled_) {
    remote.roll = roll_;
    hasRolled_ = false;
  }
  const uint32_t live = held_ | controls_ | padHeld_ | tapped_;
  remote.held = (remote.held & ~liveHeld_) | live;
  liveHeld_ = live;
  pressed_ = 0;
  tapped_ = 0;
  if (hasPadMoved_) {
    remote.stickAngle = stick_.angle;
    remote.stickMagnitude = stick_.magnitude;
    hasPadMoved_ = false;
  }
}

} // namespace host::web
