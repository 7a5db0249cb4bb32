// The browser build's pieces that need no browser: the native C library's random
// sequence it supplies, and how the page's events become remote 1's input
// through the shared input tables.
#include "backends/web/c_random.h"
#include "backends/web/web_input.h"
#include "host/remotes.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" void __real_srand(unsigned seed);

namespace {

// Every scan a frame of its own, unless a test says otherwise.
uint64_t frame = 0;

// The game's whole game depends on rand(): the supplied generator must give the
// native C library's numbers for any seed, including 0 and ones past 2^31.
TEST(WebRandom, MatchesTheNativeCLibrary) {
  for (const unsigned seed : {0u, 1u, 4u, 12345u, 1765000000u, 2147483647u, 2147483648u, 4294967295u}) {
    __real_srand(seed);
    host::web::CRandom ours(seed);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(ours.Next(), std::rand()) << "seed " << seed << ", draw " << i;
    }
  }
}

TEST(WebRandom, ReseedingStartsTheSequenceAgain) {
  host::web::CRandom generator(7);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) {
    first.push_back(generator.Next());
  }
  generator.Seed(7);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(generator.Next(), first[static_cast<size_t>(i)]);
  }
}

using host::input::Key;

struct KeyCase {
  const char* key;
  const char* code;
  Key expected;
};

TEST(WebKeys, DomKeysBecomeTheSharedCodes) {
  const KeyCase cases[] = {
      {"Escape", "Escape", Key::Escape},
      {"Backspace", "Backspace", Key::Backspace},
      {"ArrowLeft", "ArrowLeft", Key::Left},
      {"ArrowUp", "ArrowUp", Key::Up},
      {" ", "Space", Key::Space},
      {"1", "Digit1", Key::One},
      {"-", "Minus", Key::Minus},
      {"+", "Equal", Key::Plus},
      {"=", "Equal", Key::Equals},
      {"Q", "KeyQ", Key::Q}, // Shift or Caps Lock
      {"+", "NumpadAdd", Key::KeypadPlus},
      {"-", "NumpadSubtract", Key::KeypadMinus},
      {"Enter", "NumpadEnter", Key::KeypadEnter},
      {"Enter", "Enter", Key::Enter},
      {"F12", "F12", Key::F12},
      {"Shift", "ShiftLeft", Key::None},
      {"é", "Digit2", Key::None},
      {"Dead", "BracketLeft", Key::None},
      {"l", "KeyL", Key::None},
      {"PageDown", "PageDown", Key::None},
      {"", "", Key::None},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(host::web::KeyFromDom(c.key, c.code), c.expected) << c.key << " / " << c.code;
  }
}

// Every key of the shared table does on the page what it does in the window, and
// the page keeps from the browser exactly the keys the game uses.
TEST(WebKeys, EveryKeyOfTheSharedTableWorks) {
  struct Dom {
    Key key;
    const char* name;
    const char* code;
  } const dom[] = {
      {Key::Escape, "Escape", "Escape"},
      {Key::Backspace, "Backspace", "Backspace"},
      {Key::Enter, "Enter", "Enter"},
      {Key::KeypadEnter, "Enter", "NumpadEnter"},
      {Key::Space, " ", "Space"},
      {Key::Tab, "Tab", "Tab"},
      {Key::Up, "ArrowUp", "ArrowUp"},
      {Key::Down, "ArrowDown", "ArrowDown"},
      {Key::Left, "ArrowLeft", "ArrowLeft"},
      {Key::Right, "ArrowRight", "ArrowRight"},
      {Key::Plus, "+", "BracketRight"},
      {Key::Equals, "=", "Equal"},
      {Key::KeypadPlus, "+", "NumpadAdd"},
      {Key::Minus, "-", "Minus"},
      {Key::KeypadMinus, "-", "NumpadSubtract"},
      {Key::One, "1", "Digit1"},
      {Key::Two, "2", "Digit2"},
      {Key::Q, "q", "KeyQ"},
      {Key::E, "e", "KeyE"},
      {Key::M, "m", "KeyM"},
      {Key::F11, "F11", "F11"},
      {Key::F12, "F12", "F12"},
  };
  for (const auto& binding : host::input::KeyBindings()) {
    const auto* it = std::find_if(std::begin(dom), std::end(dom), [&](const Dom& d) { return d.key == binding.key; });
    ASSERT_NE(it, std::end(dom)) << static_cast<int>(binding.key);
    ASSERT_EQ(host::web::KeyFromDom(it->name, it->code), binding.key) << it->name;
    if (binding.needsAlt) {
      continue; // Alt+Enter is the page's own
    }
    host::web::InputGatherer input;
    host::RemoteInput remote;
    const host::input::KeyMeaning meaning = input.Key(it->name, it->code, true, false);
    EXPECT_EQ(meaning, binding.meaning) << it->name;
    input.Apply(remote, ++frame);
    EXPECT_EQ(remote.held, binding.meaning.buttons) << it->name;
    const bool isPagesOrBrowsers = binding.meaning.action == host::input::HostAction::Fullscreen ||
                                   binding.meaning.action == host::input::HostAction::Screenshot;
    EXPECT_EQ(host::web::IsTheGames(meaning), !isPagesOrBrowsers) << it->name;
  }
  EXPECT_FALSE(host::web::IsTheGames(host::web::InputGatherer().Key("Tab", "Tab", true, false)));
  EXPECT_FALSE(host::web::IsTheGames(host::web::InputGatherer().Key("F5", "F5", true, false)));
}

TEST(WebInput, AQuickClickBetweenTwoScansStillCountsOnce) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  input.MouseButton(0, true);
  input.MouseButton(0, false);
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_B));
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
  // Right is A, as in the window; a held key repeats nothing.
  input.MouseButton(2, true);
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A));
  EXPECT_FALSE(host::web::IsTheGames(input.Key("Shift", "ShiftLeft", true, false)));
}

TEST(WebInput, PointerMapsThePictureAndIgnoresTheBands) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  // A 1280 x 960 picture: its centre is the middle of the game's drawing area.
  input.Pointer(640, 480, 1280, 960);
  input.Apply(remote, ++frame);
  EXPECT_NEAR(remote.x, 319.75f, 0.5f);
  EXPECT_NEAR(remote.y, 236.5f, 0.6f);
  input.Pointer(-5, 100, 1280, 960); // beside the picture
  input.Pointer(100, 960, 1280, 960);
  input.Apply(remote, ++frame);
  EXPECT_NEAR(remote.x, 319.75f, 0.5f);
}

TEST(WebInput, OnScreenControlsAndTouchUseTheScriptsNames) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  EXPECT_TRUE(input.Control("HOME", true));
  EXPECT_TRUE(input.Control("B", true));
  EXPECT_FALSE(input.Control("NOSUCH", true));
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_HOME | WPAD_BUTTON_B));
  input.Control("HOME", false);
  input.Control("B", false);
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
}

TEST(WebInput, StandardGamepadUsesTheSharedPadTable) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  float axes[host::web::kPadAxes] = {0, 0, 1, 0}; // right stick fully right: aims
  int buttons[host::web::kPadButtons] = {};
  buttons[7] = 1;  // right trigger: B
  buttons[12] = 1; // D-pad up
  input.SetPad(axes, buttons, false);
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_B | WPAD_BUTTON_UP));
  EXPECT_GT(remote.x, 320.0f);
  for (int i = 0; i < host::web::kPadButtons; ++i) {
    const auto b = host::web::PadButtonFromStandard(i);
    if (!b) {
      continue;
    }
    host::web::InputGatherer one;
    int only[host::web::kPadButtons] = {};
    only[i] = 1;
    float still[host::web::kPadAxes] = {};
    one.SetPad(still, only, true);
    host::RemoteInput r;
    one.Apply(r, ++frame);
    EXPECT_EQ(r.held, host::input::ButtonsForPad(*b, true)) << "standard button " << i;
  }
  input.LosePad();
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
}

} // namespace

namespace {

// A script played over the live input keeps what the player did not touch.
TEST(WebInput, LeavesAloneWhatThePlayerDidNotTouch) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  input.Apply(remote, ++frame); // the first scan sets the start state
  remote.x = 100.0f;            // a script's point, roll and press
  remote.roll = 30.0f;
  remote.held = WPAD_BUTTON_A;
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.x, 100.0f);
  EXPECT_EQ(remote.roll, 30.0f);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A));
  // Once the player moves or presses, the player's input counts.
  input.Pointer(0, 0, 640, 480);
  input.MouseButton(0, true);
  input.Apply(remote, ++frame);
  EXPECT_LT(remote.x, 1.0f);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A | WPAD_BUTTON_B));
  input.MouseButton(0, false);
  input.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A));
}

} // namespace
