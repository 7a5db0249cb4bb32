// The window's failure to open reaches the entry, which says it in one line and
// ends with status 2 before the game starts; what it opened for the run (a
// recording) is closed with nothing in it. Runs the stand-in game through the entry.
#include "files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(EntryWindowFailure, SaysWhyInOneLineAndEndsWithStatusTwo) {
  const fs::path root = fs::path(::testing::TempDir()) / ("window_failure_test_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "card" / "apps" / "Plinkhaven" / "data");
  const fs::path record = root / "rec.txt";
  const std::string command = "cd '" + root.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              ENTRY_GAME + " --sd '" + (root / "card").string() + "' --record '" + record.string() +
                              "' >'" + (root / "out.txt").string() + "' 2>'" + (root / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  const std::string err = ReadFile(root / "err.txt");
  // Its last line (a build tree has no shipped pictures beside the program, which it says first).
  const size_t last = err.size() < 2 ? std::string::npos : err.rfind('\n', err.size() - 2);
  EXPECT_EQ(err.substr(last == std::string::npos ? 0 : last + 1),
            "plinkhaven: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run with --headless to play "
            "without a window\n");
  EXPECT_EQ(ReadFile(root / "out.txt"), "") << "the game must not start";
  EXPECT_EQ(ReadFile(record), "") << "nothing recorded of a game that never ran";
  fs::remove_all(root);
}

} // namespace
