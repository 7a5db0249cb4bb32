// The alley and the space mode play their sounds in the very frame of each
// event: a score that rises, health that falls, a shot fired, the game's end,
// and wherever the remote rumbles. Whole games on scripted input, in process.
#include "mode_harness.h"
#include "sound_recorder.h"

#include "host/backend.h"
#include "host/remotes.h"
#include "mulvanehead.h"
#include "shooterhead.h"

#include <wiiuse/wpad.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using modestest::GameRun;
using modestest::Point;
using modestest::Tap;
using soundtest::CounterTrace;
using soundtest::SoundRecorder;

std::set<int> RumbleStarts(const GameRun& run) {
  std::set<int> frames;
  for (const host::RumbleChange& change : run.rumbles) {
    if (change.channel == 0 && change.isOn) {
      frames.insert(static_cast<int>(change.frame));
    }
  }
  return frames;
}

bool IsSubset(const std::set<int>& some, const std::set<int>& whole) {
  for (const int frame : some) {
    if (!whole.contains(frame)) {
      return false;
    }
  }
  return true;
}

TEST(ModeSounds, TheAlleyIsHeardAtEveryHitEscapeAndItsEnd) {
  modestest::Stage& stage = modestest::TheStage();
  // Wide enough to cover the whole row of cut-outs: a shot hits every one standing.
  stage.aim->SetImage(stage.wideAimImage, 0, 0);
  // A seed whose waves give good and bad hits first, then bad cut-outs that escape.
  srand(11);
  SoundRecorder recorder(host::FramesPresented());
  CounterTrace score, health;
  std::set<int> shots;
  const GameRun run = modestest::RunGame(
      [&] { return mulvanesnewalley(stage.aim, stage.health, stage.background, 1, 0, 1, stage.gwd); },
      [&](int frame, host::InputState& in) {
        score.Note(frame, Gscore);
        health.Note(frame, Ghealth);
        Point(in, 320, 250);
        // The first waves are shot at (hits, good and bad), the later ones left to escape.
        if (frame == 20 || frame == 108) {
          Tap(in, WPAD_BUTTON_B);
          shots.insert(frame);
        }
      });
  score.Finish(run.framesPresented, Gscore);
  health.Finish(run.framesPresented, Ghealth);
  const int last = run.framesPresented;

  EXPECT_FALSE(score.Rises().empty());
  EXPECT_EQ(recorder.FramesOf({"alley-bad-hit"}), score.Rises());
  EXPECT_FALSE(recorder.FramesOf({"alley-escape"}).empty());
  EXPECT_EQ(recorder.FramesOf({"alley-good-hit", "alley-escape"}), health.Falls());
  EXPECT_EQ(recorder.FramesOf({"shot"}), shots);
  EXPECT_TRUE(IsSubset(RumbleStarts(run), recorder.FramesOf({"alley-bad-hit", "alley-good-hit"})));
  ASSERT_FALSE(recorder.heard.empty());
  EXPECT_EQ(recorder.heard.back(), (soundtest::Heard{last, "end-health"}));
  EXPECT_EQ(recorder.FramesOf({"end-health", "end-time", "end-plus"}), std::set<int>{last});
}

TEST(ModeSounds, SpaceIsHeardAtEveryGunKillHitAndItsEnd) {
  modestest::Stage& stage = modestest::TheStage();
  // A band across the formation's rows: crosshair shots often hit enemies and their shots.
  stage.aim->SetImage(stage.wideAimImage, 0, 0);
  srand(5);
  SoundRecorder recorder(host::FramesPresented());
  CounterTrace score, health;
  std::set<int> shots, guns;
  const int timeLimit = 2400;
  const GameRun run =
      modestest::RunGame([&] { return shooter(stage.aim, stage.health, stage.background, 1, timeLimit, 4, stage.gwd); },
                         [&](int frame, host::InputState& in) {
                           score.Note(frame, GScore);
                           health.Note(frame, GHealth);
                           // Sweep the band over the rows, fire the gun and the crosshair in turns, wander left and
                           // right.
                           Point(in, 320, static_cast<float>(60 + (frame * 7) % 260));
                           in.remote[0].held = (frame / 40) % 2 == 0 ? WPAD_BUTTON_LEFT : WPAD_BUTTON_RIGHT;
                           if (frame % 6 == 0) {
                             Tap(in, WPAD_BUTTON_A);
                             guns.insert(frame);
                           } else if (frame % 6 == 3) {
                             Tap(in, WPAD_BUTTON_B);
                             shots.insert(frame);
                           }
                         },
                         timeLimit + 100);
  score.Finish(run.framesPresented, GScore);
  health.Finish(run.framesPresented, GHealth);
  const int last = run.framesPresented;

  EXPECT_FALSE(recorder.FramesOf({"enemy-down"}).empty());
  EXPECT_EQ(recorder.FramesOf({"enemy-down", "enemy-shot-down"}), score.Rises());
  EXPECT_FALSE(health.Falls().empty());
  EXPECT_EQ(recorder.FramesOf({"ship-hit"}), health.Falls());
  const std::set<int> gunSounds = recorder.FramesOf({"ship-gun"});
  EXPECT_FALSE(gunSounds.empty());
  EXPECT_TRUE(IsSubset(gunSounds, guns));
  EXPECT_EQ(recorder.FramesOf({"shot"}), shots);
  EXPECT_TRUE(IsSubset(RumbleStarts(run), recorder.FramesOf({"enemy-down"})));
  ASSERT_FALSE(recorder.heard.empty());
  const char* end = GHealth <= 0 ? "end-health" : "end-time";
  EXPECT_EQ(recorder.heard.back(), (soundtest::Heard{last, end}));
  EXPECT_EQ(recorder.FramesOf({"end-health", "end-time", "end-plus"}), std::set<int>{last});
}

TEST(ModeSounds, PlusEndsEachModeWithItsOwnSound) {
  modestest::Stage& stage = modestest::TheStage();
  stage.aim->SetImage(stage.aimImage, 0, 0);
  struct Case {
    const char* what;
    int (*play)(modestest::Stage&);
  } const cases[] = {
      {"alley", [](modestest::Stage& s) { return mulvanesnewalley(s.aim, s.health, s.background, 0, 0, 2, s.gwd); }},
      {"space", [](modestest::Stage& s) { return shooter(s.aim, s.health, s.background, 0, 0, 1, s.gwd); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundRecorder recorder(host::FramesPresented());
    const GameRun run = modestest::RunGame([&] { return c.play(stage); },
                                           [](int frame, host::InputState& in) {
                                             if (frame == 7) {
                                               Tap(in, WPAD_BUTTON_PLUS);
                                             }
                                           });
    EXPECT_EQ(run.framesPresented, 7);
    EXPECT_EQ(recorder.heard, (std::vector<soundtest::Heard>{{7, "end-plus"}}));
  }
}

} // namespace
