// One short session of the whole program (menu, home menu, a game of every
// mode) under valgrind's memory checker: no invalid access, no use of
// uninitialised memory, no definite leak.
#include "tour_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Valgrind, ShortSessionRunsClean) {
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) {
    GTEST_FAIL() << "valgrind is not installed (scripts/test installs it)";
  }
  const fs::path dir = fs::temp_directory_path() / ("plinkhaven-valgrind-" + std::to_string(getpid()));
  fs::create_directories(dir / "sd" / "apps" / "Plinkhaven" / "data");
  std::ofstream(dir / "script.txt") << tour::Script(true, 80);
  const std::string command = "valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite " +
                              std::string(PLINKHAVEN_BINARY_DIR "/plinkhaven") + " --headless --seed 4 --sd " +
                              (dir / "sd").string() + " --script " + (dir / "script.txt").string() +
                              " --frames 3000 2>" + (dir / "valgrind.txt").string();
  const int status = std::system(command.c_str());
  std::ifstream report(dir / "valgrind.txt");
  const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_TRUE(fs::exists(dir / "sd" / "apps" / "Plinkhaven" / "data" / "scores.highscores")) << "no game was played";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}
