// Gamepads through the real window backend: SDL's virtual joysticks, offered as
// game controllers, are plugged in and out while the backend runs (off screen,
// SDL's dummy video driver), and the remote's state is read back through the
// console's own WPAD calls: every button of the pad table, both sticks, the
// trigger, the cross, hot-plug, and rumble seen by the pad's rumble callback.
#include "host/entry.h"
#include "host/host.h"
#include "window_map.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// In the sanitizer build: what SDL and the system libraries it loads keep until
// the process ends is theirs, not a leak of the backend's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libdbus-1\nleak:libudev\nleak:libX11\n";
}

namespace {

// What the virtual pad's motors were asked, in order.
struct RumbleCall {
  uint64_t frame = 0;
  Uint16 low = 0, high = 0;
};

class PadTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The off-screen window never has the keyboard, and SDL keeps pad input from
    // a program without it (a player's game would be paused then anyway).
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    host::ResetInput();
    host::ResetRemotes();
    host::HostOptions options;
    options.scale = 1;
    options.attachment = attachment_;
    backend_ = host::CreateWindowBackend(options);
    host::SetBackend(backend_.get());
    WPAD_Init();
    Scan();
  }
  void TearDown() override {
    Unplug();
    host::SetBackend(nullptr);
    backend_.reset();
  }

  // One remote scan, as the game makes at the top of a frame.
  void Scan() {
    WPAD_ScanPads();
    ++frame_;
  }

  void Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Every button and axis in SDL's order: joystick button i is controller button i.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Plinkhaven test pad";
    desc.userdata = this;
    desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
      auto* test = static_cast<PadTest*>(self);
      test->rumbles_.push_back({test->frame_, low, high});
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(index);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index)) << "the virtual pad is no game controller";
    Scan(); // the backend hears of it and opens it
  }
  void Unplug() {
    if (pad_ == nullptr) {
      return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad_);
    SDL_JoystickClose(pad_);
    pad_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        SDL_JoystickDetachVirtual(i);
      }
    }
    Scan();
  }
  void Button(SDL_GameControllerButton button, bool isDown) {
    SDL_JoystickSetVirtualButton(pad_, button, isDown ? 1 : 0);
    Scan();
  }
  void Axis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(pad_, axis, value);
    Scan();
  }
  const host::RemoteInput& Remote() { return host::Input().remote[0]; }
  // Scans every 10 ms until `condition` holds (at most two seconds); whether it did.
  template <typename Condition> bool ScanUntil(Condition condition) {
    for (int i = 0; i < 200; ++i) {
      Scan();
      if (condition()) {
        return true;
      }
      SDL_Delay(10);
    }
    return false;
  }

  std::optional<int> attachment_;
  std::unique_ptr<host::Backend> backend_;
  SDL_Joystick* pad_ = nullptr;
  uint64_t frame_ = 0;
  std::vector<RumbleCall> rumbles_;
};

// Plugged in and out while running: a Nunchuk comes and goes with it, and what
// it held is let go when it leaves.
TEST_F(PadTest, PlugInAndOutWhileRunning) {
  EXPECT_EQ(Remote().attachment, WPAD_EXP_NONE);
  Plug();
  EXPECT_EQ(Remote().attachment, WPAD_EXP_NUNCHUK);
  Button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_NE(WPAD_ButtonsHeld(0) & WPAD_BUTTON_B, 0u);
  Unplug();
  EXPECT_EQ(Remote().attachment, WPAD_EXP_NONE);
  EXPECT_EQ(WPAD_ButtonsHeld(0) & WPAD_BUTTON_B, 0u) << "a button of the pad that left is still held";
  // And again: a second pad is taken just the same.
  Plug();
  EXPECT_EQ(Remote().attachment, WPAD_EXP_NUNCHUK);
  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_NE(WPAD_ButtonsDown(0) & WPAD_BUTTON_A, 0u);
}

// Every button of the pad table, pressed and let go on the pad, is pressed and
// let go on the remote; nothing else is.
TEST_F(PadTest, EveryButtonOfTheTable) {
  Plug();
  for (const host::window::PadBinding& binding : host::window::DefaultPad()) {
    const char* name = SDL_GameControllerGetStringForButton(binding.button);
    Button(binding.button, true);
    EXPECT_EQ(WPAD_ButtonsHeld(0), binding.buttons) << name;
    EXPECT_EQ(WPAD_ButtonsDown(0), binding.buttons) << name;
    // SDL holds a released Guide button down for a quarter of a second.
    SDL_JoystickSetVirtualButton(pad_, binding.button, 0);
    EXPECT_TRUE(ScanUntil([] { return WPAD_ButtonsHeld(0) == 0; })) << name;
    EXPECT_EQ(WPAD_ButtonsUp(0), binding.buttons) << name;
  }
  // A quick press between two scans still counts once.
  SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 0);
  Scan();
  EXPECT_NE(WPAD_ButtonsDown(0) & WPAD_BUTTON_A, 0u) << "a tap between two scans was lost";
  // The right trigger is B.
  Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  EXPECT_EQ(WPAD_ButtonsDown(0), static_cast<u32>(WPAD_BUTTON_B));
  Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_EQ(WPAD_ButtonsHeld(0), 0u);
}

class ClassicPadTest : public PadTest {
protected:
  ClassicPadTest() { attachment_ = WPAD_EXP_CLASSIC; }
};

// With --attachment classic the pad is the Classic Controller.
TEST_F(ClassicPadTest, EveryButtonOfTheTable) {
  Plug();
  EXPECT_EQ(Remote().attachment, WPAD_EXP_CLASSIC);
  for (const host::window::PadBinding& binding : host::window::DefaultPad()) {
    Button(binding.button, true);
    EXPECT_EQ(Remote().held, binding.classicButtons) << SDL_GameControllerGetStringForButton(binding.button);
    SDL_JoystickSetVirtualButton(pad_, binding.button, 0);
    EXPECT_TRUE(ScanUntil([this] { return Remote().held == 0; }));
  }
}

// The right stick moves the pointer while held, the left stick is the Nunchuk's
// stick, and the cross steers the ship in the space mode.
TEST_F(PadTest, SticksAndCross) {
  Plug();
  ir_t ir{};
  WPAD_IR(0, &ir);
  const float startX = ir.sx - 200, startY = ir.sy - 250;
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  for (int i = 0; i < 5; ++i) {
    Scan();
  }
  WPAD_IR(0, &ir);
  EXPECT_GT(ir.sx - 200, startX + 20) << "full right did not move the pointer right";
  EXPECT_NEAR(ir.sy - 250, startY, 0.5);
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  WPAD_IR(0, &ir);
  const float restX = ir.sx - 200;
  Scan();
  Scan();
  WPAD_IR(0, &ir);
  EXPECT_FLOAT_EQ(ir.sx - 200, restX) << "the pointer drifts with the stick at rest";
  Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  Scan();
  WPAD_IR(0, &ir);
  EXPECT_LT(ir.sy - 250, startY) << "up did not move the pointer up";
  Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);

  // Left stick: right and left as the ship steers (90 and 270 degrees, full).
  struct Case {
    Sint16 x, y;
    float angle;
  } const cases[] = {{32767, 0, 90.0f}, {-32768, 0, 270.0f}, {0, -32768, 0.0f}, {0, 32767, 180.0f}};
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, c.x);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
    EXPECT_NEAR(Remote().stickAngle, c.angle, 0.5) << c.x << ", " << c.y;
    EXPECT_GT(Remote().stickMagnitude, 0.95f);
  }
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 1000);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -1000);
  EXPECT_EQ(Remote().stickMagnitude, 0.0f) << "a stick at rest must not steer";

  for (const auto& [button, bit] : {std::pair{SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT},
                                    std::pair{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT}}) {
    Button(button, true);
    EXPECT_EQ(WPAD_ButtonsHeld(0), static_cast<u32>(bit));
    Button(button, false);
  }
}

// The remote's motor drives the pad's: on when the game switches it on, off at
// the scan it is switched off; nothing reaches a pad that has left.
TEST_F(PadTest, RumbleReachesThePad) {
  Plug();
  const uint64_t on = frame_;
  WPAD_Rumble(0, 1);
  Scan();
  Scan();
  const uint64_t off = frame_;
  WPAD_Rumble(0, 0);
  ASSERT_EQ(rumbles_.size(), 2u);
  EXPECT_EQ(rumbles_[0].frame, on);
  EXPECT_GT(rumbles_[0].low + rumbles_[0].high, 0);
  EXPECT_EQ(rumbles_[1].frame, off);
  EXPECT_EQ(rumbles_[1].low + rumbles_[1].high, 0);
  WPAD_Rumble(1, 1); // remote 2 has no pad
  EXPECT_EQ(rumbles_.size(), 2u);
  Unplug();
  WPAD_Rumble(0, 1);
  EXPECT_EQ(rumbles_.size(), 2u);
  WPAD_Rumble(0, 0);
}

} // namespace
