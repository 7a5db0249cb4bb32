// The helper every program test starts its programs with: what it reports must
// be what happened, or those tests pass on a program that failed or hung.
#include "child.h"
#include "files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The process id in the folder's name keeps test programs running at the same time apart; tests
// within one program reuse the path in turn.
class ChildTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("plinkhaven-child-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(ChildTest, ReportsHowTheProgramEnded) {
  // The 127 comes from the forked copy itself when execvp fails. SIGTERM is 15, so the signal case
  // expects 143.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"success", {"sh", "-c", "exit 0"}, 0},
      {"an exit status", {"sh", "-c", "exit 3"}, 3},
      {"a signal", {"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {"a program that is not there", {"/nonexistent/plinkhaven-no-such-program"}, 127},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunToEnd(c.args, dir_ / "out.txt", 10s), c.status) << c.what;
  }
}

TEST_F(ChildTest, ArgumentsArriveAsTheyAreAndOutputGoesWhereAsked) {
  const std::string odd = "a b'c\"$HOME;*";
  // The word after the script becomes $0, so odd arrives as $1.
  Child child({"sh", "-c", "printf '%s' \"$1\"; printf 'said' >&2", "sh", odd}, dir_ / "err.txt", dir_ / "out.txt");
  ASSERT_EQ(child.Wait(10s), 0);
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), odd);
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "said");
  // Without a file of its own, standard output joins standard error.
  ASSERT_EQ(RunToEnd({"sh", "-c", "printf one; printf two >&2"}, dir_ / "both.txt", 10s), 0);
  // Both streams share one open file and its write position, so the second printf lands after the
  // first; two separate openings would overwrite each other.
  EXPECT_EQ(ReadFile(dir_ / "both.txt"), "onetwo");
}

TEST_F(ChildTest, AHangIsCutAtTheLimitAndLeavesNothingRunning) {
  const auto started = std::chrono::steady_clock::now();
  // exec puts sleep in the shell's own process, so the id in the file is that of the process the
  // limit kills. Without it, sleep could outlive the shell unnoticed.
  EXPECT_EQ(RunToEnd({"sh", "-c", "echo $$ > '" + (dir_ / "pid").string() + "'; exec sleep 30"}, dir_ / "out.txt", 1s),
            -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(dir_ / "pid")));
  // Signal 0 only asks whether the process exists. The kill also reaped it, so no zombie is left
  // to answer.
  EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";
}

TEST_F(ChildTest, KillSaysWhetherItKilledOrTheProgramHadEnded) {
  Child running({"sleep", "30"});
  EXPECT_EQ(running.Wait(0ms), -1);
  running.Kill();
  EXPECT_EQ(running.Wait(0ms), 128 + SIGKILL);

  Child ended({"sh", "-c", "exit 5"});
  // Ended, but not yet waited for (a zombie): its own status stands.
  const fs::path stat = "/proc/" + std::to_string(ended.Pid()) + "/stat";
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  // Reads the state letter from /proc, since polling with Wait would collect the status and leave
  // Kill nothing to do.
  while (ReadFile(stat).find(") Z ") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(ReadFile(stat).find(") Z "), std::string::npos) << "the program did not end";
  ended.Kill();
  EXPECT_EQ(ended.Wait(0ms), 5);
}

} // namespace
