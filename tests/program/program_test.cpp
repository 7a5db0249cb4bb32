// The whole program, run headless: what it leaves on the card after leaving from
// the menu, after a lost game and after a timed game, and that a script, a seed
// and a card replay the same pictures. The card holds small solid-colour
// pictures so that the menu's layout is known.
#include "child.h"
#include "files.h"
#include "host/backend.h"
#include "host/png.h"
#include "solid_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Menu layout with the pictures below: start button centre, row 5's right arrow centre.
constexpr const char* kPointAtStart = "point 320 55";
constexpr const char* kPointAtTimeUp = "point 480 410";
// Below every place a still target can be spawned.
constexpr const char* kPointAway = "point 630 475";

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plinkhaven-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    card = root / "card";
    data = card / "apps/Plinkhaven/data";
    fs::create_directories(data);
    WriteMenuPictures(data);
    WriteSolid(data / "background1.png", 640, 480, 0, 200, 0);
    WriteSolid(data / "background2.png", 640, 480, 0, 0, 200);
    WriteSolid(data / "background3.png", 640, 480, 200, 200, 0);
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the program headless on the card with `script` and the `extra`
  // arguments; returns its exit status (-1: it did not end).
  int Run(const std::string& script, const std::vector<std::string>& extra = {}) {
    return RunToEnd(Words(script, extra), root / "out.txt");
  }
  // The program's words for that run, `wrapper` (words that start it) first.
  std::vector<std::string> Words(const std::string& script, const std::vector<std::string>& extra,
                                 std::vector<std::string> wrapper = {}) {
    const fs::path scriptFile = root / "input.script";
    std::ofstream(scriptFile) << script;
    wrapper.insert(wrapper.end(), {kPlinkhaven, "--headless", "--sd", card.string(), "--script", scriptFile.string()});
    wrapper.insert(wrapper.end(), extra.begin(), extra.end());
    return wrapper;
  }

  fs::path Scores() const { return data / "scores.highscores"; }

  fs::path root, card, data;
};

TEST_F(ProgramTest, LeavingFromTheFirstMenuWritesNoFile) {
  EXPECT_EQ(Run("2 tap PLUS\n"), 0);
  EXPECT_FALSE(fs::exists(Scores()));
  EXPECT_FALSE(fs::exists(data / "scores.highscores.tmp"));
}

TEST_F(ProgramTest, EveryEndOfAGameWritesTheTable) {
  struct Case {
    const char* what;
    const char* game; // script lines after the game has started
  } const cases[] = {
      {"three misses", "4 tap B\n6 tap B\n8 tap B\n14 tap PLUS\n"},
      {"left with PLUS", "4 tap PLUS\n10 tap PLUS\n"},
  };
  for (const Case& c : cases) {
    fs::remove(Scores());
    const std::string script = std::string("0 ") + kPointAtStart + "\n1 tap B\n2 " + kPointAway + "\n" + c.game;
    EXPECT_EQ(Run(script, {"--seed", "5"}), 0) << c.what;
    ASSERT_TRUE(fs::exists(Scores())) << c.what;
    EXPECT_EQ(ReadFile(Scores()), std::string(56, '\0')) << c.what;
    EXPECT_FALSE(fs::exists(data / "scores.highscores.tmp")) << c.what;
  }
}

// Started without standard error, the program must not let the first file it
// opens take its place: the message of a failed save (the table's name is taken
// by a folder) would land in the recording, which then no longer replays, or in
// the sound log.
TEST_F(ProgramTest, WithoutStandardErrorNoMessageLandsInARecordingOrTheSoundLog) {
  fs::create_directory(Scores());
  const std::string script =
      std::string("0 ") + kPointAtStart + "\n1 tap B\n2 " + kPointAway + "\n4 tap B\n6 tap B\n8 tap B\n14 tap PLUS\n";
  const fs::path recording = root / "recording.script";
  const fs::path sounds = root / "sounds.log";
  const std::vector<std::string> run =
      Words(script, {"--seed", "5", "--sound-log", sounds.string(), "--record", recording.string()},
            {"sh", "-c", "exec \"$0\" \"$@\" 2>&-"});
  ASSERT_EQ(RunToEnd(run, root / "out.txt"), 0) << ReadFile(root / "out.txt");
  for (const fs::path& file : {recording, sounds}) {
    EXPECT_EQ(ReadFile(file).find("plinkhaven:"), std::string::npos) << file << ":\n" << ReadFile(file);
  }
  EXPECT_NE(ReadFile(sounds).find("8 end-health"), std::string::npos) << ReadFile(sounds);
  EXPECT_EQ(Run(ReadFile(recording), {"--seed", "5"}), 0) << ReadFile(root / "out.txt");
}

TEST_F(ProgramTest, OneMinuteGameWritesTheFileOnlyAfterItsLastFrame) {
  // Menu frames 0 ... 3 are shown (time limit stepped to one minute), the press in
  // frame 4 starts the game, whose 3530 frames are shown as frames 4 ... 3533.
  const std::string script =
      std::string("0 ") + kPointAtTimeUp + "\n1 tap B\n3 " + kPointAtStart + "\n4 tap B\n5 " + kPointAway + "\n";
  struct Case {
    int frames;
    bool isWritten;
  } const cases[] = {{3533, false}, {3534, false}, {3535, true}};
  for (const Case& c : cases) {
    fs::remove(Scores());
    EXPECT_EQ(Run(script, {"--seed", "1", "--frames", std::to_string(c.frames)}), 0);
    EXPECT_EQ(fs::exists(Scores()), c.isWritten) << c.frames << " frames";
  }
}

TEST_F(ProgramTest, SameScriptSeedAndCardGiveTheSamePictures) {
  // A game of crazy targets: five steps down from "Still Targets" by row 0's left
  // arrow, wrapping through "Plinkhaven In Space".
  const std::string script = std::string("0 point 160 110\n") +
                             "1 tap B\n3 tap B\n5 tap B\n7 tap B\n9 tap B\n11 shot menu.png\n12 " + kPointAtStart +
                             "\n14 tap B\n15 point 300 200\n20 shot early.png\n60 tap B\n80 shot late.png\n";
  const auto runWith = [&](const std::string& seed, const std::string& shots) {
    fs::remove(Scores());
    EXPECT_EQ(Run(script, {"--seed", seed, "--frames", "90", "--screenshot-dir", (root / shots).string()}), 0);
  };
  runWith("7", "a");
  runWith("7", "b");
  runWith("8", "c");
  for (const char* shot : {"menu.png", "early.png", "late.png"}) {
    const auto a = ReadFile(root / "a" / shot);
    ASSERT_FALSE(a.empty()) << shot;
    EXPECT_EQ(a, ReadFile(root / "b" / shot)) << shot;
  }
  // The targets moved between the two shots, and another seed plays another game.
  EXPECT_NE(ReadFile(root / "a/early.png"), ReadFile(root / "a/late.png"));
  EXPECT_NE(ReadFile(root / "a/late.png"), ReadFile(root / "c/late.png"));
}

// The home menu's Reset in a scripted headless run: the restarted program goes
// on with the script's later lines and the frame count, so the run ends where
// --frames says even when the script resets again and again.
TEST_F(ProgramTest, AResetGoesOnWithTheScriptAndTheRunEnds) {
  const fs::path shots = root / "shots";
  // Reset by B (a left click) at frame 8 and by A at frame 34; each restart
  // shows the menu again, six frames later it is shot.
  const std::string script = "0 point 320 150\n3 tap HOME\n6 point 412 252\n7 shot overlay.png\n8 tap B\n"
                             "14 shot first.png\n30 tap HOME\n34 tap A\n40 shot second.png\n"
                             "59 shot last.png\n60 shot beyond.png\n500 tap PLUS\n";
  // The run's time limit turns a run that never ends into a failure here, not a hung test.
  ASSERT_EQ(Run(script, {"--seed", "3", "--frames", "60", "--screenshot-dir", shots.string()}), 0)
      << "-1: the run did not end";
  host::Picture overlay, first, second, last;
  ASSERT_TRUE(host::ReadPng((shots / "overlay.png").string(), overlay));
  ASSERT_TRUE(host::ReadPng((shots / "first.png").string(), first));
  ASSERT_TRUE(host::ReadPng((shots / "second.png").string(), second));
  ASSERT_TRUE(host::ReadPng((shots / "last.png").string(), last));
  // The 60 frames were counted across both restarts: frame 59 is the last shown.
  EXPECT_FALSE(fs::exists(shots / "beyond.png"));

  // A fresh start with the pointer where it was: the menu six frames in.
  const fs::path freshShots = root / "fresh";
  std::ofstream(root / "fresh.script") << "0 point 412 252\n6 shot menu.png\n";
  ASSERT_EQ(RunToEnd({kPlinkhaven, "--headless", "--seed", "3", "--frames", "8", "--sd", card.string(),
                      "--screenshot-dir", freshShots.string(), "--script", (root / "fresh.script").string()},
                     root / "fresh-out.txt"),
            0);
  host::Picture menu;
  ASSERT_TRUE(host::ReadPng((freshShots / "menu.png").string(), menu));
  EXPECT_NE(overlay.rgba, menu.rgba) << "the overlay was not open before the reset";
  EXPECT_EQ(first.rgba, menu.rgba) << "the first reset did not start the program anew";
  EXPECT_EQ(second.rgba, menu.rgba) << "the second reset did not start the program anew";
}

// The space mode's background scrolls ten rows a frame through 48 places; in
// every one the whole picture, the bands above and below the 640 x 480 area
// included, shows the background (here solid green): no row is left bare.
TEST_F(ProgramTest, TheSpaceBackgroundCoversEveryRowInEveryScrollPlace) {
  const fs::path shots = root / "space";
  std::string script = "0 point 160 110\n1 tap B\n" // row 0's left arrow: Still Targets to the space mode
                       "3 point 480 230\n4 tap B\n" // row 2's right arrow: no background to Background 1
                       "6 " +
                       std::string(kPointAtStart) + "\n7 tap B\n8 point 630 -30\n";
  for (int frame = 10; frame < 10 + 48; ++frame) {
    script += std::to_string(frame) + " shot " + std::to_string(frame) + ".png\n";
  }
  ASSERT_EQ(Run(script, {"--seed", "2", "--frames", "60", "--screenshot-dir", shots.string()}), 0);
  for (int frame = 10; frame < 10 + 48; ++frame) {
    host::Picture picture;
    ASSERT_TRUE(host::ReadPng((shots / (std::to_string(frame) + ".png")).string(), picture)) << frame;
    std::vector<int> bareRows;
    for (int y = 0; y < picture.height; ++y) {
      int green = 0;
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
        green += (p[0] < 20 && p[1] > 180 && p[2] < 20) ? 1 : 0;
      }
      // Ships, shots, icons and text cover parts of a row, never all of it; a
      // bare row has no background at all.
      if (green < 8) {
        bareRows.push_back(y);
      }
    }
    EXPECT_TRUE(bareRows.empty()) << "frame " << frame << ": " << bareRows.size()
                                  << " rows without the background, from " << bareRows.front() << " to "
                                  << bareRows.back();
  }
}

} // namespace
