// The health row and the crosshair update that every loop shares.
#include "game_fixture.h"
#include "host/backend.h"
#include "host/session.h"
#include "host/remotes.h"

#include <wiiuse/wpad.h>

namespace gametest {
namespace {

struct HealthCase {
  int health;
  bool icons[3]; // at x 500, 520, 540
};

class DrawHealthTest : public GameTest, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(DrawHealthTest, DrawsOneToThreeIconsFromTheLeft) {
  const HealthCase c = GetParam();
  gwd->Flush(); // start from an empty drawing buffer
  DrawHealth(Health, c.health);
  gwd->Flush();
  const host::Picture& shown = Backend().LastPicture();
  ASSERT_GT(shown.width, 0);
  for (int k = 0; k < 3; k++) {
    const bool isIcon = PixelAt(shown, 508.0f + 20 * k, 8.0f) == kBullet;
    EXPECT_EQ(isIcon, c.icons[k]) << "health " << c.health << ", icon " << k;
  }
  // The sprite stays where it was drawn last.
  const int lastX = c.icons[2] ? 540 : c.icons[1] ? 520 : 500;
  EXPECT_EQ(Health->GetX(), lastX);
  EXPECT_EQ(Health->GetY(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, DrawHealthTest,
                         ::testing::Values(HealthCase{-2, {true, false, false}}, HealthCase{0, {true, false, false}},
                                           HealthCase{1, {true, false, false}}, HealthCase{2, {true, true, false}},
                                           HealthCase{3, {true, true, true}}, HealthCase{7, {true, true, true}}));

TEST_F(GameTest, CrosshairIsCentredOnThePointerAndTurnsWithTheRemote) {
  Aim->SetImage(crosshair1, 0, 0);
  Aim->SetTransparency(255);
  Drive([](int, host::InputState& in) {
    Point(in, 300, 200);
    in.remote[0].roll = 40;
  });
  WPAD_ScanPads();
  UpdateCrosshair(Aim);
  EXPECT_FLOAT_EQ(Aim->GetX(), 300 - kCrosshairSize / 2);
  EXPECT_FLOAT_EQ(Aim->GetY(), 200 - kCrosshairSize / 2);
  // The engine shows twice the stored rotation: half the roll turns it by the roll.
  EXPECT_FLOAT_EQ(Aim->GetRotation(), 20.0f);
  gwd->Flush();
  EXPECT_EQ(PixelAt(Backend().LastPicture(), 300, 200), (Rgb{0, 255, 255}));
}

TEST_F(GameTest, OnlyTheFirstRemotesPowerButtonSwitchesOff) {
  std::vector<host::Leave> requests;
  host::SetLeaveHook([&](host::Leave what) { requests.push_back(what); });
  for (s32 chan : {1, 2, 3}) {
    doPadPowerOff(chan);
  }
  EXPECT_TRUE(requests.empty());
  doPadPowerOff(0);
  host::SetLeaveHook(nullptr);
  EXPECT_EQ(requests, std::vector<host::Leave>{host::Leave::PowerOff});
}

} // namespace
} // namespace gametest
