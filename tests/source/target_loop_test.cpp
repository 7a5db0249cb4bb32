// The target game loop on scripted input: how a game ends (misses, time, PLUS),
// what a shot hits, rumble timing, and which buttons count inside a game.
#include "game_fixture.h"
#include "host/backend.h"
#include "host/remotes.h"

#include <wiiuse/wpad.h>

#include <cstdlib>

namespace gametest {
namespace {

// Far below every place a target can be spawned in modes 1 and 6.
constexpr float kMissX = 630, kMissY = 475;

class TargetLoopTest : public GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    ReadyForTargetGame();
    srand(1);
  }
  // Rumble switches of remote 1, frames counted from the start of the test.
  std::vector<std::pair<int, bool>> Rumbles() const {
    std::vector<std::pair<int, bool>> out;
    for (const host::RumbleChange& r : Backend().RumbleLog()) {
      if (r.channel == 0) {
        out.emplace_back(static_cast<int>(r.frame - base), r.isOn);
      }
    }
    return out;
  }
  // Aims at the middle of slot i's target and presses B.
  static void ShootAt(host::InputState& in, int i) {
    Point(in, static_cast<float>(x[i] + 40), static_cast<float>(y[i] + 40));
    in.remote[0].held = WPAD_BUTTON_B;
  }
};

TEST_F(TargetLoopTest, ThreeMissesEndTheGameShowingOneIcon) {
  Drive([](int f, host::InputState& in) {
    Point(in, kMissX, kMissY);
    in.remote[0].held = (f == 1 || f == 3 || f == 5) ? WPAD_BUTTON_B : 0;
  });
  TargetGames(gwd);
  EXPECT_EQ(health, 0);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(FramesSinceStart(), 6); // frames 0 ... 5; the game ends after the third miss is shown
  const host::Picture& last = Backend().LastPicture();
  EXPECT_EQ(PixelAt(last, 508, 8), kBullet);
  EXPECT_NE(PixelAt(last, 528, 8), kBullet);
}

TEST_F(TargetLoopTest, ShotOverTwoTargetsRemovesOnlyTheLowerSlot) {
  bool wasLowerRemoved = false, wasUpperKept = false;
  Drive([&](int f, host::InputState& in) {
    in.remote[0].held = 0;
    if (f == 1) {
      // Put slot 3's target exactly over slot 1's before the shot, and slot 0's out of the way.
      x[0] = -500;
      Target[0]->SetPosition(x[0], y[0]);
      x[3] = x[1];
      y[3] = y[1];
      Target[3]->SetPosition(x[3], y[3]);
      ShootAt(in, 1);
    }
    if (f == 2) {
      wasLowerRemoved = !talive[1];
      wasUpperKept = talive[3];
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  TargetGames(gwd);
  EXPECT_TRUE(wasLowerRemoved);
  EXPECT_TRUE(wasUpperKept);
  EXPECT_EQ(score, 1);
  EXPECT_EQ(health, 3);
  // The empty slot was refilled in the frame after the hit.
  EXPECT_TRUE(talive[1]);
}

TEST_F(TargetLoopTest, InvisibleCrosshairStillHits) {
  Aim->SetTransparency(0); // what the menu does for the invisible crosshair
  Drive([](int f, host::InputState& in) {
    in.remote[0].held = 0;
    if (f == 1) {
      ShootAt(in, 0);
    }
    if (f == 3) {
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  TargetGames(gwd);
  EXPECT_EQ(score, 1);
  EXPECT_EQ(health, 3);
}

TEST_F(TargetLoopTest, HitRumblesForSixFrames) {
  struct Case {
    const char* what;
    std::vector<int> hits;
    std::vector<std::pair<int, bool>> switches;
  } const cases[] = {
      {"one hit", {2}, {{2, true}, {8, false}}},
      {"hit during a rumble starts the count again", {2, 5}, {{2, true}, {11, false}}},
  };
  for (const Case& c : cases) {
    SetUp();
    Drive([&](int f, host::InputState& in) {
      in.remote[0].held = 0;
      for (int h : c.hits) {
        if (f == h) {
          ShootAt(in, 0);
        }
      }
      if (f == 20) {
        in.remote[0].held = WPAD_BUTTON_PLUS;
      }
    });
    TargetGames(gwd);
    // Only changes of the motor are recorded: a second start while it runs is not one.
    EXPECT_EQ(Rumbles(), c.switches) << c.what;
    EXPECT_EQ(score, static_cast<int>(c.hits.size())) << c.what;
    EXPECT_EQ(rumblecounter, 0) << c.what;
    TearDown();
  }
}

TEST_F(TargetLoopTest, RumbleOffNeverStartsTheMotor) {
  rumble = 0;
  Drive([](int f, host::InputState& in) {
    in.remote[0].held = 0;
    if (f == 2) {
      ShootAt(in, 0);
    }
    if (f == 4) {
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  TargetGames(gwd);
  EXPECT_EQ(score, 1);
  EXPECT_EQ(rumblecounter, 0);
  for (const auto& r : Rumbles()) {
    EXPECT_FALSE(r.second) << "motor started at frame " << r.first;
  }
}

TEST_F(TargetLoopTest, GameEndingSoonAfterAHitLeavesTheMotorStopped) {
  Drive([](int f, host::InputState& in) {
    in.remote[0].held = 0;
    if (f == 1) {
      ShootAt(in, 0);
    }
    if (f == 3) {
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  TargetGames(gwd);
  EXPECT_FALSE(host::IsRumbling(0));
  EXPECT_EQ(rumblecounter, 3); // counted in frames 1 and 2, kept when the game ends
}

TEST_F(TargetLoopTest, TimeLimitEndsTheGameAfterItsLimitPlusOneFrames) {
  for (int limit : {1, 10, 57}) {
    SetUp();
    maxtime = limit;
    Drive([](int, host::InputState& in) { Point(in, kMissX, kMissY); });
    TargetGames(gwd);
    EXPECT_EQ(FramesSinceStart(), limit + 1) << limit;
    EXPECT_EQ(timeing, limit + 1);
    EXPECT_EQ(health, 3);
    TearDown();
  }
}

TEST_F(TargetLoopTest, WithoutTimeLimitTimeNeverEndsTheGame) {
  Drive([](int f, host::InputState& in) { in.remote[0].held = f == 300 ? WPAD_BUTTON_PLUS : 0; });
  TargetGames(gwd);
  EXPECT_EQ(FramesSinceStart(), 300);
  EXPECT_EQ(timeing, 0);
}

TEST_F(TargetLoopTest, PlusWithBEndsTheGameBeforeTheShot) {
  for (bool isOnTarget : {true, false}) {
    SetUp();
    Drive([isOnTarget](int f, host::InputState& in) {
      in.remote[0].held = 0;
      if (f == 1) {
        if (isOnTarget) {
          ShootAt(in, 0);
        } else {
          Point(in, kMissX, kMissY);
        }
        in.remote[0].held = WPAD_BUTTON_B | WPAD_BUTTON_PLUS;
      }
    });
    TargetGames(gwd);
    EXPECT_EQ(score, 0) << isOnTarget;
    EXPECT_EQ(health, 3) << isOnTarget;
    EXPECT_EQ(FramesSinceStart(), 1) << isOnTarget;
    TearDown();
  }
}

TEST_F(TargetLoopTest, ClassicControllerPlusAndHomeDoNothingInAGame) {
  bool isStillPlaying = false;
  Drive([&](int f, host::InputState& in) {
    in.remote[0].attachment = WPAD_EXP_CLASSIC;
    Point(in, kMissX, kMissY);
    in.remote[0].held = 0;
    if (f == 1) {
      in.remote[0].held = WPAD_CLASSIC_BUTTON_HOME;
    }
    if (f == 3) {
      in.remote[0].held = WPAD_CLASSIC_BUTTON_PLUS;
    }
    if (f == 5) {
      isStillPlaying = true;
      in.remote[0].held = WPAD_BUTTON_B;
    }
    if (f == 7 || f == 9) {
      in.remote[0].held = WPAD_BUTTON_B;
    }
    if (f == 40) {
      // Only reached when something swallowed the misses: close an overlay, then leave.
      in.remote[0].held = WPAD_BUTTON_HOME;
    }
    if (f == 45) {
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  TargetGames(gwd);
  EXPECT_TRUE(isStillPlaying);
  EXPECT_EQ(health, 0);
  EXPECT_EQ(FramesSinceStart(), 10);
}

TEST_F(TargetLoopTest, HomeOpensTheOverlayAndItsFramesDoNotCountAsTime) {
  maxtime = 10;
  Drive([](int f, host::InputState& in) {
    Point(in, kMissX, kMissY);
    in.remote[0].held = 0;
    if (f == 2 || f == 7) {
      in.remote[0].held = WPAD_BUTTON_HOME; // opens the overlay, then closes it
    }
  });
  TargetGames(gwd);
  // The overlay showed frames 2 ... 6; the game's eleven frames come on top.
  EXPECT_EQ(FramesSinceStart(), 16);
  EXPECT_EQ(timeing, 11);
  EXPECT_EQ(health, 3);
}

} // namespace
} // namespace gametest
