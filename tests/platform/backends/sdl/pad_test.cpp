// Gamepads through the real window backend: SDL's virtual joysticks, offered as
// game controllers, are plugged in and out while the backend runs (off screen,
// SDL's dummy video driver), and the remote's state is read back through the
// console's own WPAD calls: every button of the pad table, both sticks, the
// trigger, the cross, hot-plug, and rumble seen by the pad's rumble callback,
// both when a test switches the remote's motor and when the game itself does
// (a target mode and the home menu played on the pad).
#include "backends/sdl/window_map.h"
#include "backends/window.h"
#include "game_fixture.h"
#include "hbmenuhead.h"
#include "host/backend.h"
#include "host/remotes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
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
    host::OpenedWindow window = host::CreateWindowBackend(options);
    ASSERT_NE(window.backend, nullptr) << window.error;
    backend_ = std::move(window.backend);
    host::SetBackend(backend_.get());
    WPAD_Init();
    Scan();
  }
  void TearDown() override {
    Unplug();
    host::SetBackend(nullptr);
    backend_.reset();
  }

  // One remote scan, as the game makes at the top of a frame: a frame of its own
  // (the stick aims a step a frame, not a step a scan).
  void Scan() {
    host::ContinueFrameCount(host::FramesPresented() + 1);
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
  for (int b = 0; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++b) {
    const auto button = static_cast<SDL_GameControllerButton>(b);
    const uint32_t buttons = host::window::ButtonsForPad(button, false);
    if (buttons == 0) {
      continue;
    }
    const char* name = SDL_GameControllerGetStringForButton(button);
    Button(button, true);
    EXPECT_EQ(WPAD_ButtonsHeld(0), buttons) << name;
    EXPECT_EQ(WPAD_ButtonsDown(0), buttons) << name;
    // SDL holds a released Guide button down for a quarter of a second.
    SDL_JoystickSetVirtualButton(pad_, button, 0);
    EXPECT_TRUE(ScanUntil([] { return WPAD_ButtonsHeld(0) == 0; })) << name;
    EXPECT_EQ(WPAD_ButtonsUp(0), buttons) << name;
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
  for (int b = 0; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++b) {
    const auto button = static_cast<SDL_GameControllerButton>(b);
    const uint32_t buttons = host::window::ButtonsForPad(button, true);
    if (buttons == 0) {
      continue;
    }
    Button(button, true);
    EXPECT_EQ(Remote().held, buttons) << SDL_GameControllerGetStringForButton(button);
    SDL_JoystickSetVirtualButton(pad_, button, 0);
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

// The game playing on the pad: the shell's start-up of the game tests (fixture
// pictures on a card of its own, sprites, the game window), the window backend
// with a virtual pad, and a script that works the pad frame by frame while a
// game runs. The game numbers its frames; the script and the rumble callback see
// them counted from the start of the game.
class PadGameTest : public PadTest {
protected:
  // Opens the game tests' fixture to this one: the shell's start-up and its globals.
  struct GameShell : gametest::GameTest {
    using GameTest::gwd;
    using GameTest::ReadyForTargetGame;
    using GameTest::SetUp;
    using GameTest::SetUpTestSuite;
    void TestBody() override {}
  };
  // Between the game's scans and the window backend: the script moves the pad
  // before the backend reads it. Everything else goes to the backend unchanged.
  class ScriptedPad : public host::Backend {
  public:
    ScriptedPad(host::Backend& backend, std::function<void(uint64_t)> script)
        : backend_(backend), script_(std::move(script)) {}
    void PollInput(uint64_t frame) override {
      script_(frame);
      backend_.PollInput(frame);
    }
    void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
      backend_.Present(rgba, width, height, frame);
    }
    void WaitRetrace() override { backend_.WaitRetrace(); }
    void Rumble(int chan, bool isOn) override { backend_.Rumble(chan, isOn); }

  private:
    host::Backend& backend_;
    std::function<void(uint64_t)> script_;
  };

  static void SetUpTestSuite() { GameShell::SetUpTestSuite(); }
  void SetUp() override {
    shell_.SetUp();
    PadTest::SetUp();
    WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);
    shell_.ReadyForTargetGame();
    srand(1);
  }

  // Where remote 1 points, in drawing coordinates, as the crosshair is placed.
  SDL_FPoint Pointer() {
    ir_t ir{};
    WPAD_IR(0, &ir);
    return {ir.sx - 200, ir.sy - 250};
  }
  // Brings the pointer within a frame's step of (x, y) with the right stick, one axis after the other.
  void AimWithStick(float x, float y) {
    for (int i = 0; i < 200 && std::abs(Pointer().x - x) > 9; ++i) {
      Axis(SDL_CONTROLLER_AXIS_RIGHTX, Pointer().x < x ? 32767 : -32768);
    }
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    for (int i = 0; i < 200 && std::abs(Pointer().y - y) > 9; ++i) {
      Axis(SDL_CONTROLLER_AXIS_RIGHTY, Pointer().y < y ? 32767 : -32768);
    }
    Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
  }
  // Plays one target game: `script` gets each scan's frame counted from the
  // game's first; the rumble callback records the same numbers.
  void PlayTargetGame(const std::function<void(int)>& script) {
    const uint64_t start = host::FramesPresented();
    ScriptedPad scripted(*backend_, [&](uint64_t frame) {
      frame_ = frame - start;
      script(static_cast<int>(frame_));
    });
    host::SetBackend(&scripted);
    TargetGames(GameShell::gwd);
    host::SetBackend(backend_.get());
  }
  // The motor switches the pad saw: frame and whether it was switched on.
  std::vector<std::pair<int, bool>> Switches() const {
    std::vector<std::pair<int, bool>> out;
    for (const RumbleCall& call : rumbles_) {
      out.emplace_back(static_cast<int>(call.frame), call.low + call.high > 0);
    }
    return out;
  }

  GameShell shell_;
};

// The game's own rumble reaches the pad: a hit on a target's centre with rumble
// on starts the motor in the hit's frame and stops it six frames later (a hit
// during the rumble counts the six frames again, the game's end stops it
// early); the home menu gives a seven-frame pulse when the hand reaches one of
// its buttons, whatever the game's option says. All of it worked on the pad:
// B shoots, START opens and closes the home menu, BACK (PLUS) ends the game.
TEST_F(PadGameTest, TheGamesRumbleReachesThePad) {
  constexpr int kNone = -1;
  struct Case {
    const char* what;
    int rumbleOption;
    std::vector<int> shots;  // frames of a B press on a target's centre
    int homeOpen, homeClose; // frames of the START presses, or kNone
    int plus;                // the frame that ends the game
    std::vector<std::pair<int, bool>> switches;
  } const cases[] = {
      {"a hit rumbles for six frames", 1, {2}, kNone, kNone, 20, {{2, true}, {8, false}}},
      {"a hit during the rumble starts the six frames again", 1, {2, 5}, kNone, kNone, 20, {{2, true}, {11, false}}},
      {"the game's end stops the rumble", 1, {2}, kNone, kNone, 4, {{2, true}, {4, false}}},
      {"rumble off: a hit leaves the pad still", 0, {2}, kNone, kNone, 10, {}},
      // The home menu's first pass is made in the frame of the press, the seventh after it switches off.
      {"the home menu's hand on a button", 0, {}, 3, 14, 18, {{3, true}, {10, false}}},
      {"a hit, then the home menu", 1, {2}, 9, 20, 24, {{2, true}, {8, false}, {9, true}, {16, false}}},
  };
  bool isFirst = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!isFirst) {
      TearDown();
      SetUp();
    }
    isFirst = false;
    Plug();
    rumble = c.rumbleOption;
    if (c.homeOpen != kNone) {
      // The hand on the Reset button (104 pixels square at 360, 200) when the menu opens.
      AimWithStick(412, 252);
      ASSERT_NEAR(Pointer().x, 412, 9);
      ASSERT_NEAR(Pointer().y, 252, 9);
    }
    const SDL_FPoint aim = Pointer();
    rumbles_.clear();
    PlayTargetGame([&](int f) {
      const auto isIn = [f](const std::vector<int>& frames) {
        return std::find(frames.begin(), frames.end(), f) != frames.end();
      };
      if (isIn(c.shots)) {
        // Slot 0's 80 x 80 target centred under the crosshair; it stays put in the still mode.
        talive[0] = true;
        x[0] = static_cast<int>(aim.x) - 40;
        y[0] = static_cast<int>(aim.y) - 40;
      }
      SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_B, isIn(c.shots) ? 1 : 0);
      SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_START, f == c.homeOpen || f == c.homeClose ? 1 : 0);
      SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_BACK, f == c.plus ? 1 : 0);
    });
    EXPECT_EQ(score, static_cast<int>(c.shots.size())) << "a shot missed its target";
    EXPECT_EQ(health, 3);
    EXPECT_EQ(Switches(), c.switches);
    EXPECT_FALSE(host::IsRumbling(0)) << "the rumble outlasted the game";
  }
}

} // namespace
