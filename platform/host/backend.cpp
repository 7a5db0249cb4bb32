// The backend slot and the count of frames presented, which the video service
// advances at each retrace.
#include "host/backend.h"

#include "host/host_internal.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

class NullBackend final : public Backend {
public:
  void PollInput(uint64_t) override {}
  void Present(const uint8_t*, int, int, uint64_t) override {}
};

NullBackend nullBackend;
Backend* active = &nullBackend;
uint64_t framesPresented = 0;
uint64_t frameLimit = 0;

} // namespace

void SetBackend(Backend* backend) {
  active = backend ? backend : &nullBackend;
}
Backend* ActiveBackend() {
  return active;
}

uint64_t FramesPresented() {
  return framesPresented;
}
void SetFrameLimit(uint64_t frames) {
  frameLimit = frames;
}
void ContinueFrameCount(uint64_t frames) {
  framesPresented = frames;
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
