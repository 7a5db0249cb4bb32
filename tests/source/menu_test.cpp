// The front menu on scripted input: the rows and their labels, stepping and
// wrapping every setting, the difficulty row, the invisible crosshair, the
// background preview, the score line, and the buttons that start, leave and
// open the home menu.
#include "game_fixture.h"
#include "host/backend.h"
#include "host/remotes.h"

#include <wiiuse/wpad.h>

#include <array>
#include <string>

namespace gametest {
namespace {

using Labels = std::array<std::string, 6>;

Labels CurrentLabels() {
  Labels out;
  for (int row = 0; row < 6; row++) {
    const char* label = MenuRowLabel(row);
    out[row] = label ? label : "(none)";
  }
  return out;
}

// Pixels in a horizontal band of the picture (drawing coordinates) that pass `isWanted`.
template <typename Pred> int CountInBand(const host::Picture& p, float top, float bottom, Pred isWanted) {
  int n = 0;
  for (float py = top; py < bottom; py += 1.0f) {
    for (float px = 80; px < 639; px += 1.0f) {
      n += isWanted(PixelAt(p, px, py)) ? 1 : 0;
    }
  }
  return n;
}

bool IsBlackText(Rgb c) {
  return c.r + c.g + c.b < 40;
}
bool IsGreenText(Rgb c) {
  return c.g > 200 && c.r < 60 && c.b < 60;
}

// Text of row i is printed from 10 units below the top of its plate.
int RowTextPixels(const host::Picture& p, int row) {
  return CountInBand(p, static_cast<float>(RowY(row) + 10), static_cast<float>(RowY(row) + 32), IsBlackText);
}
// The pixels of row i's text band, for comparing two pictures.
std::vector<Rgb> RowBand(const host::Picture& p, int row) {
  std::vector<Rgb> out;
  for (float py = static_cast<float>(RowY(row) + 10); py < static_cast<float>(RowY(row) + 32); py += 1.0f) {
    for (float px = 80; px < 639; px += 1.0f) {
      out.push_back(PixelAt(p, px, py));
    }
  }
  return out;
}
int ScoreTextPixels(const host::Picture& p) {
  return CountInBand(p, 460, 482, IsGreenText);
}

void PointAtArrow(host::InputState& in, int row, bool isRight) {
  Point(in, static_cast<float>((isRight ? kRightArrowX : kLeftArrowX) + kArrowSize / 2),
        static_cast<float>(RowY(row) + kArrowSize / 2));
}
void PointAtStart(host::InputState& in) {
  Point(in, 320, 35 + kStartHeight / 2);
}

// The text canvas is printed afresh every frame. Pixel checks of text look at a
// frame whose text is the same as the frame before it, so that they hold
// whether the graphics processor shows the canvas of this frame or, read from a
// stale texture cache, of the one before.
class MenuTest : public GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    Backend().KeepAllPictures(true);
  }
  const host::Picture& Shown(int f) const { return Backend().AllPictures().at(static_cast<size_t>(f)); }
};

TEST_F(MenuTest, FirstEntryShowsTheStartSettingsAndTheScoreLine) {
  Labels first;
  Drive([&](int f, host::InputState& in) {
    if (f == 0) {
      first = CurrentLabels();
    }
    in.remote[0].held = f == 3 ? WPAD_BUTTON_PLUS : 0;
  });
  Menu(gwd);
  EXPECT_EQ(first,
            (Labels{"Still Targets", "Crosshair 1", "No Background", "Animation On", "Rumble On", "Unlimited Time"}));
  for (int row = 0; row < 6; row++) {
    EXPECT_GT(RowTextPixels(Shown(2), row), 20) << "row " << row;
  }
  EXPECT_GT(ScoreTextPixels(Shown(2)), 20);
  EXPECT_EQ(Aim->GetImage(), crosshair1);
  EXPECT_EQ(maxtime, 0);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(FramesSinceStart(), 3); // the frame in which PLUS is read is not shown
}

struct WrapCase {
  int row;
  int mode, value;
  bool isRight;
  int expected;
  const char* label;
};

class MenuWrapTest : public MenuTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(MenuWrapTest, SteppingPastAnEndContinuesAtTheOther) {
  const WrapCase c = GetParam();
  mode = c.mode;
  int* const values[6] = {&mode, &trans, &backgroundchoice, &anim, &rumble, &timechoice};
  *values[c.row] = c.value;
  std::vector<Labels> seen;
  Drive([&](int f, host::InputState& in) {
    seen.push_back(CurrentLabels());
    in.remote[0].held = 0;
    if (f <= 2) {
      PointAtArrow(in, c.row, c.isRight);
    } else {
      PointAtStart(in);
    }
    if (f == 1 || f == 6) {
      in.remote[0].held = WPAD_BUTTON_B;
    }
  });
  Menu(gwd);
  EXPECT_EQ(*values[c.row], c.expected);
  EXPECT_EQ(quit, 0);
  ASSERT_EQ(seen.size(), 7u);
  // Stepped out of range in frame 1, printed without a label in frame 2, wrapped from frame 3 on.
  EXPECT_EQ(seen[2][c.row], "(none)");
  EXPECT_EQ(seen[3][c.row], c.label);
  EXPECT_EQ(seen[6][c.row], c.label);
  // The row shows text before and after, and the text changed with the value.
  EXPECT_GT(RowTextPixels(Shown(1), c.row), 20);
  EXPECT_GT(RowTextPixels(Shown(5), c.row), 20);
  EXPECT_NE(RowBand(Shown(1), c.row), RowBand(Shown(5), c.row));
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, MenuWrapTest,
    ::testing::Values(WrapCase{0, 8, 8, true, 1, "Still Targets"}, WrapCase{0, 1, 1, false, 8, "Plinkhaven In Space"},
                      WrapCase{1, 1, 5, true, 0, "Crosshair 1"}, WrapCase{1, 1, 0, false, 5, "Invisible Crosshair"},
                      WrapCase{2, 1, 4, true, 1, "Background 1"}, WrapCase{2, 1, 1, false, 4, "No Background"},
                      WrapCase{3, 1, 2, true, 1, "Animation On"}, WrapCase{3, 1, 1, false, 2, "Animation Off"},
                      WrapCase{3, 7, 4, true, 1, "Easy"}, WrapCase{3, 8, 1, false, 4, "Very Hard"},
                      WrapCase{4, 1, 1, true, 0, "Rumble Off"}, WrapCase{4, 1, 0, false, 1, "Rumble On"},
                      WrapCase{5, 1, 5, true, 0, "Unlimited Time"}, WrapCase{5, 1, 0, false, 5, "Five Minutes"}));

TEST_F(MenuTest, AlleyAndSpaceTurnRowThreeIntoDifficulty) {
  struct Case {
    int mode, anim;
    const char* label;
  } const cases[] = {{7, 1, "Easy"},         {7, 2, "Medium"},        {7, 3, "Hard"}, {8, 4, "Very Hard"},
                     {6, 1, "Animation On"}, {6, 2, "Animation Off"}, {6, 3, nullptr}};
  for (const Case& c : cases) {
    mode = c.mode;
    anim = c.anim;
    const char* label = MenuRowLabel(3);
    EXPECT_STREQ(label, c.label) << "mode " << c.mode << " anim " << c.anim;
  }
}

TEST_F(MenuTest, LeavingTheAlleyAtVeryHardTurnsTheDifficultyIntoAnimationOn) {
  mode = 7;
  anim = 4;
  std::vector<Labels> seen;
  Drive([&](int f, host::InputState& in) {
    seen.push_back(CurrentLabels());
    PointAtArrow(in, 0, false);
    in.remote[0].held = f == 1 ? WPAD_BUTTON_B : 0;
    if (f == 6) {
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  Menu(gwd);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[1][0], "Mulvanes New Alley");
  EXPECT_EQ(seen[1][3], "Very Hard");
  EXPECT_EQ(seen[2][0], "Teleporting Targets");
  EXPECT_EQ(seen[2][3], "(none)");
  EXPECT_EQ(seen[3][3], "Animation On");
  EXPECT_EQ(anim, 1);
  EXPECT_GT(RowTextPixels(Shown(5), 3), 20);
  EXPECT_NE(RowBand(Shown(1), 3), RowBand(Shown(5), 3));
}

TEST_F(MenuTest, InvisibleCrosshairStillStepsHighlightsAndStarts) {
  trans = 5;
  bool wasHighlighted = false, wasOtherPlain = true;
  Drive([&](int f, host::InputState& in) {
    in.remote[0].held = 0;
    if (f == 2) {
      // The plate reflects where the crosshair stood in the frame before.
      wasHighlighted = Button[4]->GetImage() == button2;
      for (int row : {0, 1, 2, 3, 5}) {
        wasOtherPlain = wasOtherPlain && Button[row]->GetImage() == button;
      }
    }
    if (f < 4) {
      PointAtArrow(in, 4, true);
    } else {
      PointAtStart(in);
    }
    if (f == 2 || f == 5) {
      in.remote[0].held = WPAD_BUTTON_B;
    }
  });
  Menu(gwd);
  EXPECT_TRUE(wasHighlighted);
  EXPECT_TRUE(wasOtherPlain);
  EXPECT_EQ(rumble, 0); // 1 stepped up once and wrapped
  EXPECT_EQ(quit, 0);
  // Nothing of the crosshair shows at the pointer: the arrow's own colour is there.
  EXPECT_EQ(PixelAt(Shown(2), static_cast<float>(kRightArrowX + 20), static_cast<float>(RowY(4) + 20)),
            (Rgb{255, 128, 0}));
}

TEST_F(MenuTest, PointingAtTheBackgroundRowPreviewsTheBackground) {
  struct Case {
    int choice;
    Rgb shown;
  } const cases[] = {{1, kBackground1}, {4, kMenuBackground}};
  for (const Case& c : cases) {
    SetUp();
    backgroundchoice = c.choice;
    Drive([](int f, host::InputState& in) {
      if (f < 3) {
        Point(in, 600, 470); // away from every row
      } else {
        Point(in, static_cast<float>(kButtonX + 100), static_cast<float>(RowY(2) + 20));
      }
      in.remote[0].held = f == 6 ? WPAD_BUTTON_PLUS : 0;
    });
    Menu(gwd);
    EXPECT_EQ(PixelAt(Shown(2), 20, 470), kMenuBackground) << c.choice;
    EXPECT_EQ(PixelAt(Shown(5), 20, 470), c.shown) << c.choice;
    TearDown();
  }
}

TEST_F(MenuTest, ScoreLineShowsTheSlotOfModeAndDifficulty) {
  // The same menu twice with only one high-score slot changed: the score line
  // changes exactly when that slot is the one of the chosen mode and difficulty.
  struct Case {
    int mode, anim, slot;
    bool isShown;
  } const cases[] = {{8, 4, 13, true}, {8, 4, 12, false}, {1, 2, 0, true}, {7, 1, 6, true}, {7, 1, 10, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bands[2];
    for (int run = 0; run < 2; run++) {
      SetUp();
      mode = c.mode;
      anim = c.anim;
      hscores[c.slot] = run == 0 ? 0 : 4711;
      Drive([](int f, host::InputState& in) {
        Point(in, 600, 470);
        in.remote[0].held = f == 3 ? WPAD_BUTTON_PLUS : 0;
      });
      Menu(gwd);
      // Only the score line: the title target's animation goes on from run to run.
      const host::Picture& p = Shown(2);
      const size_t rowBytes = static_cast<size_t>(p.width) * 4;
      const size_t top = static_cast<size_t>((455 + 37) * p.height / 547);
      bands[run].assign(p.rgba.begin() + static_cast<long>(top * rowBytes), p.rgba.end());
      if (run == 0) {
        EXPECT_GT(ScoreTextPixels(p), 20);
      }
      TearDown();
    }
    const bool isChanged = bands[0] != bands[1];
    EXPECT_EQ(isChanged, c.isShown) << "mode " << c.mode << " anim " << c.anim << " slot " << c.slot;
  }
}

TEST_F(MenuTest, StartReturnsWithTheChosenSettings) {
  timechoice = 2;
  Drive([](int f, host::InputState& in) {
    PointAtStart(in);
    in.remote[0].held = f == 1 ? WPAD_BUTTON_B : 0;
  });
  Menu(gwd);
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(maxtime, 7059);
  EXPECT_EQ(FramesSinceStart(), 1);
}

TEST_F(MenuTest, PressThatStepsAndStartsHandsOverSettingsInRange) {
  // With the fixture's large crosshair 5 over the start button and the left
  // arrows of rows 0 to 2, one press steps those rows and starts.
  trans = 4;
  mode = 1;
  backgroundchoice = 4;
  Drive([](int f, host::InputState& in) {
    Point(in, static_cast<float>(kLeftArrowX + 20), static_cast<float>(RowY(0) + 20));
    in.remote[0].held = f == 1 ? WPAD_BUTTON_B : 0;
  });
  Menu(gwd);
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(mode, 8); // stepped below 1 and wrapped before the game starts
  EXPECT_EQ(trans, 3);
  EXPECT_EQ(backgroundchoice, 3);
  EXPECT_EQ(FramesSinceStart(), 1);
}

struct ButtonCase {
  const char* what;
  int attachment;
  u32 button;
};

class MenuLeaveTest : public MenuTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MenuLeaveTest, PlusLeavesTheProgram) {
  const ButtonCase c = GetParam();
  Drive([&](int f, host::InputState& in) {
    in.remote[0].attachment = c.attachment;
    in.remote[0].held = f == 3 ? c.button : 0;
  });
  Menu(gwd);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(FramesSinceStart(), 3);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuLeaveTest,
                         ::testing::Values(ButtonCase{"remote", WPAD_EXP_NONE, WPAD_BUTTON_PLUS},
                                           ButtonCase{"classic", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_PLUS}));

class MenuHomeTest : public MenuTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MenuHomeTest, HomeOpensTheOverlayAndTheMenuResumes) {
  const ButtonCase c = GetParam();
  Drive([&](int f, host::InputState& in) {
    in.remote[0].attachment = c.attachment;
    Point(in, 600, 470);
    in.remote[0].held = 0;
    if (f == 2) {
      in.remote[0].held = c.button;
    }
    if (f == 6) {
      in.remote[0].held = WPAD_BUTTON_HOME; // closes the overlay
    }
    if (f == 9) {
      in.remote[0].held = WPAD_BUTTON_PLUS;
    }
  });
  Menu(gwd);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(PixelAt(Shown(1), 20, 470), kMenuBackground);
  // Frames 2 ... 5 are the overlay's: it covers the menu.
  for (int f = 2; f <= 5; f++) {
    EXPECT_NE(PixelAt(Shown(f), 20, 470), kMenuBackground) << f;
  }
  EXPECT_EQ(PixelAt(Shown(7), 20, 470), kMenuBackground);
  EXPECT_EQ(FramesSinceStart(), 9);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuHomeTest,
                         ::testing::Values(ButtonCase{"remote", WPAD_EXP_NONE, WPAD_BUTTON_HOME},
                                           ButtonCase{"classic", WPAD_EXP_CLASSIC, WPAD_CLASSIC_BUTTON_HOME}));

} // namespace
} // namespace gametest
