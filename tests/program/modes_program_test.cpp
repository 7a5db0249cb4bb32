// The built program plays a whole alley game and a whole space game at every
// difficulty: run headless with a script and a temporary card folder, it goes
// through the front menu to the mode and difficulty, plays until the game ends,
// quits from the menu, and leaves the game's score in the right slot of the
// high-score file. The expected score comes from replaying the same game in
// process with the same seed and the same input, which holds as long as nothing
// between start-up and the game draws from rand().
#include "backends/headless/headless.h"
#include "child.h"
#include "files.h"
#include "host/backend.h"
#include "host/card.h"
#include "host/remotes.h"
#include "solid_picture.h"

#include "mulvanehead.h"
#include "shooterhead.h"

#include <fat.h>
#include <wiiuse/wpad.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Menu layout that follows from the card's pictures below.
constexpr int kButtonWidth = 200, kButtonHeight = 40, kArrowSize = 40, kStartWidth = 120, kStartHeight = 40;
constexpr int kButtonX = 320 - kButtonWidth / 2;
constexpr float kLeftArrowCentreX = kButtonX - 2 * kArrowSize + kArrowSize / 2.0f;
constexpr float kRightArrowCentreX = kButtonX + kButtonWidth + kArrowSize + kArrowSize / 2.0f;
float RowCentreY(int row) {
  return 90 + 60 * row + kArrowSize / 2.0f;
}
constexpr float kStartCentreX = 320, kStartCentreY = 35 + kStartHeight / 2.0f;
constexpr int kCrosshairSize = 4;

constexpr unsigned kSeed = 4242;
constexpr int kOneMinute = 3529;
constexpr int kPlusFrame = 800; // the game's frame that ends it, if nothing did before
constexpr int kFireEvery = 4;   // frames between presses during the game

void WriteCardPictures(const fs::path& card) {
  const fs::path data = card / "apps/Plinkhaven/data";
  fs::create_directories(data);
  WriteSolid(data / "crosshair1.png", kCrosshairSize, kCrosshairSize, 255, 255, 255);
  WriteSolid(data / "button.png", kButtonWidth, kButtonHeight, 128, 128, 128);
  WriteSolid(data / "button2.png", kButtonWidth, kButtonHeight, 200, 128, 128);
  WriteSolid(data / "arrow.png", kArrowSize, kArrowSize, 255, 128, 0);
  WriteSolid(data / "start.png", kStartWidth, kStartHeight, 255, 255, 255);
  WriteSolid(data / "target.png", 80, 80, 200, 0, 0);
  for (int i = 1; i <= 3; ++i) {
    WriteSolid(data / ("good" + std::to_string(i) + ".png"), 100, 120, 0, 255, 0);
    WriteSolid(data / ("bad" + std::to_string(i) + ".png"), 100, 120, 255, 0, 0);
  }
  WriteSolid(data / "ship.png", 32, 32, 200, 200, 255);
  WriteSolid(data / "shot.png", 16, 12, 255, 255, 0);
  WriteSolid(data / "eship.png", 16, 16, 255, 0, 255);
  WriteSolid(data / "eshot.png", 4, 12, 255, 128, 0);
}

fs::path MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "plinkhaven-modes-program-XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// The press pattern of the game itself, by the game's own frame number.
bool IsFirePress(int gameFrame) {
  return gameFrame >= 2 && gameFrame % kFireEvery == 2;
}

// Where the pointer is at a press: the centres of the alley's nine cells in turn.
float AimX(int gameFrame) {
  return 80 + 190 * (gameFrame / kFireEvery % 9 / 3) + 50;
}
float AimY(int gameFrame) {
  return 50 + 140 * (gameFrame / kFireEvery % 3) + 60;
}

struct Case {
  int mode; // 7 alley, 8 space
  int diff;
  int slot;
};

// Script lines that choose the mode, difficulty and one-minute limit, start the
// game, play it, and leave from the menu. Returns the frame the game starts in.
int WriteScript(const fs::path& path, const Case& c) {
  std::ostringstream s;
  int frame = 0;
  auto tapAt = [&](float x, float y) {
    frame += 5;
    s << frame << " point " << x << " " << y << "\n";
    frame += 5;
    s << frame << " tap B\n";
  };
  // Row 0 left: 1 -> 8, and once more to 7 for the alley.
  for (int step = 0; step < (c.mode == 7 ? 2 : 1); ++step) {
    tapAt(kLeftArrowCentreX, RowCentreY(0));
  }
  for (int step = 1; step < c.diff; ++step) {
    tapAt(kRightArrowCentreX, RowCentreY(3));
  }
  tapAt(kRightArrowCentreX, RowCentreY(5)); // one minute
  tapAt(kStartCentreX, kStartCentreY);
  const int gameStart = frame;

  for (int f = 0; f <= kPlusFrame; ++f) {
    if (IsFirePress(f)) {
      s << gameStart + f << " point " << AimX(f) << " " << AimY(f) << "\n";
      s << gameStart + f << " tap " << (c.mode == 7 ? "B" : "A") << "\n";
    }
  }
  // PLUS ends a game still running; the second (or, after an earlier end, the
  // first) leaves from the menu.
  s << gameStart + kPlusFrame << " tap PLUS\n";
  s << gameStart + kPlusFrame + 10 << " tap PLUS\n";
  std::ofstream(path) << s.str();
  return gameStart;
}

std::vector<int32_t> ReadScores(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int32_t> slots;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    slots.push_back(static_cast<int32_t>(static_cast<uint32_t>(bytes[i]) << 24 |
                                         static_cast<uint32_t>(bytes[i + 1]) << 16 |
                                         static_cast<uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3]));
  }
  EXPECT_EQ(bytes.size(), 56u) << path;
  return slots;
}

// Plays the same game in this process: same seed, pictures and input.
int ReplayInProcess(const Case& c, const fs::path& card) {
  static wsp::GameWindow* gwd = nullptr;
  static wsp::Sprite* aim = nullptr;
  static wsp::Sprite* health = nullptr;
  static wsp::Sprite* background = nullptr;
  // Each game loads its pictures from this test's card.
  host::SetCardFolder(card.string());
  host::SetShippedDataFolder((card / "none").string());
  fatInitDefault();
  if (gwd == nullptr) {
    gwd = new wsp::GameWindow();
    gwd->InitVideo();
    WPAD_Init();
    auto* aimImage = new wsp::Image();
    aimImage->LoadImage("/apps/Plinkhaven/data/crosshair1.png", wsp::IMG_LOAD_TYPE_PATH);
    aim = new wsp::Sprite();
    aim->SetImage(aimImage, 0, 0);
    health = new wsp::Sprite();
    background = new wsp::Sprite();
  }
  // A fresh program's carried-over state.
  ShipX = 320;
  for (int k = 0; k < 5; ++k) {
    bulletalive[k] = false;
  }
  for (int j = 0; j < 30; ++j) {
    smarttrack[j] = 0;
    bullettrack[j] = 0;
  }
  host::ResetInput();
  host::ResetRemotes();
  WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);

  host::HeadlessBackend backend;
  const uint64_t base = host::FramesPresented();
  backend.OnFrame([&](uint64_t frame, host::InputState& in) {
    const int f = static_cast<int>(frame - base);
    if (f == 0) {
      in.remote[0].x = kStartCentreX;
      in.remote[0].y = kStartCentreY;
    }
    if (IsFirePress(f)) {
      in.remote[0].x = AimX(f);
      in.remote[0].y = AimY(f);
      in.remote[0].pressed |= c.mode == 7 ? WPAD_BUTTON_B : WPAD_BUTTON_A;
    }
    if (f == kPlusFrame) {
      in.remote[0].pressed |= WPAD_BUTTON_PLUS;
    }
  });
  host::SetBackend(&backend);
  srand(kSeed);
  const int score = c.mode == 7 ? mulvanesnewalley(aim, health, background, 1, kOneMinute, c.diff, gwd)
                                : shooter(aim, health, background, 1, kOneMinute, c.diff, gwd);
  host::SetBackend(nullptr);
  return score;
}

class ModesProgramTest : public ::testing::TestWithParam<Case> {};

TEST_P(ModesProgramTest, GameScoreLandsInItsHighScoreSlot) {
  const Case c = GetParam();
  const fs::path root = MakeTempFolder();
  const fs::path card = root / "card";
  WriteCardPictures(card);
  const fs::path script = root / "play.script";
  WriteScript(script, c);

  ASSERT_EQ(RunToEnd({kPlinkhaven, "--headless", "--sd", card.string(), "--script", script.string(), "--seed",
                      std::to_string(kSeed), "--frames", std::to_string(kPlusFrame + 1000)},
                     root / "out.txt"),
            0)
      << ReadFile(root / "out.txt");

  const std::vector<int32_t> slots = ReadScores(card / "apps/Plinkhaven/data/scores.highscores");
  ASSERT_EQ(slots.size(), 14u);
  const int expected = ReplayInProcess(c, card);
  EXPECT_GT(expected, 0) << "the scripted play scored nothing, so the check proves little";
  for (int slot = 0; slot < 14; ++slot) {
    EXPECT_EQ(slots[slot], slot == c.slot ? expected : 0) << "slot " << slot;
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(ModesAndDifficulties, ModesProgramTest,
                         ::testing::Values(Case{7, 1, 6}, Case{7, 2, 7}, Case{7, 3, 8}, Case{7, 4, 9}, Case{8, 1, 10},
                                           Case{8, 2, 11}, Case{8, 3, 12}, Case{8, 4, 13}),
                         [](const ::testing::TestParamInfo<Case>& game) {
                           return std::string(game.param.mode == 7 ? "alley" : "space") + "_difficulty" +
                                  std::to_string(game.param.diff);
                         });

} // namespace
