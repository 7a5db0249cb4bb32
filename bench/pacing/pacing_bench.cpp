// Measures the window backend's frame pacing: presents 600 frames (a still
// picture, so the game's own work does not count) and reports the rate, which
// should be the console's 59.94 frames a second whatever the display does.
// Needs a display (run under Xvfb on a machine without one).
#include "backends/window.h"
#include "host/backend.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  host::HostOptions options;
  options.scale = 1;
  host::OpenedWindow window = host::CreateWindowBackend(options);
  if (window.backend == nullptr) {
    std::fprintf(stderr, "pacing_bench: %s\n", window.error.c_str());
    return 2;
  }
  const auto& backend = window.backend;
  std::vector<uint8_t> picture(static_cast<size_t>(host::kScreenWidth) * host::kScreenHeight * 4, 90);
  // One frame to settle the window, then the measured run.
  backend->PollInput(0);
  backend->Present(picture.data(), host::kScreenWidth, host::kScreenHeight, 0);
  backend->WaitRetrace();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= frames; ++i) {
    backend->PollInput(static_cast<uint64_t>(i));
    backend->Present(picture.data(), host::kScreenWidth, host::kScreenHeight, static_cast<uint64_t>(i));
    backend->WaitRetrace();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d frames in %.3f s: %.3f frames a second (target 59.940)\n", frames, seconds, frames / seconds);
  return 0;
}
