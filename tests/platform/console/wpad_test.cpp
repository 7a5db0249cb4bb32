// The remotes as the game sees them: newly pressed against held buttons, taps,
// absent remotes, probing, the pointer record, attachments, rumble and the
// power button, all fed through the headless backend.
#include "backends/headless/headless.h"
#include "host/backend.h"
#include "host/remotes.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <vector>

namespace {

// The live input and the remotes' state belong to the host, not to the fixture, so both are reset
// before and after each test. Tests either write to host::Input() directly or play a script
// through the backend; in both cases the game's view changes only at WPAD_ScanPads.
class Remotes : public ::testing::Test {
protected:
  host::HeadlessBackend backend;

  void SetUp() override {
    host::ResetInput();
    host::ResetRemotes();
    host::SetBackend(&backend);
    WPAD_Init();
  }
  void TearDown() override {
    // The backend is a member of the fixture, so the host must drop its address before the fixture
    // is destroyed.
    host::SetBackend(nullptr);
    host::ResetRemotes();
    host::ResetInput();
  }
  // A failed ASSERT returns from this helper only: the test is marked as failed, but its body goes
  // on without the script.
  void Play(const char* text) {
    const auto parsed = host::ParseScript(text);
    ASSERT_TRUE(parsed.IsValid()) << parsed.error;
    backend.SetScript(parsed.script);
  }
};

// No frames are presented here, so every scan belongs to frame 0: the test
// changes the live input between scans as a backend would.
TEST_F(Remotes, DownOnlyAtTheScanThatFirstSeesAButtonHeldUntilReleased) {
  // This refers to the live state, so later writes reach the next scan without another lookup.
  // Down and up come from comparing two scans: going from B to B and PLUS gives down PLUS, and
  // going on to PLUS alone gives up B.
  host::RemoteInput& remote = host::Input().remote[0];
  remote.held = WPAD_BUTTON_B;
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_B);
  EXPECT_EQ(WPAD_ButtonsHeld(0), WPAD_BUTTON_B);
  EXPECT_EQ(WPAD_ButtonsUp(0), 0u);
  remote.held = WPAD_BUTTON_B | WPAD_BUTTON_PLUS;
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_PLUS) << "a button held down counts once";
  EXPECT_EQ(WPAD_ButtonsHeld(0), WPAD_BUTTON_B | WPAD_BUTTON_PLUS);
  remote.held = WPAD_BUTTON_PLUS;
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), 0u);
  EXPECT_EQ(WPAD_ButtonsUp(0), WPAD_BUTTON_B);
  // Reading twice without a scan gives the same answer.
  EXPECT_EQ(WPAD_ButtonsUp(0), WPAD_BUTTON_B);
}

TEST_F(Remotes, ATapBetweenTwoScansIsSeenOnce) {
  host::RemoteInput& remote = host::Input().remote[0];
  WPAD_ScanPads();
  // held stays 0 here, so the latch is the only trace of the tap. The scan that takes it reports A
  // as down, and the one after reports A as up, just as for a button that was really held for one
  // scan.
  remote.pressed = WPAD_BUTTON_A; // down and up again before the scan
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_A);
  EXPECT_EQ(remote.pressed, 0u) << "the scan takes the latch";
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), 0u);
  EXPECT_EQ(WPAD_ButtonsUp(0), WPAD_BUTTON_A);
  // Let go and pressed again between scans is a new press although held throughout.
  remote.held = WPAD_BUTTON_A;
  WPAD_ScanPads();
  // held alone would show no change from the scan before; the latch is what makes this a second
  // press.
  remote.pressed = WPAD_BUTTON_A;
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_A);
}

TEST_F(Remotes, AScriptTapIsDownAtItsFrameScanOnly) {
  // A second scan in the same frame (an overlay opened by this press) sees no new press.
  Play("0 tap HOME\n");
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_HOME);
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), 0u);
  // The frame has not advanced, so the script's tap is still held; only its down edge is used up.
  EXPECT_EQ(WPAD_ButtonsHeld(0), WPAD_BUTTON_HOME);
}

TEST_F(Remotes, AbsentRemotesReportNothingAndProbeTellsWhoIsThere) {
  // Scripts count remotes from 1 and the WPAD calls count channels from 0: @2 is channel 1, @3 is
  // channel 2, and a line without @ means channel 0. Pressing buttons on @2 does not connect it.
  Play("0 @2 press A HOME\n0 @3 connect\n0 @3 press A\n0 @3 attach nunchuk\n0 board on\n");
  WPAD_ScanPads();
  // A value that is no expected type, so the check below proves that the probe wrote one.
  u32 type = 99;
  EXPECT_EQ(WPAD_Probe(0, &type), WPAD_ERR_NONE);
  EXPECT_EQ(type, static_cast<u32>(WPAD_EXP_NONE));
  EXPECT_EQ(WPAD_Probe(1, &type), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(WPAD_Probe(2, &type), WPAD_ERR_NONE);
  EXPECT_EQ(type, static_cast<u32>(WPAD_EXP_NUNCHUK));
  // The type pointer is optional, for absent and present channels alike.
  EXPECT_EQ(WPAD_Probe(3, nullptr), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(WPAD_Probe(WPAD_BALANCE_BOARD, nullptr), WPAD_ERR_NONE);
  EXPECT_EQ(WPAD_Probe(5, nullptr), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(WPAD_Probe(-1, nullptr), WPAD_ERR_NO_CONTROLLER);

  EXPECT_EQ(WPAD_ButtonsDown(1), 0u) << "remote 2 holds buttons but is not connected";
  EXPECT_EQ(WPAD_ButtonsHeld(1), 0u);
  EXPECT_EQ(WPAD_Data(1)->err, WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(WPAD_ButtonsDown(2), WPAD_BUTTON_A);
  // Channels that are no remote still get a record that can be read, with no buttons in it, so a
  // caller need not check for null.
  for (int chan : {-1, 4, 7}) {
    EXPECT_EQ(WPAD_ButtonsDown(chan), 0u);
    EXPECT_EQ(WPAD_ButtonsHeld(chan), 0u);
    ASSERT_NE(WPAD_Data(chan), nullptr);
    EXPECT_EQ(WPAD_Data(chan)->btns_h, 0u);
  }
}

TEST_F(Remotes, ARemoteThatLeavesWhileHoldingReportsNothingAndComesBackClean) {
  host::RemoteInput& remote = host::Input().remote[0];
  remote.held = WPAD_BUTTON_B;
  WPAD_ScanPads();
  // Losing the remote is not a release: B was held at the last scan, yet up stays 0. The
  // remembered buttons are forgotten too, which is why B counts as down on return.
  remote.connected = false;
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsHeld(0), 0u);
  EXPECT_EQ(WPAD_ButtonsDown(0), 0u);
  EXPECT_EQ(WPAD_ButtonsUp(0), 0u);
  remote.connected = true;
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_B) << "held on return: newly pressed for the game";
}

TEST_F(Remotes, PointerRecordIsDrawingCoordinatesPlusTheOffsetAndRollIsTheAngle) {
  const struct {
    float x, y, roll;
    int valid;
  } cases[] = {
      {320.0f, 240.0f, 0.0f, 1}, {0.0f, -37.0f, -40.0f, 1}, {639.5f, 510.0f, 90.0f, 1},
      {-1.0f, 100.0f, 0.0f, 0},  {100.0f, 600.0f, 0.0f, 0},
  };
  // The offset is added whether or not the pointer is valid: x -1 still gives sx 199. The valid
  // range reaches beyond 0 to 480 vertically, as -37 and 510 are accepted while 600 is not.
  for (const auto& c : cases) {
    host::RemoteInput& remote = host::Input().remote[0];
    remote.x = c.x;
    remote.y = c.y;
    remote.roll = c.roll;
    WPAD_ScanPads();
    ir_t ir{};
    WPAD_IR(0, &ir);
    EXPECT_FLOAT_EQ(ir.sx, c.x + 200.0f);
    EXPECT_FLOAT_EQ(ir.sy, c.y + 250.0f);
    EXPECT_FLOAT_EQ(ir.angle, c.roll);
    EXPECT_EQ(ir.valid, c.valid) << c.x << "," << c.y;
  }
  // Changing the live state without a scan changes nothing the game reads.
  host::Input().remote[0].x = 5.0f;
  ir_t ir{};
  WPAD_IR(0, &ir);
  // The last case left x at 100; the live value 5 would have given 205.
  EXPECT_FLOAT_EQ(ir.sx, 100.0f + 200.0f);
}

TEST_F(Remotes, AnAbsentRemoteKeepsItsLastPointer) {
  host::RemoteInput& remote = host::Input().remote[1];
  remote.connected = true;
  remote.x = 50.0f;
  remote.y = 60.0f;
  WPAD_ScanPads();
  // The pointer moves in the same step as the remote leaves, so the scan has to ignore the new
  // position: the record stays at 50 + 200 and 60 + 250 instead of 500 and 550.
  remote.connected = false;
  remote.x = 300.0f;
  remote.y = 300.0f;
  WPAD_ScanPads();
  ir_t ir{};
  WPAD_IR(1, &ir);
  EXPECT_EQ(ir.valid, 0);
  EXPECT_FLOAT_EQ(ir.sx, 250.0f);
  EXPECT_FLOAT_EQ(ir.sy, 310.0f);
}

TEST_F(Remotes, AttachmentsReportTheirButtonsAndStickOnlyWhileAttached) {
  host::RemoteInput& remote = host::Input().remote[0];
  // Buttons of all three kinds are held throughout, and only the attachment changes. In wpad.h the
  // nunchuk's C shares its bit with the classic controller's LEFT, so that bit also passes with a
  // classic controller attached.
  remote.held = WPAD_NUNCHUK_BUTTON_C | WPAD_CLASSIC_BUTTON_RIGHT | WPAD_BUTTON_A;
  remote.stickAngle = 90.0f;
  remote.stickMagnitude = 0.95f;
  const struct {
    int attachment;
    u32 held;
    // The stick's live magnitude stays 0.95; it must read as 0 unless a nunchuk is attached.
    float nunchukMagnitude;
  } cases[] = {
      {WPAD_EXP_NONE, WPAD_BUTTON_A, 0.0f},
      {WPAD_EXP_NUNCHUK, WPAD_BUTTON_A | WPAD_NUNCHUK_BUTTON_C, 0.95f},
      {WPAD_EXP_CLASSIC, WPAD_BUTTON_A | WPAD_NUNCHUK_BUTTON_C | WPAD_CLASSIC_BUTTON_RIGHT, 0.0f},
  };
  for (const auto& c : cases) {
    remote.attachment = c.attachment;
    WPAD_ScanPads();
    EXPECT_EQ(WPAD_ButtonsHeld(0), c.held) << "attachment " << c.attachment;
    EXPECT_EQ(WPAD_Data(0)->exp.type, c.attachment);
    expansion_t exp{};
    WPAD_Expansion(0, &exp);
    EXPECT_EQ(exp.type, c.attachment);
    EXPECT_FLOAT_EQ(exp.nunchuk.js.mag, c.nunchukMagnitude);
    if (c.attachment == WPAD_EXP_NUNCHUK) {
      EXPECT_FLOAT_EQ(exp.nunchuk.js.ang, 90.0f);
    }
  }
}

TEST_F(Remotes, RumbleSwitchesAreLoggedWithFrameAndChannelAndOnlyOnConnectedRemotes) {
  Play("0 @3 connect\n");
  WPAD_ScanPads();
  EXPECT_EQ(WPAD_Rumble(0, 1), WPAD_ERR_NONE);
  EXPECT_EQ(WPAD_Rumble(0, 1), WPAD_ERR_NONE); // already running: no change
  EXPECT_EQ(WPAD_Rumble(2, 1), WPAD_ERR_NONE);
  EXPECT_EQ(WPAD_Rumble(1, 1), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(WPAD_Rumble(9, 1), WPAD_ERR_NO_CONTROLLER);
  EXPECT_TRUE(host::IsRumbling(0));
  EXPECT_FALSE(host::IsRumbling(1));
  EXPECT_EQ(WPAD_Rumble(0, 0), WPAD_ERR_NONE);
  EXPECT_FALSE(host::IsRumbling(0));
  // A remote that leaves stops its motor.
  host::Input().remote[2].connected = false;
  // The motor stops at the scan that notices the missing remote, and this stop is logged like one
  // the game asked for.
  WPAD_ScanPads();
  EXPECT_FALSE(host::IsRumbling(2));

  // Only real changes are logged, in call order: the repeated start on channel 0 and the refused
  // channels 1 and 9 leave no entry, and the last entry comes from the scan.
  const std::vector<std::tuple<int, bool>> expected{{0, true}, {2, true}, {0, false}, {2, false}};
  ASSERT_EQ(backend.RumbleLog().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(backend.RumbleLog()[i].channel, std::get<0>(expected[i])) << i;
    EXPECT_EQ(backend.RumbleLog()[i].isOn, std::get<1>(expected[i])) << i;
    EXPECT_EQ(backend.RumbleLog()[i].frame, 0u);
  }
}

// The callback is a plain function without a context argument, so its calls are collected outside
// the fixture and must be cleared by the test that uses them.
std::vector<s32> powerCalls;
void RecordPower(s32 chan) {
  powerCalls.push_back(chan);
}

TEST_F(Remotes, PowerPressesCallTheCallbackWithTheChannelAtTheNextScan) {
  powerCalls.clear();
  WPAD_SetPowerButtonCallback(RecordPower);
  Play("0 @2 connect\n0 @2 power\n0 power\n0 power\n0 @4 power\n");
  WPAD_ScanPads();
  // Delivery goes by channel, not by script order: remote 2 is pressed first, yet both presses of
  // remote 1 come before it.
  EXPECT_EQ(powerCalls, (std::vector<s32>{0, 0, 1})) << "remote 4 is not connected";
  WPAD_ScanPads();
  EXPECT_EQ(powerCalls.size(), 3u) << "each press is delivered once";
  WPAD_SetPowerButtonCallback(nullptr);
  host::Input().remote[0].powerPresses = 1;
  WPAD_ScanPads();
  EXPECT_EQ(powerCalls.size(), 3u);
  EXPECT_EQ(host::Input().remote[0].powerPresses, 0) << "without a callback the press is dropped";
}

TEST_F(Remotes, DataFormatIsKeptPerChannel) {
  EXPECT_EQ(host::DataFormat(1), WPAD_FMT_BTNS);
  EXPECT_EQ(WPAD_SetDataFormat(1, WPAD_FMT_BTNS_ACC_IR), WPAD_ERR_NONE);
  EXPECT_EQ(host::DataFormat(1), WPAD_FMT_BTNS_ACC_IR);
  EXPECT_EQ(host::DataFormat(0), WPAD_FMT_BTNS);
  // A channel or a format out of range is refused with an error.
  EXPECT_NE(WPAD_SetDataFormat(4, WPAD_FMT_BTNS_ACC_IR), WPAD_ERR_NONE);
  EXPECT_NE(WPAD_SetDataFormat(0, 7), WPAD_ERR_NONE);
}

TEST_F(Remotes, TheFrameCallbackRunsOnceAFrameAfterTheScriptAndHasTheLastWord) {
  Play("0 point 10 10\n");
  std::vector<uint64_t> frames;
  // The callback changes only y, so the result shows both sources: x 10 from the script gives 210,
  // and y 99 in place of the script's 10 gives 349.
  backend.OnFrame([&](uint64_t frame, host::InputState& in) {
    frames.push_back(frame);
    in.remote[0].y = 99.0f;
  });
  WPAD_ScanPads();
  WPAD_ScanPads();
  // Both scans belong to frame 0, so the second one must not run the callback again.
  EXPECT_EQ(frames, std::vector<uint64_t>{0});
  ir_t ir{};
  WPAD_IR(0, &ir);
  EXPECT_FLOAT_EQ(ir.sx, 210.0f);
  EXPECT_FLOAT_EQ(ir.sy, 349.0f);
}

} // namespace
