// Soak: the bot's script plays the whole program headless for many frames
// (menu, every mode, home menu, attachments, second remotes). Built into the
// sanitizer run, where any memory fault or undefined behaviour ends the program
// with a report and a failing status. The program must reach the last frame
// (a final screenshot proves it did not quit early) and keep its score file whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kFrames = PLINKHAVEN_SOAK_FRAMES;

int RunProgram(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Soak, BotPlaysEveryModeToTheLastFrame) {
  const fs::path dir = fs::temp_directory_path() / ("plinkhaven-soak-" + std::to_string(getpid()));
  fs::create_directories(dir / "sd" / "apps" / "Plinkhaven" / "data");
  const fs::path script = dir / "bot.txt";
  ASSERT_EQ(RunProgram(std::string(PLINKHAVEN_BINARY_DIR "/tools/soakbot ") + std::to_string(kFrames) + " 11 " +
                PLINKHAVEN_SOURCE_DIR "/data > " + script.string()),
            0);
  {
    std::ofstream out(script, std::ios::app);
    out << (kFrames - 1) << " shot final.png\n";
  }
  const std::string command = std::string(PLINKHAVEN_BINARY_DIR "/plinkhaven") + " --headless --sd " +
                              (dir / "sd").string() + " --script " + script.string() + " --frames " +
                              std::to_string(kFrames) + " --seed 5 --screenshot-dir " + dir.string();
  EXPECT_EQ(RunProgram(command), 0);
  EXPECT_TRUE(fs::exists(dir / "final.png")) << "the program ended before its last frame";
  const fs::path scores = dir / "sd" / "apps" / "Plinkhaven" / "data" / "scores.highscores";
  ASSERT_TRUE(fs::exists(scores)) << "no game was played to its end";
  EXPECT_EQ(fs::file_size(scores), 56u);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

} // namespace
