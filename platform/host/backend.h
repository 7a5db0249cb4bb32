// The backend slot: the one backend (window, page or headless) that presents the
// frames, feeds the input and paces, and the count of frames presented.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// A picture as presented: kScreenWidth x kScreenHeight pixels, bytes r g b a.
struct Picture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

// A backend presents frames, feeds input and paces; one is active at a time.
class Backend {
public:
  virtual ~Backend() = default;
  // At the top of every WPAD_ScanPads; `frame` is the number of the frame being
  // made (frames presented so far). Update Input() here.
  virtual void PollInput(uint64_t frame) = 0;
  // At each retrace while the video output is on: `rgba` is the framebuffer on
  // screen, `frame` its number (0 for the first picture).
  virtual void Present(const uint8_t* rgba, int width, int height, uint64_t frame) = 0;
  // Pace to the display; the headless backend returns at once.
  virtual void WaitRetrace() {}
  // A remote's rumble motor was switched.
  virtual void Rumble(int /*chan*/, bool /*on*/) {}
};

void SetBackend(Backend* backend); // not owned; null means a null backend
Backend* ActiveBackend();

// Frames presented since start (video output on).
uint64_t FramesPresented();
// End the program with status 0 once this many frames are presented (0: never).
void SetFrameLimit(uint64_t frames);
// Frames presented start from `frames` instead of 0: a program that a restart
// started goes on counting where the one before it stopped.
void ContinueFrameCount(uint64_t frames);

} // namespace host
