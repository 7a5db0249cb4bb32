// Placement and motion of the six target modes: where new targets appear, how
// they move, the edge rule, the teleport period and the separation of targets
// on the same spot, with the random draws in their fixed order.
#include "game_fixture.h"

#include <cstdlib>
#include <functional>

namespace gametest {
namespace {

// Drives SpawnTarget, MoveTarget, TeleportTarget and CheckTarget directly and checks what they
// leave in the per-slot arrays such as x, y, dir, tspeed, talive and counter. Those arrays, mode
// and the rand() stream are shared state, so a test first fills the slots, then overrides the ones
// it looks at, and seeds before the call. Exact results are predicted by seeding, taking the
// expected draws by hand, and seeding again with the same number. Other tests run many seeds or
// frames and check ranges instead.
constexpr int kFar = -1000; // a position no placement or draw can produce

class TargetMotionTest : public GameTest {
protected:
  // Every slot live and far away, so that only the slots a test frees take part.
  void FillFar() {
    for (int i = 0; i < 5; i++) {
      talive[i] = true;
      x[i] = kFar - 10 * i;
      y[i] = kFar;
      dir[i] = 0;
      tspeed[i] = 6;
    }
  }
  // Slots standing still in mid-frame, where neither motion nor edge rule draws a number.
  void FillMiddle() {
    for (int i = 0; i < 5; i++) {
      talive[i] = true;
      x[i] = 100 + 50 * i;
      y[i] = 240;
      dir[i] = 0;
      tspeed[i] = 6;
    }
  }
  // A seed whose first five draws leave every crazy target's direction alone.
  static unsigned SteadySeed() {
    // Tries seeds from 1 upwards until none of five draws leaves remainder 2 by 30, the value that
    // would turn a crazy target. The stream is left advanced, so callers seed again with the
    // result before the call under test.
    for (unsigned seed = 1;; seed++) {
      srand(seed);
      bool isSteady = true;
      for (int i = 0; i < 5; i++) {
        isSteady = isSteady && rand() % 30 != 2;
      }
      if (isSteady) {
        return seed;
      }
    }
  }
  // Whether no rand() draw happened since srand(seed).
  static bool IsStreamUntouched(unsigned seed) {
    // If nothing was taken in between, this is the seed's first draw, which reseeding brings up
    // again to compare. The check moves the stream itself, so it comes after the call under test.
    const int next = rand();
    srand(seed);
    return next == rand();
  }
};

struct PlaceRule {
  int mode;
  std::function<bool(int x, int y, int dir)> isValid;
};

TEST_F(TargetMotionTest, SpawnPlacesFollowTheModesRules) {
  const PlaceRule rules[] = {
      {1, [](int px, int py, int d) { return px >= 1 && px <= 560 && py >= 1 && py <= 380 && (d == 1 || d == 2); }},
      {2,
       [](int px, int py, int d) {
         return ((d == 1 && px == 0) || (d == 2 && px == 640)) && py % 100 == 0 && py >= 100 && py <= 500;
       }},
      {3,
       [](int px, int py, int d) {
         return ((d == 1 && py == 0) || (d == 2 && py == 480)) && px % 100 == 0 && px >= 100 && px <= 500;
       }},
      {4, [](int px, int py, int d) { return px >= 1 && px <= 560 && py >= 1 && py <= 380 && (d == 1 || d == 2); }},
      {5,
       [](int px, int py, int d) {
         const bool isLane = (d == 1 || d == 2) ? (px % 100 == 0 && px >= 100 && px <= 500 && py == (d == 1 ? 0 : 480))
                                                : (py % 100 == 0 && py >= 100 && py <= 500 && px == (d == 3 ? 0 : 640));
         // The range test is needed because isLane treats every direction other than 1 and 2 as a
         // sideways one, so 0 or 5 at x 640 would pass it.
         return d >= 1 && d <= 4 && isLane;
       }},
      {6, [](int px, int py, int d) { return px >= 1 && px <= 560 && py >= 1 && py <= 380 && (d == 1 || d == 2); }},
  };
  for (const PlaceRule& rule : rules) {
    mode = rule.mode;
    int dirsSeen[5] = {};
    for (unsigned seed = 1; seed <= 60; seed++) {
      srand(seed);
      // Sixty seeds over five slots free each slot twelve times, so placement is checked for every
      // index.
      const int slot = static_cast<int>(seed % 5);
      FillFar();
      talive[slot] = false;
      SpawnTarget();
      ASSERT_TRUE(talive[slot]);
      EXPECT_TRUE(rule.isValid(x[slot], y[slot], dir[slot]))
          << "mode " << mode << " seed " << seed << ": " << x[slot] << ", " << y[slot] << " dir " << dir[slot];
      EXPECT_TRUE(animdir[slot] == 1 || animdir[slot] == 2);
      if (mode == 6) {
        EXPECT_TRUE(counter[slot] >= 1 && counter[slot] <= 6) << counter[slot];
      }
      EXPECT_EQ(Target[slot]->GetX(), x[slot]);
      EXPECT_EQ(Target[slot]->GetY(), y[slot]);
      dirsSeen[dir[slot]] = 1;
    }
    // Both edges (all four in mode 5) are used.
    EXPECT_EQ(dirsSeen[1] + dirsSeen[2] + dirsSeen[3] + dirsSeen[4], mode == 5 ? 4 : 2) << "mode " << mode;
  }
}

// The draws of one spawn, in the order that makes a seed replay the same game.
TEST_F(TargetMotionTest, SpawnDrawsInTheirOrder) {
  for (int m = 1; m <= 6; m++) {
    mode = m;
    const unsigned seed = 1234u + static_cast<unsigned>(m);
    srand(seed);
    // A braced list is evaluated left to right, so r[0] is the first draw. Six are enough: mode 6
    // uses the most, four for placement and counter and one for the animation, which leaves r[5]
    // to compare with the next draw.
    const int r[6] = {rand(), rand(), rand(), rand(), rand(), rand()};
    int wantX = 0, wantY = 0, wantDir = 0, wantAnim = 0, wantCounter = 0, used = 0;
    if (m == 1 || m == 4 || m == 6) {
      wantX = r[0] % 560 + 1;
      wantY = r[1] % 380 + 1;
      wantDir = r[2] % 2 + 1;
      used = 3;
      if (m == 6) {
        wantCounter = r[3] % 6 + 1;
        used = 4;
      }
    } else if (m == 2 || m == 3) {
      wantDir = r[0] % 2 + 1;
      const int edge = wantDir == 1 ? 0 : (m == 2 ? 640 : 480);
      // A remainder of 2 gives lane 300; with direction 1 the target then starts at (0, 300) in
      // mode 2 and at (300, 0) in mode 3.
      const int lane = 100 * (r[1] % 5 + 1);
      wantX = m == 2 ? edge : lane;
      wantY = m == 2 ? lane : edge;
      used = 2;
    } else {
      wantDir = r[1] % 4 + 1; // the two-way draw r[0] is replaced
      const int lane = 100 * (r[2] % 5 + 1);
      // Indexed by direction: 1 is the top, 2 the bottom, 3 the left and 4 the right edge; entry 0
      // is a filler.
      const int edges[5] = {0, 0, 480, 0, 640};
      wantX = wantDir <= 2 ? lane : edges[wantDir];
      wantY = wantDir <= 2 ? edges[wantDir] : lane;
      used = 3;
    }
    wantAnim = r[used] % 2 + 1;

    srand(seed);
    FillFar();
    talive[2] = false;
    SpawnTarget();
    EXPECT_EQ(x[2], wantX) << "mode " << m;
    EXPECT_EQ(y[2], wantY) << "mode " << m;
    EXPECT_EQ(dir[2], wantDir) << "mode " << m;
    EXPECT_EQ(animdir[2], wantAnim) << "mode " << m;
    if (m == 6) {
      EXPECT_EQ(counter[2], wantCounter);
    }
    // Nothing else was drawn.
    EXPECT_EQ(rand(), r[used + 1]) << "mode " << m;
  }
}

struct StepCase {
  int mode, dir, speed;
  int dx, dy;
};

TEST_F(TargetMotionTest, OneMoveByModeDirectionAndSpeed) {
  // Mode 3 is not symmetric: at speed 6 a target goes 7 down but 5 up, and at speed 10 it goes 9
  // up. The diagonal directions 5 to 8 of mode 4 move 3 on both axes at speed 6.
  const StepCase cases[] = {
      {2, 1, 6, 6, 0},  {2, 2, 6, -6, 0}, {2, 1, 15, 15, 0}, {3, 1, 6, 0, 7},  {3, 2, 6, 0, -5}, {3, 2, 10, 0, -9},
      {5, 1, 6, 0, 6},  {5, 2, 6, 0, -6}, {5, 3, 6, 6, 0},   {5, 4, 6, -6, 0}, {4, 1, 6, 0, -6}, {4, 2, 6, 0, 6},
      {4, 3, 6, -6, 0}, {4, 4, 6, 6, 0},  {4, 5, 6, -3, -3}, {4, 6, 6, 3, -3}, {4, 7, 6, -3, 3}, {4, 8, 6, 3, 3},
  };
  const unsigned steadySeed = SteadySeed();
  for (const StepCase& c : cases) {
    mode = c.mode;
    FillMiddle();
    dir[0] = c.dir;
    tspeed[0] = c.speed;
    // Mode 4 may turn a target at random, so each case replays the steady seed to keep a turn from
    // replacing the direction under test.
    srand(steadySeed);
    MoveTarget();
    EXPECT_EQ(x[0], 100 + c.dx) << "mode " << c.mode << " dir " << c.dir;
    EXPECT_EQ(y[0], 240 + c.dy) << "mode " << c.mode << " dir " << c.dir;
    EXPECT_TRUE(talive[0]);
    EXPECT_EQ(tspeed[0], c.speed);
  }
}

TEST_F(TargetMotionTest, TargetLeavingTheFrameComesBackAtTheOppositeEdge) {
  // The first seven starts lie less than a step from their edge: in mode 2, 3 - 6 = -3 becomes
  // 640, and 637 + 6 = 643 becomes 0. In the last case x moves on to 106 while y, 500, is beyond
  // 480 and wraps to 0.
  struct Case {
    int mode, dir, x0, y0, x1, y1;
  } const cases[] = {
      {2, 2, 3, 300, 640, 300}, {2, 1, 637, 300, 0, 300}, {3, 2, 300, 2, 300, 480}, {3, 1, 300, 476, 300, 0},
      {5, 3, 638, 200, 0, 200}, {4, 3, 2, 200, 640, 200}, {4, 2, 200, 478, 200, 0}, {2, 1, 100, 500, 106, 0},
  };
  for (const Case& c : cases) {
    mode = c.mode;
    FillMiddle();
    x[0] = c.x0;
    y[0] = c.y0;
    dir[0] = c.dir;
    srand(SteadySeed());
    MoveTarget();
    EXPECT_EQ(x[0], c.x1) << "mode " << c.mode << " from " << c.x0 << ", " << c.y0;
    EXPECT_EQ(y[0], c.y1) << "mode " << c.mode << " from " << c.x0 << ", " << c.y0;
  }
}

TEST_F(TargetMotionTest, WrapMayChangeSpeedOrReplaceTheTarget) {
  // Lane 500 lies below the frame: the first move wraps the target to the top and
  // the edge rule draws for it.
  for (unsigned seed = 1; seed <= 40; seed++) {
    mode = 2;
    FillMiddle();
    x[0] = 0;
    y[0] = 500;
    dir[0] = 1;
    srand(seed);
    // Repeats the draws of the edge rule in order: one whose parity decides whether the speed
    // changes, a second for the new speed only if the first is even, then one for replacement. An
    // unconditional second draw would shift newpos for odd values.
    const int newspeed = rand();
    const int speedDraw = newspeed % 2 == 0 ? rand() : 0;
    const int newpos = rand() % 10;
    srand(seed);
    MoveTarget();
    EXPECT_EQ(y[0], 0);
    EXPECT_EQ(tspeed[0], newspeed % 2 == 0 ? speedDraw % 10 + 6 : 6) << seed;
    EXPECT_EQ(talive[0], newpos != 2) << seed;
  }
}

TEST_F(TargetMotionTest, TargetSpawnedOnAnEdgeIsNotCaughtInItsFirstMove) {
  // The first step leads inward from the edge: at speed 6 an x of 0 becomes 6 and 640 becomes 634,
  // so there is nothing to wrap.
  struct Case {
    int mode, dir, x0, y0;
  } const cases[] = {{2, 1, 0, 300}, {2, 2, 640, 300}, {3, 1, 300, 0}, {5, 4, 640, 200}, {5, 3, 0, 100}};
  for (const Case& c : cases) {
    mode = c.mode;
    FillMiddle();
    x[0] = c.x0;
    y[0] = c.y0;
    dir[0] = c.dir;
    srand(99);
    MoveTarget();
    EXPECT_TRUE(IsStreamUntouched(99)) << "mode " << c.mode << " dir " << c.dir;
    EXPECT_TRUE(talive[0]);
  }
}

TEST_F(TargetMotionTest, CrazyTargetsKeepSpeedAndNeverVanish) {
  mode = 4;
  srand(5);
  FillFar();
  for (int i = 0; i < 5; i++) {
    talive[i] = false;
  }
  SpawnTarget();
  bool hasTurned = false, hasWrapped = false;
  for (int frame = 0; frame < 3000; frame++) {
    int before[5][2];
    for (int i = 0; i < 5; i++) {
      before[i][0] = x[i];
      before[i][1] = y[i];
    }
    const int dirsBefore[5] = {dir[0], dir[1], dir[2], dir[3], dir[4]};
    MoveTarget();
    SpawnTarget();
    for (int i = 0; i < 5; i++) {
      ASSERT_TRUE(talive[i]);
      ASSERT_EQ(tspeed[i], 6);
      ASSERT_TRUE(x[i] >= 0 && x[i] <= 640 && y[i] >= 0 && y[i] <= 480) << x[i] << ", " << y[i];
      const int dx = std::abs(x[i] - before[i][0]), dy = std::abs(y[i] - before[i][1]);
      // A crazy target moves 6 along one axis or 3 along both; any other displacement is counted
      // as a wrap.
      const bool isStep = (dx == 6 && dy == 0) || (dx == 0 && dy == 6) || (dx == 3 && dy == 3);
      hasWrapped = hasWrapped || !isStep;
      hasTurned = hasTurned || dir[i] != dirsBefore[i];
      ASSERT_TRUE(dir[i] >= 1 && dir[i] <= 8);
    }
  }
  EXPECT_TRUE(hasTurned);
  EXPECT_TRUE(hasWrapped);
}

TEST_F(TargetMotionTest, MovingTargetsGetSpeedsSixToFifteenAndAreSometimesReplaced) {
  for (int m : {2, 3, 5}) {
    mode = m;
    srand(11);
    FillFar();
    for (int i = 0; i < 5; i++) {
      talive[i] = false;
      tspeed[i] = 6;
    }
    SpawnTarget();
    int replaced = 0;
    bool hasSpedUp = false;
    for (int frame = 0; frame < 3000; frame++) {
      MoveTarget();
      for (int i = 0; i < 5; i++) {
        // Counted between the two calls, because SpawnTarget fills freed slots again and the loss
        // could not be seen afterwards.
        replaced += talive[i] ? 0 : 1;
        ASSERT_TRUE(tspeed[i] >= 6 && tspeed[i] <= 15) << tspeed[i];
        hasSpedUp = hasSpedUp || tspeed[i] > 6;
      }
      SpawnTarget();
    }
    EXPECT_GT(replaced, 0) << "mode " << m;
    EXPECT_TRUE(hasSpedUp) << "mode " << m;
  }
}

TEST_F(TargetMotionTest, TeleportingTargetJumpsAfterThirtyFiveFramesThenEveryForty) {
  mode = 6;
  FillMiddle();
  // Slot 0 begins at 6, the highest counter a spawn can draw. Call 35 finds it at 6 + 34 = 40,
  // jumps and resets it to 1; another 39 calls bring it back to 40, so the next jump is at call
  // 75.
  counter[0] = 6;
  for (int i = 1; i < 5; i++) {
    counter[i] = 1;
  }
  srand(3);
  std::vector<int> jumps;
  for (int call = 1; call <= 200; call++) {
    const bool isJumpDue = counter[0] == 40;
    TeleportTarget();
    if (counter[0] == 1) {
      jumps.push_back(call);
      ASSERT_TRUE(isJumpDue);
      ASSERT_TRUE(x[0] >= 1 && x[0] <= 640 && y[0] >= 1 && y[0] <= 480);
      EXPECT_EQ(Target[0]->GetX(), x[0]);
      EXPECT_EQ(Target[0]->GetY(), y[0]);
    }
  }
  EXPECT_EQ(jumps, (std::vector<int>{35, 75, 115, 155, 195}));
}

TEST_F(TargetMotionTest, TeleportDrawsXThenY) {
  mode = 6;
  FillMiddle();
  for (int i = 0; i < 5; i++) {
    // At 10 the other slots are not due, so the first two draws after the seed belong to slot 3.
    counter[i] = 10;
  }
  counter[3] = 40;
  srand(21);
  const int rx = rand() % 640 + 1;
  const int ry = rand() % 480 + 1;
  srand(21);
  TeleportTarget();
  EXPECT_EQ(x[3], rx);
  EXPECT_EQ(y[3], ry);
  EXPECT_EQ(counter[3], 1);
  EXPECT_EQ(counter[0], 11);
}

TEST_F(TargetMotionTest, TargetsOnTheSameSpotAreSeparatedInOnePass) {
  // In a group on one spot the slot with the highest number stays and the lower ones move: of
  // slots 0, 1 and 2 only 2 keeps its place. Sharing just x is not a collision.
  struct Case {
    const char* what;
    int xs[5], ys[5];
    bool moved[5];
  } const cases[] = {
      {"pair 0, 1", {10, 10, 30, 40, 50}, {5, 5, 5, 5, 5}, {true, false, false, false, false}},
      {"pair 3, 4", {10, 20, 30, 40, 40}, {5, 5, 5, 7, 7}, {false, false, false, true, false}},
      {"three on one spot", {10, 10, 10, 40, 50}, {5, 5, 5, 5, 5}, {true, true, false, false, false}},
      {"same x only", {10, 10, 30, 40, 50}, {5, 6, 5, 5, 5}, {false, false, false, false, false}},
      {"two pairs", {10, 10, 30, 30, 50}, {5, 5, 5, 5, 5}, {true, false, true, false, false}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; i++) {
      x[i] = c.xs[i];
      y[i] = c.ys[i];
      talive[i] = i % 2 == 0; // live or not makes no difference
    }
    srand(17);
    // Only the first slot to move has a predicted result, x from the first draw and y from the
    // second; later ones are checked just for having moved.
    const int firstX = rand() % 640 + 1;
    const int firstY = rand() % 480 + 1;
    srand(17);
    CheckTarget();
    bool isFirst = true;
    for (int i = 0; i < 5; i++) {
      const bool isMoved = x[i] != c.xs[i] || y[i] != c.ys[i];
      EXPECT_EQ(isMoved, c.moved[i]) << c.what << ", slot " << i;
      if (c.moved[i] && isFirst) {
        EXPECT_EQ(x[i], firstX) << c.what;
        EXPECT_EQ(y[i], firstY) << c.what;
        isFirst = false;
      }
    }
  }
}

TEST_F(TargetMotionTest, TwoTargetsEnteringOneLaneAreSeparatedAndKeepMoving) {
  mode = 2;
  FillMiddle();
  for (int i : {1, 3}) {
    x[i] = 0;
    y[i] = 300;
    dir[i] = 1;
  }
  srand(8);
  CheckTarget();
  EXPECT_TRUE(x[1] != 0 || y[1] != 300);
  EXPECT_EQ(x[3], 0);
  const int movedX = x[1], movedY = y[1];
  FillMiddle(); // other slots out of the way again, slot 1 and 3 kept below
  x[1] = movedX;
  y[1] = movedY;
  dir[1] = 1;
  MoveTarget();
  EXPECT_EQ(y[1], movedY);
  // From x 634 a step ends on 640, still inside; from 635 it reaches 641 and wraps to 0.
  EXPECT_TRUE(x[1] == movedX + 6 || (movedX + 6 > 640 && x[1] == 0));
}

} // namespace
} // namespace gametest
