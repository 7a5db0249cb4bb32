// One short session of the whole program (menu, home menu, a game of every
// mode) under valgrind's memory checker: no invalid access, no use of
// uninitialised memory, no definite leak.
#include "child.h"
#include "files.h"
#include "tour_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Valgrind, ShortSessionRunsClean) {
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) {
    GTEST_FAIL() << "valgrind is not installed (scripts/test installs it)";
  }
  const fs::path dir = fs::temp_directory_path() / ("plinkhaven-valgrind-" + std::to_string(getpid()));
  fs::create_directories(dir / "sd" / "apps" / "Plinkhaven" / "data");
  std::ofstream(dir / "script.txt") << tour::Script(true, 80);
  // Within the test's own time limit, so that a hang says so.
  const int status = RunToEnd({"valgrind", "-q", "--error-exitcode=1", "--leak-check=full",
                               "--errors-for-leak-kinds=definite", kPlinkhaven, "--headless", "--seed", "4", "--sd",
                               (dir / "sd").string(), "--script", (dir / "script.txt").string(), "--frames", "3000"},
                              dir / "valgrind.txt", std::chrono::seconds(800));
  EXPECT_EQ(status, 0) << "(-1: still running after 800 s)\n" << ReadFile(dir / "valgrind.txt");
  EXPECT_TRUE(fs::exists(dir / "sd" / "apps" / "Plinkhaven" / "data" / "scores.highscores")) << "no game was played";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}
