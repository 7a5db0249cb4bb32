// Leaving the program: every system call that leaves ends the process with
// status 0 when no hook is set, a hook receives the request and lets the call
// return, and a restart runs the program anew.
#include "host/session.h"

#include <gccore.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace {

struct LeaveCase {
  const char* name;
  s32 reset; // -1: WII_ReturnToMenu
  host::Leave leave;
};

void Call(const LeaveCase& c) {
  if (c.reset < 0) {
    WII_ReturnToMenu();
  } else {
    SYS_ResetSystem(c.reset, 0, 0);
  }
}

class Leaving : public ::testing::TestWithParam<LeaveCase> {
protected:
  void TearDown() override { host::SetLeaveHook(nullptr); }
};

TEST_P(Leaving, EndsTheProgramWithStatusZero) {
  // No program arguments are known here, so even a restart can only end the program.
  EXPECT_EXIT(Call(GetParam()), ::testing::ExitedWithCode(0), "");
}

TEST_P(Leaving, AHookHearsTheRequestAndTheCallReturns) {
  std::optional<host::Leave> heard;
  host::SetLeaveHook([&](host::Leave what) { heard = what; });
  Call(GetParam());
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(*heard, GetParam().leave);
}

INSTANTIATE_TEST_SUITE_P(EachWay, Leaving,
                         ::testing::Values(LeaveCase{"PowerOff", SYS_POWEROFF, host::Leave::PowerOff},
                                           LeaveCase{"Standby", SYS_POWEROFF_STANDBY, host::Leave::Standby},
                                           LeaveCase{"Idle", SYS_POWEROFF_IDLE, host::Leave::Standby},
                                           LeaveCase{"Restart", SYS_RESTART, host::Leave::Restart},
                                           LeaveCase{"HotReset", SYS_HOTRESET, host::Leave::Restart},
                                           LeaveCase{"Shutdown", SYS_SHUTDOWN, host::Leave::PowerOff},
                                           LeaveCase{"MenuCode", SYS_RETURNTOMENU, host::Leave::ReturnToMenu},
                                           LeaveCase{"ReturnToMenu", -1, host::Leave::ReturnToMenu}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LeavingUnknown, AnUnknownResetDoesNothing) {
  bool wasHeard = false;
  host::SetLeaveHook([&](host::Leave) { wasHeard = true; });
  EXPECT_EQ(SYS_ResetSystem(42, 0, 0), -1);
  EXPECT_FALSE(wasHeard);
  host::SetLeaveHook(nullptr);
}

// The restarted program learns how many frames the one before it presented, once;
// a note that is not a frame count is no restart.
TEST(Restart, RunsTheProgramAnewWithTheSameArgumentsAndFrameCount) {
  struct Case {
    const char* environment;
    const char* output;
  } const cases[] = {
      {"env -u PLINKHAVEN_TEST_RUNS -u PLINKHAVEN_RESTART_FRAME",
       "run 0 one two words\nrun 1 one two words frame 37\n"},
      {"env -u PLINKHAVEN_TEST_RUNS PLINKHAVEN_RESTART_FRAME=12x",
       "run 0 one two words\nrun 1 one two words frame 37\n"},
      {"env -u PLINKHAVEN_TEST_RUNS PLINKHAVEN_RESTART_FRAME=5",
       "run 0 one two words frame 5\nrun 1 one two words frame 37\n"},
  };
  for (const Case& c : cases) {
    FILE* child = popen((std::string(c.environment) + " " RESTART_CHILD " one 'two words'").c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[256] = {};
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, child)) > 0) {
      output.append(buffer, got);
    }
    const int status = pclose(child);
    EXPECT_EQ(output, c.output) << c.environment;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

} // namespace
