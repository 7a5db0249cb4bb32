// The live input every backend feeds: how the player's input meets what a
// script wrote into the remote between two scans.
#include "host/remotes.h"
#include "input/live_input.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

namespace {

// Every scan a frame of its own, unless a test says otherwise.
uint64_t frame = 0;

using host::RemoteInput;
using host::input::Key;
using host::input::LiveInput;

// The first scan connects remote 1 and puts the pointer in the middle; after it a
// script's own lines (here written straight into the remote) stay until the
// player changes the same thing.
TEST(LiveInput, AScriptsStateStaysUntilThePlayerChangesIt) {
  LiveInput live;
  RemoteInput remote;
  live.Apply(remote, ++frame);
  EXPECT_TRUE(remote.connected);
  EXPECT_EQ(remote.x, 320.0f);

  struct Step {
    const char* what;
    void (*script)(RemoteInput&);
    void (*player)(LiveInput&);
    bool (*holds)(const RemoteInput&);
  } const steps[] = {
      {"a disconnect", [](RemoteInput& r) { r.connected = false; }, [](LiveInput&) {},
       [](const RemoteInput& r) { return !r.connected; }},
      {"an attachment", [](RemoteInput& r) { r.attachment = WPAD_EXP_CLASSIC; }, [](LiveInput& l) { l.Attachment(0); },
       [](const RemoteInput& r) { return r.attachment == WPAD_EXP_CLASSIC; }},
      {"a stick", [](RemoteInput& r) { r.stickMagnitude = 1.0f; }, [](LiveInput& l) { l.Sticks(0.05f, 0, 0, 0); },
       [](const RemoteInput& r) { return r.stickMagnitude == 1.0f; }},
      {"a held button", [](RemoteInput& r) { r.held = WPAD_BUTTON_A; },
       [](LiveInput& l) { l.Mouse(host::input::MouseButton::Middle, true); },
       [](const RemoteInput& r) { return r.held == WPAD_BUTTON_A; }},
      {"a pointer", [](RemoteInput& r) { r.x = 10.0f; }, [](LiveInput& l) { l.Key(Key::Tab, false, true, false); },
       [](const RemoteInput& r) { return r.x == 10.0f; }},
  };
  for (const auto& step : steps) {
    step.script(remote);
    step.player(live); // nothing that touches the same thing
    live.Apply(remote, ++frame);
    live.Apply(remote, ++frame);
    EXPECT_TRUE(step.holds(remote)) << step.what;
  }
  // Now the player: a new attachment, a click, a move.
  live.Attachment(WPAD_EXP_NUNCHUK);
  live.Mouse(host::input::MouseButton::Left, true);
  live.Pointer({100.0f, 50.0f});
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.attachment, WPAD_EXP_NUNCHUK);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A | WPAD_BUTTON_B));
  EXPECT_EQ(remote.x, 100.0f);
  live.Mouse(host::input::MouseButton::Left, false);
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_A)) << "the player's release took the script's A";
}

TEST(LiveInput, KeysTapsRepeatsRollAndPower) {
  LiveInput live;
  RemoteInput remote;
  // Down and up between two scans: held for the one scan that follows.
  live.Key(Key::Escape, false, true, false);
  live.Key(Key::Escape, false, false, false);
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_HOME));
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
  // A repeat of a key let go does not press it again.
  live.Key(Key::Space, false, true, true);
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
  // Q held turns the remote a little at every scan, until it is let go.
  EXPECT_EQ(live.Key(Key::Q, false, true, false).action, host::input::HostAction::RollLeft);
  live.Apply(remote, ++frame);
  live.Apply(remote, ++frame);
  EXPECT_FLOAT_EQ(remote.roll, -8.0f);
  live.Key(Key::Q, false, false, false);
  live.Apply(remote, ++frame);
  EXPECT_FLOAT_EQ(remote.roll, -8.0f);
  live.Wheel(1);
  live.Apply(remote, ++frame);
  EXPECT_FLOAT_EQ(remote.roll, 2.0f);
  // The host's own keys hold no button.
  EXPECT_EQ(live.Key(Key::M, false, true, false).buttons, 0u);
  EXPECT_EQ(live.Key(Key::Enter, true, true, false).action, host::input::HostAction::Fullscreen);
  // Each power press reaches the remote once.
  live.PowerPress();
  live.PowerPress();
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.powerPresses, 2);
  remote.powerPresses = 0;
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.powerPresses, 0);
}

// Focus gone to another window: a key, a mouse button, an on-screen control and
// a roll key held then are let go of, and a press not yet scanned still counts once.
TEST(LiveInput, LettingGoReleasesEverythingTheKeyboardMouseAndControlsHold) {
  LiveInput live;
  RemoteInput remote;
  live.Key(Key::Right, false, true, false);
  live.Mouse(host::input::MouseButton::Left, true);
  live.Control("PLUS", true);
  live.Key(Key::E, false, true, false);
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_RIGHT | WPAD_BUTTON_B | WPAD_BUTTON_PLUS));
  live.Key(Key::Escape, false, true, false); // pressed just before the focus went
  live.LetGo();
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_HOME));
  const float roll = remote.roll;
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
  EXPECT_FLOAT_EQ(remote.roll, roll) << "a roll key held when the focus went still turns the remote";
  // The releases that come when the focus is back change nothing.
  live.Key(Key::Right, false, false, false);
  live.Mouse(host::input::MouseButton::Left, false);
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
}

// The home menu scans again within the frame that opens or closes it: what moves
// a step a frame moves once in it, while presses and releases still count.
TEST(LiveInput, ASecondScanInTheSameFrameStepsNothing) {
  LiveInput live;
  RemoteInput remote;
  live.Key(Key::E, false, true, false);
  live.Sticks(0.0f, 0.0f, 1.0f, 0.0f); // aiming right at full speed
  live.Apply(remote, 7);
  const float x = remote.x;
  live.Mouse(host::input::MouseButton::Left, true);
  live.Apply(remote, 7);
  EXPECT_FLOAT_EQ(remote.roll, 4.0f);
  EXPECT_FLOAT_EQ(remote.x, x);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_B));
  live.Apply(remote, 8);
  EXPECT_FLOAT_EQ(remote.roll, 8.0f);
  EXPECT_GT(remote.x, x);
}

// The pad's trigger is B; losing the pad lets go of everything it held.
TEST(LiveInput, ThePadsTriggerAndLosingThePad) {
  LiveInput live;
  RemoteInput remote;
  live.Trigger(0.9f);
  live.Pad(host::input::PadButton::Start, true, false);
  live.Sticks(1.0f, 0.0f, 0.0f, 0.0f);
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_B | WPAD_BUTTON_HOME));
  EXPECT_FLOAT_EQ(remote.stickAngle, 90.0f);
  live.LosePad();
  live.Apply(remote, ++frame);
  EXPECT_EQ(remote.held, 0u);
  EXPECT_EQ(remote.stickMagnitude, 0.0f);
}

} // namespace
