// The target games, the front menu and the home menu play their sounds in the
// very frame of each event: a hit where the score rises, a miss where health
// falls, each end of a game with its own sound, the menu's steps and START, and
// the home menu's open, close, hover (where the remote rumbles) and leave.
#include "game_fixture.h"
#include "sound_recorder.h"

#include "hbmenuhead.h"
#include "host/backend.h"
#include "host/session.h"
#include "host/remotes.h"

#include <wiiuse/wpad.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace gametest {
namespace {

using soundtest::CounterTrace;
using soundtest::Heard;
using soundtest::SoundRecorder;

// Far below every place a target can be spawned.
constexpr float kMissX = 630, kMissY = 475;

class ShellSoundsTest : public GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    ReadyForTargetGame();
    srand(3);
  }
  std::set<int> RumbleStarts() const {
    std::set<int> frames;
    for (const host::RumbleChange& r : Backend().RumbleLog()) {
      if (r.channel == 0 && r.isOn) {
        frames.insert(static_cast<int>(r.frame - base));
      }
    }
    return frames;
  }
};

TEST_F(ShellSoundsTest, ATargetGameSoundsEveryShotHitMissAndTheEnd) {
  SoundRecorder recorder(host::FramesPresented());
  CounterTrace scores, healths;
  std::set<int> shots, aimedAtTargets;
  Drive([&](int f, host::InputState& in) {
    scores.Note(f, score);
    healths.Note(f, health);
    in.remote[0].held = 0;
    if (f % 4 != 1) {
      return;
    }
    // Two shots at a standing target, then one at nothing, until health is gone.
    in.remote[0].held = WPAD_BUTTON_B;
    shots.insert(f);
    Point(in, kMissX, kMissY);
    if ((f / 4) % 3 != 2) {
      for (int i = 0; i < 5; ++i) {
        if (talive[i]) {
          Point(in, static_cast<float>(x[i] + 40), static_cast<float>(y[i] + 40));
          aimedAtTargets.insert(f);
          break;
        }
      }
    }
  });
  TargetGames(gwd);
  const int last = FramesSinceStart() - 1; // the loop ends after showing its last frame
  scores.Finish(last, score);
  healths.Finish(last, health);

  EXPECT_EQ(health, 0);
  EXPECT_GE(score, 2);
  EXPECT_EQ(recorder.FramesOf({"shot"}), shots);
  EXPECT_EQ(recorder.FramesOf({"hit"}), scores.Rises());
  EXPECT_EQ(recorder.FramesOf({"hit"}), aimedAtTargets);
  EXPECT_EQ(recorder.FramesOf({"miss"}), healths.Falls());
  EXPECT_EQ(recorder.FramesOf({"miss"}).size(), 3u);
  // The remote rumbles at hits; each of those frames is heard.
  for (const int frame : RumbleStarts()) {
    EXPECT_TRUE(recorder.FramesOf({"hit"}).contains(frame)) << frame;
  }
  ASSERT_GE(recorder.heard.size(), 3u);
  // The third miss ends the game in its own frame: shot, miss, end.
  const std::vector<Heard> end(recorder.heard.end() - 3, recorder.heard.end());
  EXPECT_EQ(end, (std::vector<Heard>{{last, "shot"}, {last, "miss"}, {last, "end-health"}}));
}

TEST_F(ShellSoundsTest, TimeUpAndPlusEndTargetGamesWithTheirOwnSounds) {
  struct Case {
    const char* what;
    int timeLimit;
    int plusFrame; // -1: none
    std::vector<Heard> expected;
  } const cases[] = {
      // With a limit of 30 frames the count passes it in the game's 31st frame.
      {"time up", 30, -1, {{30, "end-time"}}},
      {"PLUS", 0, 6, {{6, "end-plus"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTest::SetUp();
    ReadyForTargetGame();
    maxtime = c.timeLimit;
    SoundRecorder recorder(host::FramesPresented());
    Drive([&](int f, host::InputState& in) { in.remote[0].held = f == c.plusFrame ? WPAD_BUTTON_PLUS : 0; });
    TargetGames(gwd);
    EXPECT_EQ(recorder.heard, c.expected);
  }
}

TEST_F(ShellSoundsTest, TheMenuSoundsASteppedSettingAndStart) {
  SoundRecorder recorder(host::FramesPresented());
  Drive([&](int f, host::InputState& in) {
    in.remote[0].held = 0;
    Point(in, kMissX, kMissY);
    if (f == 2 || f == 6) {
      // Row 1's right arrow: the crosshair steps.
      Point(in, kRightArrowX + kArrowSize / 2.0f, static_cast<float>(RowY(1)) + kArrowSize / 2.0f);
      in.remote[0].held = WPAD_BUTTON_B;
    } else if (f == 4) {
      // A click on nothing is silent.
      in.remote[0].held = WPAD_BUTTON_B;
    } else if (f == 8) {
      Point(in, 320.0f, 35.0f + kStartHeight / 2.0f);
      in.remote[0].held = WPAD_BUTTON_B;
    }
  });
  Menu(gwd);
  EXPECT_EQ(recorder.heard, (std::vector<Heard>{{2, "menu-step"}, {6, "menu-step"}, {8, "menu-start"}}));
}

TEST_F(ShellSoundsTest, TheHomeMenuSoundsOpenHoverLeaveAndClose) {
  std::vector<int> leaves;
  const uint64_t start = host::FramesPresented();
  host::SetLeaveHook([&](host::Leave) { leaves.push_back(static_cast<int>(host::FramesPresented() - start)); });
  SoundRecorder recorder(start);
  // Centres of the page's buttons with the overlay's own pictures.
  constexpr float kButtonY = 252, kResetX = 412, kLoaderX = 62, kPageX = 320, kPageY = 150;
  Drive([&](int f, host::InputState& in) {
    in.remote[0].held = 0;
    Point(in, kPageX, kPageY);
    if (f >= 2 && f <= 5) {
      Point(in, kResetX, kButtonY);
    }
    if (f == 4) {
      in.remote[0].held = WPAD_BUTTON_A; // Reset: leaves (the hook brings it back)
    }
    // Long after the first pulse ended, so the motor starts again.
    if (f == 14 || f == 15) {
      Point(in, kLoaderX, kButtonY);
    }
    if (f == 18) {
      in.remote[0].held = WPAD_BUTTON_HOME;
    }
  });
  homemenu(gwd);
  host::SetLeaveHook(nullptr);
  EXPECT_EQ(leaves, std::vector<int>{4});
  EXPECT_EQ(recorder.heard,
            (std::vector<Heard>{
                {0, "home-open"}, {2, "home-button"}, {4, "home-leave"}, {14, "home-button"}, {18, "home-close"}}));
  // Where the remote rumbles, a sound plays.
  EXPECT_EQ(RumbleStarts(), recorder.FramesOf({"home-button"}));
}

} // namespace
} // namespace gametest
