// The alley mode: the hit test of a B press, the wave reset and its charge for
// escaped bad cut-outs, the order of its random draws, and the game loop's wave
// timing, end rules, rumble, time limit and home menu, driven frame by frame
// through the headless backend.
#include "mode_harness.h"

#include "host/remotes.h"
#include "mulvanehead.h"

#include <wiiuse/wpad.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using modestest::Point;
using modestest::RunGame;
using modestest::Tap;
using modestest::TheStage;

// The resting places of the three cut-outs when the grid is off, as left and top edges. The same
// numbers return as the three grid columns and the middle grid row, so on this row a cut-out
// stands where cells 2, 5 and 8 are.
constexpr float kRowX[3] = {80, 270, 460};
constexpr float kRowY = 190;

// Looks the sprite up in the game's own globals at each call, so tests can loop over k where the
// game names its cut-outs one by one. k runs from 0 to 2 and is not checked.
wsp::Sprite* CutOut(int k) {
  wsp::Sprite* const cutOuts[3] = {Alley1, Alley2, Alley3};
  return cutOuts[k];
}

// 1 to 3: good1..good3, 4 to 6: bad1..bad3, as the reset's draws number them.
wsp::Image* PictureOf(int choice) {
  // The order of this array is the mapping itself: a draw r becomes choice r % 6 + 1, so r = 10
  // gives choice 5 and the picture bad2. Moving an entry would break each test that predicts
  // pictures from the random numbers.
  wsp::Image* const pictures[6] = {good1, good2, good3, bad1, bad2, bad3};
  return pictures[choice - 1];
}

// The centre of a cut-out standing on the fixed row.
float CentreX(int k) {
  return kRowX[k] + modestest::kCutOutWidth / 2.0f;
}
float CentreY() {
  return kRowY + modestest::kCutOutHeight / 2.0f;
}

class AlleyTest : public ::testing::Test {
protected:
  // Many tests call the hit test or the reset directly, without the game loop that would prepare
  // them. The state they share with the game is global, so it is put back here before each test:
  // three empty places on the row, full health, no score, rumble allowed.
  void SetUp() override {
    modestest::Stage& stage = TheStage();
    gwd = stage.gwd;
    aim = stage.aim;
    // The hit cases swap in the wide crosshair on this shared sprite, so the normal one has to be
    // put back before the next test.
    aim->SetImage(stage.aimImage, 0, 0);
    aim->SetRotation(0);
    // The game loads these itself; loading here lets the reset be tested alone.
    const char* const names[6] = {"good1", "good2", "good3", "bad1", "bad2", "bad3"};
    for (int choice = 1; choice <= 6; ++choice) {
      const std::string path = std::string("/apps/Plinkhaven/data/") + names[choice - 1] + ".png";
      PictureOf(choice)->LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH);
      ASSERT_TRUE(PictureOf(choice)->IsInitialized());
    }
    for (int k = 0; k < 3; ++k) {
      CutOut(k)->SetImage(good1, 0, 0);
      CutOut(k)->SetPosition(kRowX[k], kRowY);
      alive[k] = false;
    }
    // False marks the game's first wave, for which a reset charges nothing. A test that wants the
    // charge sets it to true itself or lets the game loop reach its second wave.
    checkbadguys = false;
    grid = false;
    Ghealth = 3;
    Gscore = 0;
    Grumble = 1;
    hrumblecounter = 0;
    curalleytime = 0;
    host::ResetRemotes();
    host::ResetInput();
    WPAD_ScanPads(); // remote 1 answers from here on (its motor can run)
  }

  // Arranges a wave by hand in place of a random one. Positions, health and checkbadguys stay as
  // they are, so it can also be used in the middle of a running game, where the next reset will
  // charge for what it put up.
  void Stand(const int (&pictures)[3], const bool (&standing)[3]) {
    for (int k = 0; k < 3; ++k) {
      CutOut(k)->SetImage(PictureOf(pictures[k]), 0, 0);
      alive[k] = standing[k];
    }
  }

  // Blocks until the game ends and returns its result, which the tests below read as the score.
  // With maxtime 0 there is no time limit, so the caller has to end the game with PLUS or by
  // running out of health.
  int Play(int diff, int maxtime = 0, int rumbleOption = 1) {
    modestest::Stage& stage = TheStage();
    return mulvanesnewalley(aim, stage.health, stage.background, rumbleOption, maxtime, diff, gwd);
  }

  wsp::GameWindow* gwd = nullptr;
  wsp::Sprite* aim = nullptr;
};

// ---- One press of B ----

struct HitCase {
  const char* name;
  // Choices as PictureOf numbers them. A cut-out that is not standing still has a picture, which
  // must then count for nothing.
  int pictures[3];
  bool standing[3];
  bool isWide; // the wide crosshair covers all three cut-outs at once
  // The centre of the crosshair, not its left edge. Its height is the middle of the row in every
  // case.
  float pointX;
  int grumble;
  // The gain is counted from a score of 0 and the loss from a health of 3, the values SetUp
  // leaves.
  int scoreGain;
  int healthLoss;
  bool standingAfter[3];
  bool rumbles;
};

// One press judges every standing cut-out under the crosshair separately. With pictures 2, 5 and 6
// under the wide one, the good picture costs one health and the two bad ones score one each, so
// health goes from 3 to 2 and the score from 0 to 2. In the case with the third one down, its bad
// picture adds nothing and the score is 1.
const HitCase kHitCases[] = {
    {"bad one scores", {4, 1, 1}, {true, true, true}, false, CentreX(0), 1, 1, 0, {false, true, true}, true},
    {"good one costs health", {1, 5, 5}, {true, true, true}, false, CentreX(0), 1, 0, 1, {false, true, true}, true},
    {"third cut-out alone", {1, 1, 6}, {true, true, true}, false, CentreX(2), 1, 1, 0, {true, true, false}, true},
    {"good and two bad together", {2, 5, 6}, {true, true, true}, true, 320, 1, 2, 1, {false, false, false}, true},
    {"good and bad together, third down",
     {3, 4, 6},
     {true, true, false},
     true,
     320,
     1,
     1,
     1,
     {false, false, false},
     true},
    {"between cut-outs hits nothing", {4, 4, 4}, {true, true, true}, false, 225, 1, 0, 0, {true, true, true}, false},
    {"a shot cut-out cannot be hit again",
     {4, 4, 4},
     {false, true, true},
     false,
     CentreX(0),
     1,
     0,
     0,
     {false, true, true},
     false},
    {"rumble off", {4, 1, 1}, {true, true, true}, false, CentreX(0), 0, 1, 0, {false, true, true}, false},
};

class AlleyHitTest : public AlleyTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(AlleyHitTest, ScoresChargesAndRumbles) {
  const HitCase& c = GetParam();
  Stand(c.pictures, c.standing);
  Grumble = c.grumble;
  modestest::Stage& stage = TheStage();
  aim->SetImage(c.isWide ? stage.wideAimImage : stage.aimImage, 0, 0);
  // The position is a top left corner, so half the size is taken off to centre the crosshair on
  // the point. The image has to be set first because the two crosshairs differ in size.
  aim->SetPosition(c.pointX - aim->GetWidth() / 2.0f, CentreY() - aim->GetHeight() / 2.0f);

  HCheckForHit(aim);

  EXPECT_EQ(Gscore, c.scoreGain);
  EXPECT_EQ(Ghealth, 3 - c.healthLoss);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(alive[k], c.standingAfter[k]) << "cut-out " << k + 1;
  }
  // The counter starts at 1 on a hit and stays at 0 when nothing falls. With Grumble at 0 it does
  // not start either, although the hit still scores.
  EXPECT_EQ(hrumblecounter, c.rumbles ? 1 : 0);
  EXPECT_EQ(host::IsRumbling(0), c.rumbles);
}

// Test names may hold letters, digits and underscores, so the spaces and commas of the readable
// names are replaced. Two case names that differ in punctuation alone would become equal, which
// the framework rejects.
std::string HitCaseName(const ::testing::TestParamInfo<HitCase>& hit) {
  std::string name = hit.param.name;
  for (char& ch : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have.
    if (!isalnum(static_cast<unsigned char>(ch))) {
      ch = '_';
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Presses, AlleyHitTest, ::testing::ValuesIn(kHitCases), HitCaseName);

TEST_F(AlleyTest, CutOutWithAnUnknownPictureFallsWithoutScoreOrCharge) {
  // A picture that is neither good nor bad (here the crosshair's) is still knocked down.
  Alley1->SetImage(TheStage().aimImage, 0, 0);
  alive[0] = true;
  aim->SetPosition(Alley1->GetX(), Alley1->GetY());
  HCheckForHit(aim);
  EXPECT_FALSE(alive[0]);
  EXPECT_EQ(Gscore, 0);
  EXPECT_EQ(Ghealth, 3);
  // The rumble follows the fall and not the score, so the counter starts even though neither score
  // nor health moved.
  EXPECT_EQ(hrumblecounter, 1);
}

// ---- The wave reset ----

TEST_F(AlleyTest, FirstResetOfAGameChargesNothing) {
  Stand({4, 5, 6}, {true, true, true});
  srand(7);
  resetalley();
  EXPECT_EQ(Ghealth, 3);
  // The reset sets the flag it has just found false, so from the second wave on, escaped bad
  // cut-outs cost health.
  EXPECT_TRUE(checkbadguys);
  EXPECT_EQ(curalleytime, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(alive[k]);
  }
}

struct ChargeCase {
  const char* name;
  int pictures[3];
  bool standing[3];
  int healthBefore;
  int healthAfter;
};

// Each bad cut-out that is still standing costs one health; shot ones and good ones are free. With
// 5 standing, 4 shot and 2 standing, one is charged and 3 becomes 2. The reset does not stop at
// zero, so -5 with three escaped becomes -8; ending the game is left to the loop.
const ChargeCase kChargeCases[] = {
    {"three bad escape at 3", {4, 5, 6}, {true, true, true}, 3, 0},
    {"three bad escape at 2 go below zero", {6, 6, 4}, {true, true, true}, 2, -1},
    {"all shot", {4, 5, 6}, {false, false, false}, 3, 3},
    {"only good ones standing", {1, 2, 3}, {true, true, true}, 3, 3},
    {"one bad standing, one bad shot, one good", {5, 4, 2}, {true, false, true}, 3, 2},
    {"no lower bound", {4, 4, 4}, {true, true, true}, -5, -8},
};

class AlleyChargeTest : public AlleyTest, public ::testing::WithParamInterface<ChargeCase> {};

TEST_P(AlleyChargeTest, LaterResetChargesStandingBadCutOuts) {
  const ChargeCase& c = GetParam();
  Stand(c.pictures, c.standing);
  // Stands in for an earlier wave. The charge must be worked out from the pictures placed above,
  // before the reset draws new ones, so the expected health does not depend on the seed.
  checkbadguys = true;
  Ghealth = c.healthBefore;
  srand(11);
  resetalley();
  EXPECT_EQ(Ghealth, c.healthAfter) << c.name;
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(alive[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Waves, AlleyChargeTest, ::testing::ValuesIn(kChargeCases));

// The draws a reset makes from srand(seed): three pictures, then (on the grid)
// three cells an attempt until they differ. Returns the values in draw order.
std::vector<int> Draws(unsigned seed, int count) {
  // This leaves the generator advanced by count numbers. A caller has to seed again with the same
  // value before resetalley, or the reset would continue the sequence instead of repeating it.
  srand(seed);
  std::vector<int> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(rand());
  }
  return values;
}

TEST_F(AlleyTest, FixedRowKeepsPlacesAndDrawsOnlyThePictures) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // Three numbers for the pictures and a fourth that the reset must leave unused.
    const std::vector<int> r = Draws(seed, 4);
    srand(seed);
    resetalley();
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(CutOut(k)->GetImage(), PictureOf(r[k] % 6 + 1)) << "seed " << seed;
      EXPECT_EQ(CutOut(k)->GetX(), kRowX[k]);
      EXPECT_EQ(CutOut(k)->GetY(), kRowY);
    }
    // If the next number is the fourth of the sequence, the reset took exactly three. A grid draw
    // on the fixed row would change no position but would show here.
    EXPECT_EQ(rand(), r[3]) << "the reset drew more than three numbers, seed " << seed;
  }
}

TEST_F(AlleyTest, GridCellsDifferAndAClashRedrawsAllThree) {
  const float cellX[3] = {80, 270, 460};
  const float cellY[3] = {50, 190, 330};
  grid = true;
  int seedsWithAClash = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    // Three picture draws leave room for 65 attempts of three cells each, with a number to spare.
    // Roughly three attempts in ten clash, so a run that long is not to be expected.
    const std::vector<int> r = Draws(seed, 200);
    int attempt = 0;
    int cells[3] = {};
    // Repeats the reset's own search on the recorded numbers. A clash discards all three cells, so
    // attempt 0 reads r[3] to r[5] and attempt 1 reads r[6] to r[8]. Redrawing just the clashing
    // cell would use fewer numbers and give other places.
    for (;; ++attempt) {
      for (int k = 0; k < 3; ++k) {
        cells[k] = r[3 + 3 * attempt + k] % 9 + 1;
      }
      if (cells[0] != cells[1] && cells[0] != cells[2] && cells[1] != cells[2]) {
        break;
      }
    }
    seedsWithAClash += attempt > 0 ? 1 : 0;

    srand(seed);
    resetalley();
    const int drawn[3] = {pos, pos2, pos3};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(drawn[k], cells[k]) << "seed " << seed << " cut-out " << k + 1;
      // For example cell 6 is column 5 / 3 = 1 and row 5 % 3 = 2, which puts the cut-out at x 270
      // and y 330.
      EXPECT_EQ(CutOut(k)->GetImage(), PictureOf(r[k] % 6 + 1));
      // Cells run down each column: cell c is column (c-1)/3, row (c-1)%3.
      EXPECT_EQ(CutOut(k)->GetX(), cellX[(cells[k] - 1) / 3]);
      EXPECT_EQ(CutOut(k)->GetY(), cellY[(cells[k] - 1) % 3]);
    }
    // The first number after the successful attempt: r[6] when the first one succeeded, r[9] after
    // one clash.
    EXPECT_EQ(rand(), r[3 + 3 * (attempt + 1)]) << "seed " << seed;
  }
  // Guards the test itself: without a single clash the redraw rule would pass unexercised.
  EXPECT_GT(seedsWithAClash, 0) << "no seed exercised a redraw";
}

// ---- The game loop ----

struct DifficultyCase {
  int diff;
  // The number of frames from one reset to the next.
  int waveFrames;
  bool isOnGrid;
};

class AlleyDifficultyTest : public AlleyTest, public ::testing::WithParamInterface<DifficultyCase> {};

// The callback runs at the start of each frame, before the game acts on it, so what it sees is the
// result of the frame before. At frame 0 the game has not set up its first wave yet, which is why
// that call looks at nothing.
TEST_P(AlleyDifficultyTest, WavesComeAtTheirPacesAndPlaces) {
  const DifficultyCase c = GetParam();
  const int waves = 4;
  std::vector<int> resetFrames;
  bool wereFirstWaveRight = false;
  bool werePlacesRight = true;
  std::set<int> cellsSeen;
  srand(1234);
  const auto run =
      RunGame([&] { return Play(c.diff); },
              [&](int frame, host::InputState& in) {
                if (frame == 0) {
                  return;
                }
                if (frame == 1) {
                  wereFirstWaveRight = alive[0] && alive[1] && alive[2] && Ghealth == 3 && checkbadguys;
                }
                // Escaped cut-outs must not end this game early.
                Ghealth = 50;
                // A reset sets the counter to 0 and the same frame then steps it to 1. Seeing 1 at
                // the start of a frame therefore means the reset happened one frame earlier.
                if (curalleytime == 1) {
                  resetFrames.push_back(frame - 1);
                }
                if (c.isOnGrid) {
                  const int cells[3] = {pos, pos2, pos3};
                  // Joined with the earlier result, so one wrong frame keeps the flag false to the
                  // end.
                  werePlacesRight =
                      werePlacesRight && cells[0] != cells[1] && cells[0] != cells[2] && cells[1] != cells[2];
                  for (int k = 0; k < 3; ++k) {
                    const int cell = cells[k];
                    werePlacesRight = werePlacesRight && CutOut(k)->GetX() == 80 + 190 * ((cell - 1) / 3) &&
                                      CutOut(k)->GetY() == 50 + 140 * ((cell - 1) % 3);
                    cellsSeen.insert(cell);
                  }
                } else {
                  for (int k = 0; k < 3; ++k) {
                    werePlacesRight = werePlacesRight && CutOut(k)->GetX() == kRowX[k] && CutOut(k)->GetY() == kRowY;
                  }
                }
                // The last frame before a fifth reset. At 88 frames a wave, the resets fall in
                // frames 0, 88, 176 and 264, and PLUS in frame 351 ends the game with 351 frames
                // presented.
                if (frame == waves * c.waveFrames - 1) {
                  Tap(in, WPAD_BUTTON_PLUS);
                }
              });
  EXPECT_TRUE(wereFirstWaveRight);
  std::vector<int> expected;
  for (int wave = 0; wave < waves; ++wave) {
    expected.push_back(wave * c.waveFrames);
  }
  EXPECT_EQ(resetFrames, expected);
  EXPECT_TRUE(werePlacesRight);
  if (c.isOnGrid) {
    // A single wave shows three different cells, so a fourth proves that at least one later wave
    // stood elsewhere.
    EXPECT_GT(cellsSeen.size(), 3u) << "the cells never changed";
  }
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.framesPresented, waves * c.waveFrames - 1);
}

// Difficulties 3 and 4 share their pace and differ in the grid alone.
INSTANTIATE_TEST_SUITE_P(Difficulties, AlleyDifficultyTest,
                         ::testing::Values(DifficultyCase{1, 88, false}, DifficultyCase{2, 75, false},
                                           DifficultyCase{3, 55, false}, DifficultyCase{4, 55, true}));

// The grid flag is global and outlives a game. The first game leaves it set, so the second passes
// only if starting an easier difficulty clears it.
TEST_F(AlleyTest, EasierDifficultyAfterTheGridStandsOnTheRowAgain) {
  srand(5);
  RunGame([&] { return Play(4); },
          [](int frame, host::InputState& in) {
            if (frame == 2) {
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  // Starts false so that a second game that never reaches frame 1 fails too.
  bool wereOnRow = false;
  RunGame([&] { return Play(2); },
          [&](int frame, host::InputState& in) {
            if (frame == 1) {
              wereOnRow = true;
              for (int k = 0; k < 3; ++k) {
                wereOnRow = wereOnRow && CutOut(k)->GetX() == kRowX[k] && CutOut(k)->GetY() == kRowY;
              }
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  EXPECT_TRUE(wereOnRow);
}

struct EscapeCase {
  int healthBefore;
  int healthAfter;
  bool endsAtTheReset;
};

class AlleyEscapeTest : public AlleyTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(AlleyEscapeTest, EscapedBadCutOutsCanEndTheGameInTheResetFrame) {
  const EscapeCase c = GetParam();
  // The pace of difficulty 3, so frame 55 holds the second reset, the first one that charges. The
  // callback comes before it in that frame and can still arrange the wave to be charged.
  const int wave = 55;
  srand(99);
  const auto run = RunGame([&] { return Play(3); },
                           [&](int frame, host::InputState& in) {
                             if (frame == wave) {
                               Stand({4, 5, 6}, {true, true, true});
                               Ghealth = c.healthBefore;
                             }
                             // Ends the case that survives with health 1. The other two have ended
                             // by then.
                             if (frame == wave + 2) {
                               Tap(in, WPAD_BUTTON_PLUS);
                             }
                           });
  EXPECT_EQ(Ghealth, c.healthAfter);
  // A game that ends at the reset does not present that frame, so frames 0 to 54 make 55. The
  // survivor presents two more before PLUS stops it in frame 57.
  EXPECT_EQ(run.framesPresented, c.endsAtTheReset ? wave : wave + 2);
  if (c.endsAtTheReset) {
    // The last health display drew only the first icon: it got the value below 2.
    EXPECT_EQ(TheStage().health->GetX(), 500);
  }
}

INSTANTIATE_TEST_SUITE_P(Escapes, AlleyEscapeTest,
                         ::testing::Values(EscapeCase{3, 0, true}, EscapeCase{2, -1, true}, EscapeCase{4, 1, false}));

TEST_F(AlleyTest, PlusEndsTheGameBeforeThatFramesPressAndStopsTheRumble) {
  srand(3);
  bool wasRumbling = false;
  const auto run = RunGame([&] { return Play(1); },
                           [&](int frame, host::InputState& in) {
                             if (frame == 1) {
                               Stand({4, 5, 6}, {true, true, true});
                               Point(in, CentreX(1), CentreY());
                               Tap(in, WPAD_BUTTON_B);
                             }
                             // The hit of frame 1 would keep the motor on through frame 6. Leaving
                             // in frame 3 thus catches it running, and the game has to switch it
                             // off itself on the way out.
                             if (frame == 3) {
                               wasRumbling = host::IsRumbling(0);
                               Point(in, CentreX(0), CentreY());
                               Tap(in, WPAD_BUTTON_B | WPAD_BUTTON_PLUS);
                             }
                           });
  EXPECT_TRUE(wasRumbling);
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(alive[0]) << "the B press of the PLUS frame was evaluated";
  EXPECT_FALSE(alive[1]);
  EXPECT_EQ(run.framesPresented, 3);
  EXPECT_FALSE(host::IsRumbling(0));
}

// The frames in which the motor was on: [first on, first off after it).
struct RumbleSpan {
  int on = -1;
  int off = -1;
};

// An off before the first on is skipped, and a further on does not move the start. Changes on at
// 2, on at 5 and off at 11 give {2, 11}. A value of -1 means that change never came.
RumbleSpan FirstSpan(const std::vector<host::RumbleChange>& log) {
  RumbleSpan span;
  for (const host::RumbleChange& change : log) {
    if (change.channel != 0) {
      continue;
    }
    if (span.on < 0 && change.isOn) {
      span.on = static_cast<int>(change.frame);
    } else if (span.on >= 0 && !change.isOn) {
      span.off = static_cast<int>(change.frame);
      break;
    }
  }
  return span;
}

struct RumbleCase {
  const char* name;
  int rumbleOption;
  std::vector<int> hitFrames;
  RumbleSpan expected;
};

class AlleyRumbleTest : public AlleyTest, public ::testing::WithParamInterface<RumbleCase> {};

TEST_P(AlleyRumbleTest, AHitRumblesForSixFrames) {
  const RumbleCase& c = GetParam();
  srand(21);
  const auto run = RunGame([&] { return Play(1, 0, c.rumbleOption); },
                           [&](int frame, host::InputState& in) {
                             for (int hit : c.hitFrames) {
                               if (frame == hit) {
                                 // All three are put up again before each press, since the first
                                 // hit knocked cut-out 1 down and a second press would find
                                 // nothing there.
                                 Stand({4, 4, 4}, {true, true, true});
                                 Point(in, CentreX(0), CentreY());
                                 Tap(in, WPAD_BUTTON_B);
                               }
                             }
                             if (frame == 30) {
                               Tap(in, WPAD_BUTTON_PLUS);
                             }
                           });
  const RumbleSpan span = FirstSpan(run.rumbles);
  EXPECT_EQ(span.on, c.expected.on) << c.name;
  EXPECT_EQ(span.off, c.expected.off) << c.name;
  // Each press hits one bad cut-out for one point, with the rumble on or off. Frame 30 comes long
  // before the second wave at frame 88, so no charge can interfere.
  EXPECT_EQ(run.result, static_cast<int>(c.hitFrames.size()));
}

// A hit in frame 2 keeps the motor on in frames 2 to 7 and off from 8. A second hit in frame 5
// starts the six frames anew, so the motor stops at 11 without a gap at 8.
INSTANTIATE_TEST_SUITE_P(Rumbles, AlleyRumbleTest,
                         ::testing::Values(RumbleCase{"one hit", 1, {2}, {2, 8}},
                                           RumbleCase{"a second hit restarts", 1, {2, 5}, {2, 11}},
                                           RumbleCase{"rumble off", 0, {2}, {-1, -1}}));

struct TimeCase {
  int maxtime;
  int plusFrame; // -1: no PLUS
  int framesPresented;
};

class AlleyTimeTest : public AlleyTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(AlleyTimeTest, TimeLimitPresentsMaxtimePlusOneFrames) {
  const TimeCase c = GetParam();
  srand(8);
  const auto run = RunGame([&] { return Play(1, c.maxtime); },
                           [&](int frame, host::InputState& in) {
                             // Resets at frame 88 and later would charge for cut-outs nobody
                             // shoots. Refilling the health leaves the time limit or PLUS as the
                             // end of the game.
                             Ghealth = 50;
                             if (frame == c.plusFrame) {
                               Tap(in, WPAD_BUTTON_PLUS);
                             }
                           });
  EXPECT_EQ(run.framesPresented, c.framesPresented);
  if (c.maxtime > 0) {
    // The game ends once the counter has passed the limit: with maxtime 10 it stops at 11, after
    // 11 frames.
    EXPECT_EQ(gametime, c.maxtime + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, AlleyTimeTest,
                         ::testing::Values(TimeCase{0, 300, 300}, TimeCase{1, -1, 2}, TimeCase{10, -1, 11},
                                           TimeCase{100, -1, 101}));

TEST_F(AlleyTest, HomeMenuPausesEveryCounter) {
  struct Counters {
    int wave = 0, time = 0, rumble = 0;
  };
  std::vector<Counters> seen;
  constexpr int kHomeFrame = 4;
  constexpr int kCloseFrame = 12;
  srand(17);
  const auto run = RunGame([&] { return Play(1, 1000); },
                           [&](int frame, host::InputState& in) {
                             // Taken before the frame does its work, so seen[n] holds the counters
                             // as frame n - 1 left them.
                             seen.push_back({curalleytime, gametime, hrumblecounter});
                             // The hit sets the rumble counter going. At rest it would not move,
                             // and its pause could not be told from standing still.
                             if (frame == 2) {
                               Stand({4, 4, 4}, {true, true, true});
                               Point(in, CentreX(0), CentreY());
                               Tap(in, WPAD_BUTTON_B);
                             }
                             // The first tap opens the menu in the middle of frame 4. The menu
                             // then runs frames of its own, which also reach this callback, until
                             // the second tap closes it in frame 12.
                             if (frame == kHomeFrame || frame == kCloseFrame) {
                               Tap(in, WPAD_BUTTON_HOME);
                             }
                             if (frame == kCloseFrame + 3) {
                               Tap(in, WPAD_BUTTON_PLUS);
                             }
                           });
  // Calls 0 to 15 give 16 samples. The test stops here if there are fewer, since the checks below
  // index into them.
  ASSERT_EQ(seen.size(), static_cast<size_t>(kCloseFrame + 4));
  for (int frame = kHomeFrame + 1; frame <= kCloseFrame; ++frame) {
    EXPECT_EQ(seen[frame].wave, seen[kHomeFrame].wave) << "overlay frame " << frame;
    EXPECT_EQ(seen[frame].time, seen[kHomeFrame].time) << "overlay frame " << frame;
    EXPECT_EQ(seen[frame].rumble, seen[kHomeFrame].rumble) << "overlay frame " << frame;
  }
  // The frame that opened the overlay finishes with one step of every counter.
  EXPECT_EQ(seen[kCloseFrame + 1].wave, seen[kHomeFrame].wave + 1);
  EXPECT_EQ(seen[kCloseFrame + 1].time, seen[kHomeFrame].time + 1);
  EXPECT_EQ(seen[kCloseFrame + 1].rumble, seen[kHomeFrame].rumble + 1);
  EXPECT_EQ(run.framesPresented, kCloseFrame + 3);
}

} // namespace
