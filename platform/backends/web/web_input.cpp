// Browser input as remote 1; see web_input.h.
#include "web_input.h"

#include <cmath>

namespace host::web {
namespace {

struct NamedKey {
  std::string_view name;
  input::Key key;
};

// DOM names of the keys that carry no character of their own.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", input::Key::Enter},    {"Escape", input::Key::Escape},    {"Backspace", input::Key::Backspace},
    {"Tab", input::Key::Tab},        {"ArrowUp", input::Key::Up},       {"ArrowDown", input::Key::Down},
    {"ArrowLeft", input::Key::Left}, {"ArrowRight", input::Key::Right}, {"F11", input::Key::F11},
    {"F12", input::Key::F12},
};

// The keypad by position, whatever Num Lock makes of it.
constexpr NamedKey kKeypad[] = {
    {"NumpadAdd", input::Key::KeypadPlus},
    {"NumpadSubtract", input::Key::KeypadMinus},
    {"NumpadEnter", input::Key::KeypadEnter},
};

// Keys by the character they type, letters in either case (Shift+Q is still Q).
struct CharacterKey {
  char character;
  input::Key key;
};
constexpr CharacterKey kCharacters[] = {
    {' ', input::Key::Space}, {'+', input::Key::Plus}, {'=', input::Key::Equals},
    {'-', input::Key::Minus}, {'1', input::Key::One},  {'2', input::Key::Two},
    {'q', input::Key::Q},     {'e', input::Key::E},    {'m', input::Key::M},
};

} // namespace

input::Key KeyFromDom(std::string_view key, std::string_view code) {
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
  if (key.size() == 1) {
    char c = key[0];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    for (const CharacterKey& k : kCharacters) {
      if (k.character == c) {
        return k.key;
      }
    }
  }
  return input::Key::None;
}

input::MouseButton MouseButtonFromDom(int button) {
  switch (button) {
  case 0:
    return input::MouseButton::Left;
  case 1:
    return input::MouseButton::Middle;
  case 2:
    return input::MouseButton::Right;
  case 3:
    return input::MouseButton::Back;
  case 4:
    return input::MouseButton::Forward;
  default:
    return input::MouseButton::None;
  }
}

std::optional<input::PadButton> PadButtonFromStandard(int index) {
  using input::PadButton;
  // The Standard Gamepad's buttons in index order; the triggers are analogue there.
  constexpr std::optional<PadButton> kStandard[kPadButtons] = {
      PadButton::A,
      PadButton::B,
      PadButton::X,
      PadButton::Y,
      PadButton::LeftShoulder,
      PadButton::RightShoulder,
      std::nullopt,
      std::nullopt,
      PadButton::Back,
      PadButton::Start,
      PadButton::LeftStick,
      PadButton::RightStick,
      PadButton::DpadUp,
      PadButton::DpadDown,
      PadButton::DpadLeft,
      PadButton::DpadRight,
      PadButton::Guide,
  };
  return index >= 0 && index < kPadButtons ? kStandard[index] : std::nullopt;
}

bool IsTheGames(const input::KeyMeaning& meaning) {
  return meaning.buttons != 0 || meaning.action == input::HostAction::Mute ||
         meaning.action == input::HostAction::RollLeft || meaning.action == input::HostAction::RollRight;
}

input::KeyMeaning InputGatherer::Key(std::string_view key, std::string_view code, bool isDown, bool isRepeat) {
  // Alt with a key is the browser's (the page does not pass it on), Alt+Enter the page's.
  return live_.Key(KeyFromDom(key, code), false, isDown, isRepeat);
}

void InputGatherer::Pointer(int x, int y, int width, int height) {
  if (const auto point = input::PixelToDrawing(x, y, input::Rect{0, 0, width, height})) {
    live_.Pointer(*point);
  }
}

void InputGatherer::MouseButton(int domButton, bool isDown) {
  live_.Mouse(MouseButtonFromDom(domButton), isDown);
}

void InputGatherer::Wheel(double deltaY) {
  if (deltaY == 0.0 || std::isnan(deltaY)) {
    return;
  }
  // One notch a step, whatever unit the browser counts in: rolling away from the
  // player (negative) turns the remote as the window's wheel does.
  live_.Wheel(deltaY < 0.0 ? 1 : -1);
}

void InputGatherer::SetPad(const float* axes, const int* buttons, bool isClassicAttached) {
  for (int i = 0; i < kPadButtons; ++i) {
    const bool isDown = buttons[i] != 0;
    if (isDown == padButtons_[i]) {
      continue;
    }
    padButtons_[i] = isDown;
    if (i == kRightTrigger) {
      live_.Trigger(isDown ? 1.0f : 0.0f);
    } else if (const auto button = PadButtonFromStandard(i)) {
      live_.Pad(*button, isDown, isClassicAttached);
    }
  }
  live_.Sticks(axes[0], axes[1], axes[2], axes[3]);
}

void InputGatherer::LosePad() {
  for (bool& b : padButtons_) {
    b = false;
  }
  live_.LosePad();
}

} // namespace host::web
