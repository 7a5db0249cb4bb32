// The browser build's pieces that need no browser: the native C library's random
// sequence it supplies, and how the page's events become remote 1's input
// through the window's own tables.
#include "c_random.h"
#include "web_input.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <cstdlib>
#include <vector>

extern "C" void __real_srand(unsigned seed);

namespace {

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

struct KeyCase {
  const char* key;
  const char* code;
  SDL_Keycode expected;
};

TEST(WebKeys, DomKeysBecomeTheWindowsCodes) {
  const KeyCase cases[] = {
      {"Escape", "Escape", SDLK_ESCAPE},
      {"Backspace", "Backspace", SDLK_BACKSPACE},
      {"ArrowLeft", "ArrowLeft", SDLK_LEFT},
      {"ArrowUp", "ArrowUp", SDLK_UP},
      {" ", "Space", SDLK_SPACE},
      {"1", "Digit1", SDLK_1},
      {"-", "Minus", SDLK_MINUS},
      {"+", "Equal", SDLK_PLUS},
      {"=", "Equal", SDLK_EQUALS},
      {"Q", "KeyQ", SDLK_q}, // Shift or Caps Lock
      {"+", "NumpadAdd", SDLK_KP_PLUS},
      {"-", "NumpadSubtract", SDLK_KP_MINUS},
      {"Enter", "NumpadEnter", SDLK_KP_ENTER},
      {"Enter", "Enter", SDLK_RETURN},
      {"Shift", "ShiftLeft", 0},
      {"é", "Digit2", 0},
      {"Dead", "BracketLeft", 0},
      {"", "", 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(host::web::KeyFromDom(c.key, c.code), c.expected) << c.key << " / " << c.code;
  }
}

// Every key of the window's table does the same on the page.
TEST(WebKeys, EveryKeyOfTheWindowTableWorks) {
  for (const host::window::KeyBinding& binding : host::window::DefaultKeys()) {
    host::web::InputGatherer input;
    host::RemoteInput remote;
    // The DOM name for a character key is the character; the named ones by their names.
    std::string key(1, static_cast<char>(binding.key));
    std::string code;
    if (binding.key == SDLK_ESCAPE)
      key = "Escape";
    if (binding.key == SDLK_BACKSPACE)
      key = "Backspace";
    if (binding.key == SDLK_RETURN)
      key = "Enter";
    if (binding.key == SDLK_UP)
      key = "ArrowUp";
    if (binding.key == SDLK_DOWN)
      key = "ArrowDown";
    if (binding.key == SDLK_LEFT)
      key = "ArrowLeft";
    if (binding.key == SDLK_RIGHT)
      key = "ArrowRight";
    if (binding.key == SDLK_KP_PLUS)
      code = "NumpadAdd";
    if (binding.key == SDLK_KP_MINUS)
      code = "NumpadSubtract";
    if (binding.key == SDLK_KP_ENTER)
      code = "NumpadEnter";
    ASSERT_EQ(host::web::KeyFromDom(key, code), binding.key) << key << " / " << code;
    EXPECT_TRUE(input.Key(key, code, true, false));
    input.Apply(remote);
    EXPECT_EQ(remote.held, binding.buttons) << key;
  }
}

TEST(WebInput, AQuickClickBetweenTwoScansStillCountsOnce) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  input.MouseButton(0, true);
  input.MouseButton(0, false);
  input.Apply(remote);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_B));
  input.Apply(remote);
  EXPECT_EQ(remote.held, 0u);
  // Right is A, as in the window; a held key repeats nothing.
  input.MouseButton(2, true);
  input.Apply(remote);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A));
  EXPECT_FALSE(input.Key("Shift", "ShiftLeft", true, false));
}

TEST(WebInput, PointerMapsThePictureAndIgnoresTheBands) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  // A 1280 x 960 picture: its centre is the middle of the game's drawing area.
  input.Pointer(640, 480, 1280, 960);
  input.Apply(remote);
  EXPECT_NEAR(remote.x, 319.75f, 0.5f);
  EXPECT_NEAR(remote.y, 236.5f, 0.6f);
  input.Pointer(-5, 100, 1280, 960); // beside the picture
  input.Pointer(100, 960, 1280, 960);
  input.Apply(remote);
  EXPECT_NEAR(remote.x, 319.75f, 0.5f);
}

TEST(WebInput, OnScreenControlsAndTouchUseTheScriptsNames) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  EXPECT_TRUE(input.Control("HOME", true));
  EXPECT_TRUE(input.Control("B", true));
  EXPECT_FALSE(input.Control("NOSUCH", true));
  input.Apply(remote);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_HOME | WPAD_BUTTON_B));
  input.Control("HOME", false);
  input.Control("B", false);
  input.Apply(remote);
  EXPECT_EQ(remote.held, 0u);
}

TEST(WebInput, StandardGamepadUsesTheWindowsPadTable) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  float axes[host::web::kPadAxes] = {0, 0, 1, 0}; // right stick fully right: aims
  int buttons[host::web::kPadButtons] = {};
  buttons[7] = 1;  // right trigger: B
  buttons[12] = 1; // D-pad up
  input.SetPad(axes, buttons, false);
  input.Apply(remote);
  EXPECT_EQ(remote.held,
            static_cast<uint32_t>(WPAD_BUTTON_B) | host::window::ButtonsForPad(SDL_CONTROLLER_BUTTON_DPAD_UP, false));
  EXPECT_GT(remote.x, 320.0f);
  for (int i = 0; i < host::web::kPadButtons; ++i) {
    const SDL_GameControllerButton b = host::web::PadButtonFromStandard(i);
    if (b == SDL_CONTROLLER_BUTTON_INVALID) {
      continue;
    }
    host::web::InputGatherer one;
    int only[host::web::kPadButtons] = {};
    only[i] = 1;
    float still[host::web::kPadAxes] = {};
    one.SetPad(still, only, true);
    host::RemoteInput r;
    one.Apply(r);
    EXPECT_EQ(r.held, host::window::ButtonsForPad(b, true)) << "standard button " << i;
  }
  input.LosePad();
  input.Apply(remote);
  EXPECT_EQ(remote.held, 0u);
}

} // namespace

namespace {

// A script played over the live input keeps what the player did not touch.
TEST(WebInput, LeavesAloneWhatThePlayerDidNotTouch) {
  host::web::InputGatherer input;
  host::RemoteInput remote;
  input.Apply(remote); // the first scan sets the start state
  remote.x = 100.0f;   // a script's point, roll and press
  remote.roll = 30.0f;
  remote.held = WPAD_BUTTON_A;
  input.Apply(remote);
  EXPECT_EQ(remote.x, 100.0f);
  EXPECT_EQ(remote.roll, 30.0f);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A));
  // Once the player moves or presses, the player's input counts.
  input.Pointer(0, 0, 640, 480);
  input.MouseButton(0, true);
  input.Apply(remote);
  EXPECT_LT(remote.x, 1.0f);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A | WPAD_BUTTON_B));
  input.MouseButton(0, false);
  input.Apply(remote);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A));
}

} // namespace
