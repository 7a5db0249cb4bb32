// The space mode: formations and their fly-in, dives of every kind, enemy fire
// and shots, the player's shots and crosshair, the background, and the game
// loop's controls, end rules and carry-over between games, driven frame by frame
// through the headless backend.
#include "mode_harness.h"

#include "host/remotes.h"
#include "shooterhead.h"

#include <wiiuse/wpad.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

using modestest::Point;
using modestest::RunGame;
using modestest::Tap;
using modestest::TheStage;

// Besides being an enemy's size, this is the spacing between neighbours in a row, so the start and
// hover places below are multiples of it.
constexpr int kW = modestest::kEShipSize;
constexpr float kFarAway = -1000; // a ship here is under no enemy: no aimed shots

// Integer division splits the thirty enemies into rows of ten: 0 to 9 give row 0, 10 to 19 give
// row 1 and 20 to 29 give row 2.
int Row(int enemy) {
  return enemy / 10;
}

// Where enemy j hovers once its row has flown in.
int HoverX(int j) {
  // All three formulas are evaluated, but only the one for j's own row means anything. Row 0
  // counts leftwards from 495 with j itself; the other rows subtract 9 or 19, so their offsets run
  // from 1 to 10 spacings.
  const int hover[3] = {495 - kW * j, 95 + kW * (j - 9), 535 - kW * (j - 19)};
  return hover[Row(j)];
}

// A draw of rand() % 3 + 1 equal to yset comes first after srand of the result.
unsigned SeedForRowHeights(int yset) {
  // The search ends only for a yset of 1, 2 or 3, the values the draw can take. It also uses up
  // the draw it tests, so a caller must call srand with the result again before the code under
  // test draws.
  for (unsigned seed = 1;; ++seed) {
    srand(seed);
    if (rand() % 3 + 1 == yset) {
      return seed;
    }
  }
}

// The mode keeps its state in globals, so this fixture puts them back before each test and offers
// helpers that place enemies directly, without waiting for a fly-in.
class ShooterTest : public ::testing::Test {
protected:
  // SetUp already uses the enemy and ship sprites, so a game has to have run before the first
  // test. PLUS is tapped in every frame to end that game at once.
  static void SetUpTestSuite() {
    // One short game makes the mode's sprites.
    RunGame([] { return Play(1); }, [](int frame, host::InputState& in) { Tap(in, WPAD_BUTTON_PLUS); });
  }

  // The order of the arguments differs from that of shooter, which takes rumble and time before
  // the difficulty. A maxtime of 0 means no time limit.
  static int Play(int diff, int maxtime = 0, int rumbleOption = 1) {
    modestest::Stage& stage = TheStage();
    return shooter(stage.aim, stage.health, stage.background, rumbleOption, maxtime, diff, stage.gwd);
  }

  // Resets what a previous test may have left in the globals. Enemy coordinates and the
  // background's place are not among them, so a test that reads those has to set them, lay out a
  // formation or start a game first.
  void SetUp() override {
    aim = TheStage().aim;
    aim->SetImage(TheStage().aimImage, 0, 0);
    for (int i = 0; i < 30; ++i) {
      Ealive[i] = false;
      movement[i] = 0;
      movementtime[i] = 0;
      Edir[i] = 0;
      speed[i] = 0;
      ewait[i] = 0;
      smarttrack[i] = 0;
      bullettrack[i] = 0;
      bulletfrom[i] = 0;
      EShip[i]->SetRotation(0);
    }
    for (bool& isInFlight : Esalive) {
      isInFlight = false;
    }
    for (bool& isInFlight : bulletalive) {
      isInFlight = false;
    }
    // Counts the enemies that are diving. A test that sets movement to 5 or 6 by hand must raise
    // it too, because the end of a dive or the kill of a diver lowers it.
    track = 0;
    rshot = 1;
    GScore = 0;
    GHealth = 3;
    srumble = 1;
    srumblecounter = 0;
    ShipX = 320;
    Ship->SetPosition(320, 402);
    host::ResetRemotes();
    host::ResetInput();
    WPAD_ScanPads(); // remote 1 answers from here on (its motor can run)
  }

  // Puts enemy j in play, hovering at (x, y), drawn there.
  static void Hover(int j, int x, int y) {
    // The integer place and the sprite's place are separate state: movement works on eX and eY,
    // while enemy fire starts from the sprite. Setting just one of them would leave the two
    // disagreeing.
    Ealive[j] = true;
    movement[j] = 0;
    eX[j] = x;
    eY[j] = y;
    EShip[j]->SetPosition(static_cast<float>(x), static_cast<float>(y));
  }

  // A whole formation hovering at its places.
  static void HoveringFormation(int yset) {
    // ResetEnemies supplies the row heights in eY, which are kept; the edge positions and the
    // fly-in it also sets are then overwritten, which saves the 70 frames of flying in.
    srand(SeedForRowHeights(yset));
    ResetEnemies();
    for (int j = 0; j < 30; ++j) {
      Hover(j, HoverX(j), eY[j]);
      // ResetEnemies leaves the enemies turned by 45 or 135 degrees for the fly-in, but a hovering
      // enemy stands upright.
      EShip[j]->SetRotation(0);
    }
  }

  // A sprite is positioned by its top left corner, so half the crosshair's size is taken off to
  // bring its middle to (x, y).
  void CentreAimOn(float x, float y) { aim->SetPosition(x - kAimHalf, y - kAimHalf); }

  static constexpr float kAimHalf = modestest::kAimSize / 2.0f;
  wsp::Sprite* aim = nullptr;
};

// ---- Formations ----

class FormationTest : public ShooterTest, public ::testing::WithParamInterface<int> {};

// Checks the formation twice: as ResetEnemies lays it out, and again at the very frame in which
// each row should stop.
TEST_P(FormationTest, ThreeRowsStartAtTheEdgesAndFlyInToTheirPlaces) {
  const int yset = GetParam();
  // Indexed by row, then by yset - 1. Rows lie 70 apart, and each higher yset lifts the whole
  // formation by 40: a yset of 2 gives 80, 150 and 220.
  const int heights[3][3] = {{120, 80, 40}, {190, 150, 110}, {260, 220, 180}};
  srand(SeedForRowHeights(yset));
  ResetEnemies();
  for (int j = 0; j < 30; ++j) {
    // Rows 0 and 2 start at the left edge and beyond it, row 1 beyond the right edge. That is why
    // movement is 2 and the rotation 45 for row 1, against 1 and 135 for the others.
    const int startX[3] = {15 - kW * j, 655 + kW * (j - 9), 15 - kW * (j - 19)};
    ASSERT_TRUE(Ealive[j]);
    EXPECT_EQ(eY[j], heights[Row(j)][yset - 1]) << "enemy " << j;
    EXPECT_EQ(eX[j], startX[Row(j)]) << "enemy " << j;
    EXPECT_EQ(movement[j], Row(j) == 1 ? 2 : 1);
    EXPECT_EQ(movementtime[j], 0);
    EXPECT_EQ(EShip[j]->GetRotation(), Row(j) == 1 ? 45.0f : 135.0f);
  }

  // Each row hovers after its own fly-in time; no enemy dives before its row stopped.
  Ship->SetPosition(kFarAway, 402);
  // Follows from 8 pixels a frame: row 0 flies from 15 to 495, 480 / 8 = 60 frames; row 1 covers
  // 560 in 70 and row 2 covers 520 in 65.
  const int stopFrames[3] = {60, 70, 65};
  for (int frame = 1; frame <= 70; ++frame) {
    UpdateEnemies(4);
    for (int j = 0; j < 30; ++j) {
      if (movement[j] == 5 || movement[j] == 6) {
        ASSERT_GT(frame, stopFrames[Row(j)]) << "enemy " << j << " dived while flying in";
      }
    }
    for (int row = 0; row < 3; ++row) {
      // A row is compared only in the frame it stops. In later frames its enemies may already
      // dive, so their places would no longer match.
      if (frame != stopFrames[row]) {
        continue;
      }
      for (int j = row * 10; j < row * 10 + 10; ++j) {
        EXPECT_EQ(movement[j], 0) << "enemy " << j;
        EXPECT_EQ(eX[j], HoverX(j)) << "enemy " << j;
        EXPECT_EQ(eY[j], heights[row][yset - 1]);
        EXPECT_EQ(EShip[j]->GetRotation(), 0.0f);
        EXPECT_EQ(EShip[j]->GetX(), static_cast<float>(eX[j]));
      }
    }
    // One frame before the end row 0 still has 8 pixels to go, so this catches a fly-in that is a
    // step too short.
    if (frame == 59) {
      EXPECT_EQ(movement[0], 1) << "row one stopped early";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RowHeights, FormationTest, ::testing::Values(1, 2, 3));

// Calls ResetCheck once with one enemy left and once with none, for each of the three heights a
// formation can have.
TEST_F(ShooterTest, NextFormationComesOnlyWhenTheLastEnemyIsDown) {
  for (int yset = 1; yset <= 3; ++yset) {
    HoveringFormation(1);
    for (int j = 0; j < 29; ++j) {
      Ealive[j] = false;
    }
    // The same seed is set before both calls. The height draw of the second call is then the first
    // number after srand, whatever the first call did with the generator.
    const unsigned seed = SeedForRowHeights(yset);
    srand(seed);
    ResetCheck();
    EXPECT_FALSE(Ealive[0]) << "a formation came while one enemy was left";
    Ealive[29] = false;
    srand(seed);
    ResetCheck();
    const int rowOneHeights[3] = {120, 80, 40};
    EXPECT_EQ(eY[0], rowOneHeights[yset - 1]);
    for (int j = 0; j < 30; ++j) {
      EXPECT_TRUE(Ealive[j]);
      EXPECT_EQ(movement[j], Row(j) == 1 ? 2 : 1);
    }
  }
}

// ---- Dives ----

struct DiveCase {
  int movement; // 5 loop, 6 swoop
  // 1 runs through the path from step 0 upwards; 2 runs through it from the last step down.
  int direction;
  int speed;
  // The number of places along the path. Each is held for four frames, so a loop of 16 steps lasts
  // 64 frames and a swoop of 12 lasts 48.
  int steps;
  // Extents of the path from the start, in halves of the dive size.
  int minX, maxX, minY, maxY;
};

// Builds twelve cases: three sizes, each with two kinds in two directions.
std::vector<DiveCase> AllDives() {
  std::vector<DiveCase> cases;
  for (int s : {40, 60, 80}) {
    // Reversing a loop keeps its extents, but reversing a swoop shifts them, so its two directions
    // need different numbers. For size 40 the half is 20: a loop spans -20 to 60 in x and 0 to 80
    // in y, a swoop of direction 2 spans 0 to 120 in x and -40 to 0 in y.
    cases.push_back({5, 1, s, 16, -1, 3, 0, 4});
    cases.push_back({5, 2, s, 16, -1, 3, 0, 4});
    cases.push_back({6, 1, s, 12, -2, 4, 0, 2});
    cases.push_back({6, 2, s, 12, 0, 6, -2, 0});
  }
  return cases;
}

class DiveTest : public ShooterTest, public ::testing::WithParamInterface<DiveCase> {};

// Follows one enemy through a whole dive and records how far it strays. A path whose steps do not
// add up to zero would make the enemy drift a little with each dive.
TEST_P(DiveTest, ReturnsExactlyToItsPlace) {
  const DiveCase c = GetParam();
  const int j = 5;
  const int homeX = 200, homeY = 120;
  Hover(j, homeX, homeY);
  Ship->SetPosition(kFarAway, 402);
  // As a selection leaves it: direction 2 starts at the dive's last step.
  movement[j] = c.movement;
  Edir[j] = c.direction;
  // Steps count from 0, so the last one is 15 for a loop of 16 and 11 for a swoop of 12.
  movementtime[j] = c.direction == 1 ? 0 : (c.movement == 5 ? 15 : 11);
  speed[j] = c.speed;
  ewait[j] = 0;
  // The dive is set up by hand here, so its count is as well; the end of the dive must bring it
  // back to 0.
  track = 1;

  int frames = 0;
  int firstMoveFrame = 0;
  int minX = homeX, maxX = homeX, minY = homeY, maxY = homeY;
  // The longest dive takes 64 frames. The limit of 200 turns a dive that never ends into a failure
  // instead of a hang.
  while (movement[j] != 0 && frames < 200) {
    UpdateEnemies(1);
    ++frames;
    if (firstMoveFrame == 0 && (eX[j] != homeX || eY[j] != homeY)) {
      firstMoveFrame = frames;
    }
    minX = std::min(minX, eX[j]);
    maxX = std::max(maxX, eX[j]);
    minY = std::min(minY, eY[j]);
    maxY = std::max(maxY, eY[j]);
  }
  const int half = c.speed / 2;
  // ewait starts at 0 and a step is taken in every fourth update, so the enemy stays at home for
  // three frames first.
  EXPECT_EQ(firstMoveFrame, 4);
  EXPECT_EQ(frames, 4 * c.steps);
  EXPECT_EQ(eX[j], homeX);
  EXPECT_EQ(eY[j], homeY);
  EXPECT_EQ(EShip[j]->GetX(), static_cast<float>(homeX));
  EXPECT_EQ(Edir[j], 0);
  EXPECT_EQ(movementtime[j], 0);
  EXPECT_EQ(track, 0);
  EXPECT_EQ(EShip[j]->GetRotation(), 0.0f);
  EXPECT_EQ(minX - homeX, c.minX * half);
  EXPECT_EQ(maxX - homeX, c.maxX * half);
  EXPECT_EQ(minY - homeY, c.minY * half);
  EXPECT_EQ(maxY - homeY, c.maxY * half);
}

// Test names may hold just letters, digits and underscores, hence no spaces or dashes. An example
// is loop_direction1_size40.
std::string DiveName(const ::testing::TestParamInfo<DiveCase>& dive) {
  const DiveCase& c = dive.param;
  return std::string(c.movement == 5 ? "loop" : "swoop") + "_direction" + std::to_string(c.direction) + "_size" +
         std::to_string(c.speed);
}

INSTANTIATE_TEST_SUITE_P(KindsDirectionsSizes, DiveTest, ::testing::ValuesIn(AllDives()), DiveName);

class DiveSelectionTest : public ShooterTest, public ::testing::WithParamInterface<int> {};

// Lets the game choose the dives itself for 1500 frames and checks each start, each end and the
// dive count after every update.
TEST_P(DiveSelectionTest, EveryDiveComesHomeAndAtMostDiffPlusOneDive) {
  const int diff = GetParam();
  HoveringFormation(2);
  Ship->SetPosition(kFarAway, 402);
  int homeX[30] = {}, homeY[30] = {};
  std::set<std::pair<int, int>> kindsSeen;
  int mostDiving = 0;
  int divesEnded = 0;
  srand(4000 + diff);
  for (int frame = 0; frame < 1500; ++frame) {
    int before[30] = {};
    for (int j = 0; j < 30; ++j) {
      // The state before the update is what shows a change: 0 before and diving after is a start,
      // non-zero before and not diving after is an end. The formation begins hovering, so no
      // fly-in can be mistaken for a dive.
      before[j] = movement[j];
      if (movement[j] == 0) {
        // Updated only while the enemy hovers, so during a dive it keeps the last place before the
        // start, to which the enemy must return.
        homeX[j] = eX[j];
        homeY[j] = eY[j];
      }
    }
    UpdateEnemies(diff);
    int diving = 0;
    for (int j = 0; j < 30; ++j) {
      const bool isDiving = movement[j] == 5 || movement[j] == 6;
      diving += isDiving ? 1 : 0;
      if (isDiving && before[j] == 0) {
        kindsSeen.insert({movement[j], Edir[j]});
        EXPECT_EQ(movementtime[j], Edir[j] == 1 ? 0 : (movement[j] == 5 ? 15 : 11));
        EXPECT_TRUE(speed[j] == 40 || speed[j] == 60 || speed[j] == 80);
      }
      if (!isDiving && before[j] != 0) {
        ++divesEnded;
        ASSERT_EQ(eX[j], homeX[j]) << "enemy " << j << " frame " << frame;
        ASSERT_EQ(eY[j], homeY[j]) << "enemy " << j << " frame " << frame;
      }
    }
    // Compares the game's running count with a fresh count, so a missed or doubled change shows up
    // in the frame where it happens.
    ASSERT_EQ(track, diving) << "frame " << frame;
    ASSERT_LE(track, diff + 1) << "frame " << frame;
    mostDiving = std::max(mostDiving, diving);
    // Keep the shot slots free so that fire never runs out of them.
    for (int i = 0; i < 10; ++i) {
      // Slots and the enemies' own marks are cleared together. With a slot freed but its mark left
      // at 1, that enemy could not fire again.
      Esalive[i] = false;
    }
    for (int& inFlight : bullettrack) {
      inFlight = 0;
    }
  }
  // The assertion in the loop only bounds the count; this one shows the bound is reached, so a
  // game that sends too few divers fails as well.
  EXPECT_EQ(mostDiving, diff + 1);
  EXPECT_EQ(kindsSeen.size(), 4u) << "not every kind and direction of dive was chosen";
  EXPECT_GT(divesEnded, 10);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, DiveSelectionTest, ::testing::Values(1, 2, 3, 4));

// ---- Enemy fire ----

TEST_F(ShooterTest, EnemyFiresFromTheMiddleOfItsLowerEdgeOneShotAtATime) {
  Hover(3, 0, 0);
  // The sprite is put away from eX and eY, which are 0, to show that a shot starts from the drawn
  // place. Fractions are dropped before the offsets are added: 100.75 gives 100 + 8 = 108 and 50.5
  // gives 50 + 16 = 66.
  EShip[3]->SetPosition(100.75f, 50.5f);
  ShootEBullet(3);
  ASSERT_TRUE(Esalive[0]);
  EXPECT_EQ(EShot[0]->GetX(), 108.0f);
  EXPECT_EQ(EShot[0]->GetY(), 66.0f);
  EXPECT_EQ(bullettrack[3], 1);
  EXPECT_EQ(bulletfrom[0], 3);

  // bullettrack[3] is 1 now, and that alone must refuse the shot, since nine slots are still free.
  ShootEBullet(3);
  EXPECT_FALSE(Esalive[1]) << "a second shot while the first flies";
  EXPECT_EQ(bullettrack[3], 1);

  ShootEBullet(4); // not in play
  EXPECT_FALSE(Esalive[1]);
}

TEST_F(ShooterTest, TenShotsAtMostAndTheFirstFreeSlotIsTaken) {
  // Twelve enemies for ten slots: one to be refused when the slots are full, and one to take a
  // slot freed later.
  for (int j = 0; j < 12; ++j) {
    Hover(j, 20 * j, 100);
  }
  for (int j = 0; j < 10; ++j) {
    ShootEBullet(j);
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(Esalive[i]);
    EXPECT_EQ(bulletfrom[i], i);
  }
  ShootEBullet(10);
  // A refused shot must leave the mark at 0. Otherwise the enemy would wait for the end of a shot
  // that does not exist and stay silent.
  EXPECT_EQ(bullettrack[10], 0) << "an eleventh shot was counted";

  // Frees a slot in the middle, so that taking it shows a search from the start and not an append
  // at the end.
  Esalive[4] = false;
  bullettrack[4] = 0;
  ShootEBullet(11);
  EXPECT_TRUE(Esalive[4]);
  EXPECT_EQ(bulletfrom[4], 11);
  EXPECT_EQ(EShot[4]->GetX(), static_cast<float>(20 * 11 + kW / 2));
}

struct EShotCase {
  const char* name;
  float shotX, shotY;
  float shipY;
  bool isInFlightAfter;
  int healthLoss;
  bool canFireAgain;
};

// A shot falls 8 before it is tested, so 396 becomes 404 and reaches the ship at 402, while 476
// becomes 484 and is past the bottom. In the last case both are true at once, and the hit still
// has to cost health.
const EShotCase kEShotCases[] = {
    {"falls", 100, 200, 402, true, 0, false},
    {"leaves the bottom", 100, 476, 402, false, 0, true},
    {"hits the ship", 330, 396, 402, false, 1, true},
    {"leaving shot still hits a low ship", 330, 476, 470, false, 1, true},
};

class EShotTest : public ShooterTest, public ::testing::WithParamInterface<EShotCase> {};

// Each case sends one shot through a single UpdateEBullets call.
TEST_P(EShotTest, FallsEightAndIsTestedOnceMore) {
  const EShotCase& c = GetParam();
  Ship->SetPosition(320, c.shipY);
  Esalive[2] = true;
  // The slot and the enemy have different numbers, so releasing bullettrack by slot instead of
  // through bulletfrom would be noticed.
  bulletfrom[2] = 17;
  bullettrack[17] = 1;
  EShot[2]->SetPosition(c.shotX, c.shotY);
  UpdateEBullets();
  EXPECT_EQ(Esalive[2], c.isInFlightAfter) << c.name;
  // Holds for ended shots too: the sprite is moved before the shot is taken out of play.
  EXPECT_EQ(EShot[2]->GetY(), c.shotY + 8) << c.name;
  EXPECT_EQ(GHealth, 3 - c.healthLoss) << c.name;
  EXPECT_EQ(bullettrack[17], c.canFireAgain ? 0 : 1) << c.name;
  EXPECT_FALSE(host::IsRumbling(0)) << "being hit rumbled";
}

INSTANTIATE_TEST_SUITE_P(Shots, EShotTest, ::testing::ValuesIn(kEShotCases));

TEST_F(ShooterTest, RandomShotsAreTriedEveryFifthFrame) {
  HoveringFormation(1);
  Ship->SetPosition(kFarAway, 402);
  // Starts the pacing counter at its first value, so the fifth update, frame 4 counted from 0, is
  // the first that may fire.
  rshot = 1;
  srand(77);
  int shots = 0;
  for (int frame = 0; frame < 500; ++frame) {
    UpdateEnemies(1);
    int fired = 0;
    for (int i = 0; i < 10; ++i) {
      if (Esalive[i]) {
        ++fired;
        EXPECT_EQ(movement[bulletfrom[i]], 0) << "a random shot from an enemy that is not hovering";
        // Each shot is removed in the frame it appears. Anything in flight after the next update
        // is then new, and neither full slots nor a waiting enemy can hold back fire.
        Esalive[i] = false;
        bullettrack[bulletfrom[i]] = 0;
      }
    }
    if (fired > 0) {
      EXPECT_EQ(frame % 5, 4) << "a shot outside the pacing";
      // A try may find no enemy that can shoot, so a fifth frame without a shot is fine, but one
      // try must not give two.
      EXPECT_EQ(fired, 1);
    }
    shots += fired;
  }
  EXPECT_GT(shots, 5);
}

TEST_F(ShooterTest, AimedShotPauseCountsToSixThenReadies) {
  Hover(0, 100, 100);
  // Starts in the middle of a pause. While the value is not 0 each update adds one, and the update
  // after 6 returns it to 0, which makes the enemy ready again.
  smarttrack[0] = 1;
  Ship->SetPosition(kFarAway, 402);
  std::vector<int> seen;
  for (int frame = 0; frame < 6; ++frame) {
    UpdateEnemies(1);
    seen.push_back(smarttrack[0]);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 0}));
}

TEST_F(ShooterTest, AimedShotsComeFromDiversAboveTheShipWithPauses) {
  HoveringFormation(3);
  // The ship has an integer place and a sprite as well; both are set so that they agree.
  ShipX = 290;
  Ship->SetPosition(290, 402);
  srand(2024);
  int lastTry[30];
  // Far enough back that an enemy's first try meets the minimum gap even in frame 0.
  std::fill(std::begin(lastTry), std::end(lastTry), -100);
  int tries = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    float drawnX[30] = {};
    int before[30] = {};
    for (int j = 0; j < 30; ++j) {
      // The range check below needs the place drawn before the update, because the update can move
      // the diver after its aim was tested.
      drawnX[j] = EShip[j]->GetX();
      before[j] = smarttrack[j];
    }
    UpdateEnemies(4);
    for (int j = 0; j < 30; ++j) {
      // A try begins a pause and the same update already counts it on, so it shows as a jump from
      // 0 to 2. This also counts tries that gave no shot.
      if (before[j] == 0 && smarttrack[j] == 2) {
        ++tries;
        // After a try in frame f the value is 2, then 3, 4, 5, 6 and 0 in frames f + 1 to f + 5,
        // so f + 6 is the earliest frame for the next try.
        EXPECT_GE(frame - lastTry[j], 6) << "enemy " << j;
        EXPECT_GT(drawnX[j], 290.0f);
        EXPECT_LT(drawnX[j], 290.0f + modestest::kShipWidth);
        lastTry[j] = frame;
      }
    }
    for (int i = 0; i < 10; ++i) {
      Esalive[i] = false;
    }
    for (int& inFlight : bullettrack) {
      inFlight = 0;
    }
  }
  EXPECT_GT(tries, 0) << "no diver ever passed over the ship";
}

class OddDifficultyTest : public ShooterTest, public ::testing::WithParamInterface<int> {};

// A difficulty outside 1 to 4 never reaches the menu, but must not divide by zero:
// its aimed shots take the odds of the nearest difficulty.
TEST_P(OddDifficultyTest, AimedShotsStillWork) {
  const int diff = GetParam();
  Hover(0, 300, 100);
  Ship->SetPosition(290, 402);
  srand(31);
  int shots = 0;
  for (int frame = 0; frame < 200; ++frame) {
    // Puts the enemy back into the first step of a dive over the ship in every frame and clears
    // its pause, so each of the 200 frames is a fresh chance. Random shots come from hovering
    // enemies, so the shots counted here are aimed ones.
    movement[0] = 5;
    Edir[0] = 1;
    movementtime[0] = 0;
    speed[0] = 40;
    ewait[0] = 0; // no step this frame: it stays over the ship
    smarttrack[0] = 0;
    eX[0] = 300;
    EShip[0]->SetPosition(300, 100);
    UpdateEnemies(diff);
    if (Esalive[0]) {
      ++shots;
      Esalive[0] = false;
      bullettrack[0] = 0;
    }
  }
  EXPECT_GT(shots, 0);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, OddDifficultyTest, ::testing::Values(0, -3, 9));

// ---- The player's shots and the crosshair ----

TEST_F(ShooterTest, FiveShipShotsAtMostFromTheShipsMiddle) {
  ShipX = 100;
  for (int k = 0; k < 5; ++k) {
    ShootFromShip();
    ASSERT_TRUE(bulletalive[k]);
    EXPECT_EQ(bulletX[k], 100 + modestest::kShipWidth / 2 - 3);
    EXPECT_EQ(bulletY[k], 402);
  }
  // A marker that no shot from this ship position would have, so an overwritten slot is visible.
  bulletX[4] = 7;
  ShootFromShip();
  EXPECT_EQ(bulletX[4], 7) << "a sixth shot took a slot";
  bulletalive[2] = false;
  ShootFromShip();
  EXPECT_TRUE(bulletalive[2]);
}

TEST_F(ShooterTest, ShipShotDestroysOneEnemyAndLeavesAtTheTop) {
  Hover(4, 100, 100);
  // Both enemies share one place, so the shot touches both and the lower index must win. Only the
  // second one is diving, which lets the two kills show their different effect on track.
  Hover(6, 100, 100);
  movement[6] = 5; // diving
  track = 1;
  bulletalive[0] = true;
  bulletX[0] = 105;
  bulletY[0] = 118; // rises to 110, inside both enemies
  bulletalive[1] = true;
  bulletX[1] = 400;
  bulletY[1] = 8; // rises to 0 and leaves
  MoveBullets();
  EXPECT_FALSE(Ealive[4]);
  EXPECT_TRUE(Ealive[6]) << "one shot destroyed two enemies";
  EXPECT_EQ(GScore, 1);
  // Enemy 4 was hovering, so its kill must leave the dive count alone.
  EXPECT_EQ(track, 1);
  EXPECT_FALSE(bulletalive[0]);
  EXPECT_FALSE(bulletalive[1]);
  // The shot's slot is freed at 0, but its sprite is still moved there first: 8 - 8 = 0.
  EXPECT_EQ(Shot[1]->GetY(), 0.0f) << "the leaving shot was not drawn at its last place";
  EXPECT_FALSE(host::IsRumbling(0));

  bulletalive[0] = true;
  bulletX[0] = 105;
  bulletY[0] = 118;
  MoveBullets();
  EXPECT_FALSE(Ealive[6]);
  EXPECT_EQ(track, 0) << "a diving enemy's kill did not end its dive count";
}

// Enemies and enemy shots follow different rules under one press: the search for enemies stops at
// the first hit, the one for shots goes on through the slots.
TEST_F(ShooterTest, CrosshairDestroysOneEnemyButEveryShotUnderIt) {
  Hover(2, 200, 200);
  Hover(9, 200, 200);
  movement[2] = 6;
  track = 1;
  const int shooters[4] = {11, 12, 13, 14};
  // The first three lie under the crosshair, but the third is taken out of flight below; the
  // fourth is well away from it.
  const float shotX[4] = {202, 206, 204, 400};
  for (int i = 0; i < 4; ++i) {
    Esalive[i] = true;
    bulletfrom[i] = shooters[i];
    bullettrack[shooters[i]] = 1;
    EShot[i]->SetPosition(shotX[i], 200);
  }
  Esalive[2] = false; // under the crosshair but not in flight
  EShot[5]->SetPosition(204, 200);
  CentreAimOn(206, 206);
  CrossHairCheckForHit(aim);

  EXPECT_FALSE(Ealive[2]);
  EXPECT_TRUE(Ealive[9]);
  EXPECT_EQ(track, 0);
  // One point for the single enemy and two for each of the two shots in flight, 5 in all.
  EXPECT_EQ(GScore, 1 + 2 + 2);
  EXPECT_FALSE(Esalive[0]);
  EXPECT_FALSE(Esalive[1]);
  EXPECT_TRUE(Esalive[3]) << "a shot away from the crosshair went";
  EXPECT_EQ(bullettrack[11], 0);
  EXPECT_EQ(bullettrack[12], 0);
  EXPECT_EQ(bullettrack[14], 1);
  // Destroying the enemy starts both the motor and its frame counter; the counter is what lets the
  // game loop stop the motor later.
  EXPECT_EQ(srumblecounter, 1);
  EXPECT_TRUE(host::IsRumbling(0));
}

// A shot scores two points but gives no rumble; only an enemy kill starts the motor.
TEST_F(ShooterTest, CrosshairOnShotsAloneDoesNotRumble) {
  Esalive[0] = true;
  bulletfrom[0] = 3;
  bullettrack[3] = 1;
  EShot[0]->SetPosition(300, 300);
  CentreAimOn(302, 306);
  CrossHairCheckForHit(aim);
  EXPECT_EQ(GScore, 2);
  EXPECT_EQ(srumblecounter, 0);
  EXPECT_FALSE(host::IsRumbling(0));
}

// The tops of the two background copies before and after one frame. In each case they are 480
// apart, so the copies join without a gap.
struct BackgroundCase {
  int y1, y2;
  int y1After, y2After;
};

class BackgroundTest : public ShooterTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundTest, ScrollsTenAndWrapsAboveTheScreen) {
  const BackgroundCase c = GetParam();
  backY1 = c.y1;
  backY2 = c.y2;
  UpdateBackground(TheStage().background);
  EXPECT_EQ(backY1, c.y1After);
  EXPECT_EQ(backY2, c.y2After);
  // One sprite serves for both copies, so after the call it stands where the second one was drawn.
  EXPECT_EQ(TheStage().background->GetY(), static_cast<float>(c.y2After));
}

// A copy that reaches 480 goes back to -480: 470 + 10 wraps, 460 + 10 = 470 does not. Each copy is
// taken through the wrap once.
INSTANTIATE_TEST_SUITE_P(Scroll, BackgroundTest,
                         ::testing::Values(BackgroundCase{0, -480, 10, -470}, BackgroundCase{460, -20, 470, -10},
                                           BackgroundCase{470, -10, -480, 0}, BackgroundCase{-10, 470, 0, -480}));

// ---- The game loop ----

TEST_F(ShooterTest, FirstFrameLaysOutAFormationAndScrolls) {
  bool wasLaidOut = false;
  RunGame([] { return Play(2); },
          [&](int frame, host::InputState& in) {
            if (frame == 1) {
              wasLaidOut = true;
              for (int j = 0; j < 30; ++j) {
                wasLaidOut = wasLaidOut && Ealive[j] && movementtime[j] == 1 && movement[j] == (Row(j) == 1 ? 2 : 1);
              }
              EXPECT_EQ(backY1, 10);
              EXPECT_EQ(backY2, -470);
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  // Checked after the game as well, because it also fails if the callback never got as far as
  // frame 1.
  EXPECT_TRUE(wasLaidOut);
}

// One way of holding the controls, applied in every frame, and the place of the ship it leads to.
struct ControlCase {
  const char* name;
  int attachment;
  uint32_t held;
  float stickAngle, stickMagnitude;
  int startX;
  int xAfterFiveFrames;
};

// The ship moves 10 a frame, so five frames take 320 to 370 or 270. The stick steers right from 45
// to 135 and left from 225 to 315, limits included, if pushed far enough: 0.9 is enough, 0.85 is
// not. Different devices add up, so classic and remote left together move 20 a frame and end at
// 220.
const ControlCase kControls[] = {
    {"remote right", WPAD_EXP_NONE, WPAD_BUTTON_RIGHT, 0, 0, 320, 370},
    {"remote left", WPAD_EXP_NONE, WPAD_BUTTON_LEFT, 0, 0, 320, 270},
    {"remote right and left cancel", WPAD_EXP_NONE, WPAD_BUTTON_RIGHT | WPAD_BUTTON_LEFT, 0, 0, 320, 320},
    {"stick right", WPAD_EXP_NUNCHUK, 0, 90, 1, 320, 370},
    {"stick at 45 and 0.9", WPAD_EXP_NUNCHUK, 0, 45, 0.9f, 320, 370},
    {"stick at 135", WPAD_EXP_NUNCHUK, 0, 135, 1, 320, 370},
    {"stick at 44", WPAD_EXP_NUNCHUK, 0, 44, 1, 320, 320},
    {"stick too weak", WPAD_EXP_NUNCHUK, 0, 90, 0.85f, 320, 320},
    {"stick left", WPAD_EXP_NUNCHUK, 0, 270, 1, 320, 270},
    {"stick at 225", WPAD_EXP_NUNCHUK, 0, 225, 1, 320, 270},
    {"stick at 315", WPAD_EXP_NUNCHUK, 0, 315, 1, 320, 270},
    {"stick at 316", WPAD_EXP_NUNCHUK, 0, 316, 1, 320, 320},
    {"stick right against remote left", WPAD_EXP_NUNCHUK, WPAD_BUTTON_LEFT, 90, 1, 320, 320},
    {"held C does not steer", WPAD_EXP_NUNCHUK, WPAD_NUNCHUK_BUTTON_C, 0, 0, 320, 320},
    {"classic left", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_LEFT, 0, 0, 320, 270},
    {"classic right", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_RIGHT, 0, 0, 320, 370},
    {"classic left and right cancel", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_LEFT | WPAD_CLASSIC_BUTTON_RIGHT, 0, 0, 320,
     320},
    {"classic and remote left add up", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_LEFT | WPAD_BUTTON_LEFT, 0, 0, 320, 220},
    {"kept off the left edge", WPAD_EXP_NONE, WPAD_BUTTON_LEFT, 0, 0, 15, 0},
    {"kept off the right edge", WPAD_EXP_NONE, WPAD_BUTTON_RIGHT, 0, 0, 600, 640 - modestest::kShipWidth},
};

class ControlTest : public ShooterTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, ShipMovesTenAFrameAndStaysOnScreen) {
  const ControlCase& c = GetParam();
  // Set before the game because shooter does not put the ship back to the middle; it goes on from
  // the current ShipX.
  ShipX = c.startX;
  int xSeen = -1;
  RunGame([] { return Play(1); },
          [&](int frame, host::InputState& in) {
            in.remote[0].attachment = c.attachment;
            in.remote[0].held = c.held;
            in.remote[0].stickAngle = c.stickAngle;
            in.remote[0].stickMagnitude = c.stickMagnitude;
            // Frames 0 to 4 have been played by now, which makes five moves; this frame's own move
            // comes after the callback.
            if (frame == 5) {
              xSeen = ShipX;
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  EXPECT_EQ(xSeen, c.xAfterFiveFrames) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlTest, ::testing::ValuesIn(kControls));

struct FireCase {
  const char* name;
  int attachment;
  uint32_t pressed;
  int shots;
};

// C and Z each fire a shot of their own, and A adds no third to them. On the classic controller
// some buttons share bits with C and Z, so the attachment has to decide what a bit means: up still
// fires, left steers instead.
const FireCase kFires[] = {
    {"C and Z together fire two", WPAD_EXP_NUNCHUK, WPAD_NUNCHUK_BUTTON_C | WPAD_NUNCHUK_BUTTON_Z, 2},
    {"C, Z and A fire two", WPAD_EXP_NUNCHUK, WPAD_NUNCHUK_BUTTON_C | WPAD_NUNCHUK_BUTTON_Z | WPAD_BUTTON_A, 2},
    {"C alone", WPAD_EXP_NUNCHUK, WPAD_NUNCHUK_BUTTON_C, 1},
    {"A alone", WPAD_EXP_NONE, WPAD_BUTTON_A, 1},
    {"classic B", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_B, 1},
    {"classic up shares Z's bit", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_UP, 1},
    {"classic left shares C's bit but steers", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_LEFT, 0},
};

class FireTest : public ShooterTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireTest, ButtonsFireShipShots) {
  const FireCase& c = GetParam();
  int shots = -1;
  RunGame([] { return Play(1); },
          [&](int frame, host::InputState& in) {
            in.remote[0].attachment = c.attachment;
            // Pressed in frame 1 alone, so the shots counted at the start of frame 2 come from
            // this one press. They have had no time to reach an enemy or the top.
            if (frame == 1) {
              Tap(in, c.pressed);
            }
            if (frame == 2) {
              shots = static_cast<int>(std::count(std::begin(bulletalive), std::end(bulletalive), true));
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  EXPECT_EQ(shots, c.shots) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Buttons, FireTest, ::testing::ValuesIn(kFires));

// Makes every reason to end or pause coincide in one frame. The limit of 2 would otherwise allow a
// third frame to be shown, and an open home menu would add still more.
TEST_F(ShooterTest, PlusEndsTheGameBeforeHomeHealthAndTime) {
  const auto run = RunGame([] { return Play(1, 2); },
                           [&](int frame, host::InputState& in) {
                             if (frame == 2) {
                               // Leaves the motor running with its count unfinished. The end of
                               // the game has to stop it, since no later frame will.
                               WPAD_Rumble(0, 1);
                               srumblecounter = 3;
                               Esalive[6] = true;
                               bulletfrom[6] = 8;
                               bullettrack[8] = 1;
                               // Far from the ship, so the shot is still in flight when the game
                               // ends and only the clean-up at the end can remove it.
                               EShot[6]->SetPosition(600, 0);
                               GHealth = 0;
                               GScore = 9;
                               Tap(in, WPAD_BUTTON_PLUS | WPAD_BUTTON_HOME);
                             }
                             if (frame > 2) {
                               Tap(in, WPAD_BUTTON_HOME); // closes an overlay that should not be open
                             }
                           });
  EXPECT_EQ(run.framesPresented, 2) << "the home menu opened";
  EXPECT_EQ(run.result, 9);
  EXPECT_FALSE(host::IsRumbling(0));
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(Esalive[i]);
  }
  EXPECT_EQ(bullettrack[8], 0);
}

// Health runs out one frame before the time limit could matter. The time counter was raised in
// frames 0 and 1 and must stay at 2, because the game ends before frame 2 reaches it.
TEST_F(ShooterTest, HealthTestComesBeforeTheTimeTest) {
  const auto run = RunGame([] { return Play(1, 3); },
                           [&](int frame, host::InputState& in) {
                             if (frame == 2) {
                               GHealth = 0;
                             }
                           });
  EXPECT_EQ(run.framesPresented, 2);
  EXPECT_EQ(gametime2, 2) << "the time test ran in the frame that health ended";
}

struct ShooterTimeCase {
  int maxtime;
  // The frame in which PLUS is tapped; -1 matches no frame and leaves the ending to the time
  // limit.
  int plusFrame;
  int framesPresented;
};

class ShooterTimeTest : public ShooterTest, public ::testing::WithParamInterface<ShooterTimeCase> {};

TEST_P(ShooterTimeTest, TimeLimitPresentsMaxtimePlusOneFrames) {
  const ShooterTimeCase c = GetParam();
  const auto run = RunGame([&] { return Play(4, c.maxtime); },
                           [&](int frame, host::InputState& in) {
                             // Refilled in every frame so that enemy fire at the highest
                             // difficulty cannot end the game before the time does.
                             GHealth = 50;
                             if (frame == c.plusFrame) {
                               Tap(in, WPAD_BUTTON_PLUS);
                             }
                           });
  EXPECT_EQ(run.framesPresented, c.framesPresented);
}

// A limit of 0 is no limit, so that game runs until PLUS in frame 400. Limits of 1 and 30 show 2
// and 31 frames.
INSTANTIATE_TEST_SUITE_P(Limits, ShooterTimeTest,
                         ::testing::Values(ShooterTimeCase{0, 400, 400}, ShooterTimeCase{1, -1, 2},
                                           ShooterTimeCase{30, -1, 31}));

// Follows one kill through the whole loop: score and rumble in the frame of the press, an empty
// screen after it, and a new formation one frame later.
TEST_F(ShooterTest, CrosshairKillRumblesSixFramesAndTheNextFormationFollows) {
  int scoreAfterKill = -1;
  bool wasEmptyAfterKill = false;
  bool cameBack = false;
  const auto run = RunGame([] { return Play(1); },
                           [&](int frame, host::InputState& in) {
                             if (frame == 2) {
                               // Leaves enemy 0 as the last one, so a single hit empties the
                               // formation.
                               for (int j = 1; j < 30; ++j) {
                                 Ealive[j] = false;
                               }
                               // Enemy 0 flies 8 right in this frame before the press is tested.
                               Point(in, static_cast<float>(eX[0] + 8 + kW / 2), static_cast<float>(eY[0] + kW / 2));
                               Tap(in, WPAD_BUTTON_B);
                             }
                             if (frame == 3) {
                               scoreAfterKill = GScore;
                               wasEmptyAfterKill = std::count(std::begin(Ealive), std::end(Ealive), true) == 0;
                             }
                             // The check for an empty formation acts in frame 3, so its result is
                             // first visible here.
                             if (frame == 4) {
                               cameBack = std::count(std::begin(Ealive), std::end(Ealive), true) == 30;
                             }
                             if (frame == 12) {
                               Tap(in, WPAD_BUTTON_PLUS);
                             }
                           });
  EXPECT_EQ(scoreAfterKill, 1);
  EXPECT_TRUE(wasEmptyAfterKill);
  EXPECT_TRUE(cameBack);
  // Reduces the log to real changes of state: a repeated on or off is dropped, so the first two
  // entries are the start and the stop.
  std::vector<std::pair<int, bool>> changes;
  for (const host::RumbleChange& change : run.rumbles) {
    if (changes.empty() || changes.back().second != change.isOn) {
      changes.push_back({static_cast<int>(change.frame), change.isOn});
    }
  }
  ASSERT_GE(changes.size(), 2u);
  // On in frame 2, the frame of the press, and off in frame 8 gives the six frames of rumble.
  EXPECT_EQ(changes[0], std::make_pair(2, true));
  EXPECT_EQ(changes[1], std::make_pair(8, false));
}

// Separates what outlives a game from what does not: the ship's place carries over, the sprites
// are made anew.
TEST_F(ShooterTest, NextGameKeepsTheShipAndMakesFreshSprites) {
  RunGame([] { return Play(1); },
          [&](int frame, host::InputState& in) {
            in.remote[0].held = WPAD_BUTTON_RIGHT;
            if (frame == 5) {
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  const int endedAt = ShipX;
  // RIGHT is held in frames 0 to 5 and the ship still moves in the frame that PLUS ends: 320 + 6 *
  // 10 = 380.
  EXPECT_EQ(endedAt, 380);
  // Spoils one sprite on purpose; if the next game reused it, the place and rotation would still
  // show.
  EShip[3]->SetPosition(77, 77);
  EShip[3]->SetRotation(30);
  bool wereFresh = false;
  float drawnAt = -1;
  RunGame([] { return Play(1); },
          [&](int frame, host::InputState& in) {
            // Looked at in frame 0, before the first update moves the enemies away from the values
            // of a new sprite.
            if (frame == 0) {
              wereFresh = EShip[3]->GetX() == 0 && EShip[3]->GetY() == 0 && EShip[3]->GetRotation() == 0 &&
                          EShip[3]->GetImage() == eship && Shot[0]->GetWidth() == 4 && Shot[0]->GetHeight() == 12 &&
                          EShot[9]->GetWidth() == 4 && EShot[9]->GetHeight() == 12;
            }
            if (frame == 1) {
              // The second game is given no steering, so after its first frame the ship must be
              // drawn where the first game left it.
              drawnAt = Ship->GetX();
              Tap(in, WPAD_BUTTON_PLUS);
            }
          });
  EXPECT_TRUE(wereFresh);
  EXPECT_EQ(drawnAt, static_cast<float>(endedAt));
}

} // namespace
