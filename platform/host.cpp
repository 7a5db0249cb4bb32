// Host state shared by the console services: the active backend, the input
// state, the frame count and limit, and leave requests.
#include "host/host.h"

#include "host_internal.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace host {
namespace {

class NullBackend final : public Backend {
public:
  void PollInput(uint64_t) override {}
  void Present(const uint8_t*, int, int, uint64_t) override {}
};

NullBackend nullBackend;
Backend* active = &nullBackend;
InputState input;
bool inputReady = false;
uint64_t framesPresented = 0;
uint64_t frameLimit = 0;
LeaveHook leaveHook;
std::vector<std::string> programArguments;

} // namespace

InputState& Input() {
  if (!inputReady) {
    ResetInput();
  }
  return input;
}

void ResetInput() {
  input = InputState{};
  input.remote[0].connected = true;
  inputReady = true;
}

void SetBackend(Backend* backend) { active = backend ? backend : &nullBackend; }
Backend* ActiveBackend() { return active; }

uint64_t FramesPresented() { return framesPresented; }
void SetFrameLimit(uint64_t frames) { frameLimit = frames; }

void SetLeaveHook(LeaveHook hook) { leaveHook = std::move(hook); }

void RequestLeave(Leave what) {
  if (leaveHook) {
    leaveHook(what);
    return;
  }
  std::fflush(nullptr);
  if (what == Leave::Restart && !programArguments.empty()) {
    std::vector<char*> argv;
    for (auto& a : programArguments) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    // Could not start anew: leaving is the next best thing.
  }
  std::exit(0);
}

void SetProgramArguments(int argc, char** argv) {
  programArguments.assign(argv, argv + argc);
}

namespace detail {

void NotePresented() {
  ++framesPresented;
  if (frameLimit != 0 && framesPresented >= frameLimit) {
    std::fflush(nullptr);
    std::exit(0);
  }
}

} // namespace detail
} // namespace host
