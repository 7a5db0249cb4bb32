// A program that restarts itself once through SYS_ResetSystem(SYS_RESTART), so a
// test can watch from outside that a restart runs the program anew with the
// same arguments and the frame count. The number of runs so far travels in the
// environment.
#include "host/backend.h"
#include "host/session.h"

#include <gccore.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

int main(int argc, char** argv) {
  host::SetProgramArguments(argc, argv);
  const char* runs = std::getenv("PLINKHAVEN_TEST_RUNS");
  const int run = runs != nullptr ? std::atoi(runs) : 0;
  std::printf("run %d", run);
  for (int i = 1; i < argc; ++i) {
    std::printf(" %s", argv[i]);
  }
  const std::optional<uint64_t> frame = host::TakeRestartFrame();
  if (frame) {
    std::printf(" frame %llu", static_cast<unsigned long long>(*frame));
  }
  if (host::TakeRestartFrame() || std::getenv("PLINKHAVEN_RESTART_FRAME") != nullptr) {
    std::printf(" note left behind");
  }
  std::printf("\n");
  if (run == 0) {
    setenv("PLINKHAVEN_TEST_RUNS", "1", 1);
    host::ContinueFrameCount(37);
    SYS_ResetSystem(SYS_RESTART, 0, 0);
    std::printf("restart came back\n");
    return 3;
  }
  return 0;
}
