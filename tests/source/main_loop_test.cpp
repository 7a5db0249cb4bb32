// The main loop run in process: menu, game, high-score file and menu again, with
// the target sprites' pictures following the animation setting, and the menu
// showing the score of the game just played.
#include "game_fixture.h"
#include "host/remotes.h"

#include <wiiuse/wpad.h>

#include <filesystem>
#include <fstream>
#include <iterator>

int PlinkhavenMain(int argc, char** argv);

namespace gametest {
namespace {

void PointAtStart(host::InputState& in) {
  Point(in, 320, 35 + kStartHeight / 2);
}

// main brings up the one game window of the process itself, so this test runs
// in a program of its own, where nothing else has started the shell.
class MainLoopTest : public GameTest {
protected:
  static void SetUpTestSuite() { PrepareCard(); }
};

TEST_F(MainLoopTest, MainLoopAlternatesMenuAndGamesAndKeepsTargetPicturesForDifficulties) {
  int menuScoreBefore = -1, menuScoreAfter = -1;
  const wsp::Image* afterStillGame = nullptr;
  const wsp::Image* afterAlley = nullptr;
  const wsp::Image* inNextTargetGame = nullptr;
  int animAfterChangeBack = 0;
  Drive([&](int f, host::InputState& in) {
    in.remote[0].held = 0;
    switch (f) {
    case 0: // first menu: animation off
      menuScoreBefore = score;
      anim = 2;
      PointAtStart(in);
      break;
    case 1:
      in.remote[0].held = WPAD_BUTTON_B; // game of still targets from frame 1
      break;
    case 3: // hit the target in slot 0
      Point(in, static_cast<float>(x[0] + 40), static_cast<float>(y[0] + 40));
      in.remote[0].held = WPAD_BUTTON_B;
      break;
    case 5:
      in.remote[0].held = WPAD_BUTTON_PLUS; // game over; second menu from frame 5
      break;
    case 6:
      menuScoreAfter = score;
      afterStillGame = Target[1]->GetImage();
      mode = 7;
      anim = 3; // the alley at Hard
      PointAtStart(in);
      break;
    case 7:
      in.remote[0].held = WPAD_BUTTON_B; // alley from frame 7
      break;
    case 9:
      in.remote[0].held = WPAD_BUTTON_PLUS; // third menu from frame 9
      break;
    case 10:
      afterAlley = Target[1]->GetImage();
      mode = 1; // back to a target mode: Hard becomes animation on
      PointAtStart(in);
      break;
    case 11:
      animAfterChangeBack = anim;
      break;
    case 12:
      in.remote[0].held = WPAD_BUTTON_B; // target game from frame 12
      break;
    case 13:
      inNextTargetGame = Target[1]->GetImage();
      break;
    case 14:
      in.remote[0].held = WPAD_BUTTON_PLUS; // fourth menu from frame 14
      break;
    case 16:
      in.remote[0].held = WPAD_BUTTON_PLUS; // leave
      break;
    default:
      break;
    }
  });
  EXPECT_EQ(PlinkhavenMain(0, nullptr), 0);
  EXPECT_EQ(menuScoreBefore, 0);
  EXPECT_EQ(menuScoreAfter, 1);
  EXPECT_EQ(afterStillGame, target2);
  EXPECT_EQ(afterAlley, target2);
  EXPECT_EQ(animAfterChangeBack, 1);
  EXPECT_EQ(inNextTargetGame, target);
  EXPECT_EQ(FramesSinceStart(), 16);
  // Still targets scored 1 with animation off, in the slot that animation on shares.
  EXPECT_EQ(hscores[0], 1);
  std::ifstream file(ScoresPath(), std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(bytes[3], 1);
}

} // namespace
} // namespace gametest
