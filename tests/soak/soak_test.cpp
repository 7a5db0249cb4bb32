// Soak: the bot's script plays the whole program headless for many frames
// (menu, every mode, home menu, attachments, second remotes). Built into the
// sanitizer run, where any memory fault or undefined behaviour ends the program
// with a report and a failing status. The program must reach the last frame
// (a final screenshot proves it did not quit early) and keep its score file whole.
#include "child.h"
#include "files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kFrames = PLINKHAVEN_SOAK_FRAMES;

TEST(Soak, BotPlaysEveryModeToTheLastFrame) {
  const fs::path dir = fs::temp_directory_path() / ("plinkhaven-soak-" + std::to_string(getpid()));
  fs::create_directories(dir / "sd" / "apps" / "Plinkhaven" / "data");
  const fs::path script = dir / "bot.txt";
  {
    Child bot({PLINKHAVEN_BINARY_DIR "/tools/soakbot", std::to_string(kFrames), "11", PLINKHAVEN_SOURCE_DIR "/data"},
              dir / "bot.err", script);
    ASSERT_EQ(bot.Wait(std::chrono::seconds(60)), 0) << ReadFile(dir / "bot.err");
  }
  {
    std::ofstream out(script, std::ios::app);
    out << (kFrames - 1) << " shot final.png\n";
  }
  // Within the test's own time limit, so that a hang says so.
  EXPECT_EQ(RunToEnd({kPlinkhaven, "--headless", "--sd", (dir / "sd").string(), "--script", script.string(), "--frames",
                      std::to_string(kFrames), "--seed", "5", "--screenshot-dir", dir.string()},
                     dir / "output.txt", std::chrono::seconds(1400)),
            0)
      << "(-1: still running after 1400 s)\n"
      << ReadFile(dir / "output.txt");
  EXPECT_TRUE(fs::exists(dir / "final.png")) << "the program ended before its last frame";
  const fs::path scores = dir / "sd" / "apps" / "Plinkhaven" / "data" / "scores.highscores";
  ASSERT_TRUE(fs::exists(scores)) << "no game was played to its end";
  EXPECT_EQ(fs::file_size(scores), 56u);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

} // namespace
