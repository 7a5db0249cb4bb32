// The game's own work per frame (scan, drawing, text: everything between two
// retraces), natively and headless, for the same seed and input script as the
// browser benchmark (web_bench.js) plays in Chromium.
//
//   frame_work [--paced] SCRIPT SEED FRAMES
//
// Frames follow each other at once, or with --paced at the console's rate,
// waiting between them as the window does. The same work takes several times as
// long after a wait (the processor's caches and clock have cooled meanwhile), so
// a figure is only comparable with one taken the same way.
//
// Prints "native frame work: median M ms, 90th percentile P ms over N frames".
#include "backends/headless/headless.h"
#include "entry/entry.h"
#include "host/backend.h"
#include "host/card.h"
#include "host/pacing.h"
#include "host/seed.h"
#include "input/script.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

int PlinkhavenMain(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> workMs;
std::filesystem::path card;

// Times the game's turn: from the end of one retrace to the picture of the next.
class TimingBackend final : public host::Backend {
public:
  TimingBackend(host::Script script, bool isPaced) : isPaced_(isPaced) { inner_.SetScript(std::move(script)); }
  void PollInput(uint64_t frame) override { inner_.PollInput(frame); }
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
    if (hasRetraced_) {
      workMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - retraced_).count());
    }
    inner_.Present(rgba, width, height, frame);
  }
  void WaitRetrace() override {
    if (isPaced_) {
      const double start = NowMs();
      host::SleepUntil(
          start + pacer_.NextWait(start), [] { return NowMs(); },
          [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }
    retraced_ = Clock::now();
    hasRetraced_ = true;
  }

private:
  static double NowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

  host::HeadlessBackend inner_;
  bool isPaced_;
  host::FramePacer pacer_;
  Clock::time_point retraced_;
  bool hasRetraced_ = false;
};

void Report() {
  std::error_code ignored;
  std::filesystem::remove_all(card, ignored);
  if (workMs.empty()) {
    std::puts("native frame work: no frames");
    return;
  }
  std::vector<double> sorted = workMs;
  std::sort(sorted.begin(), sorted.end());
  std::printf("native frame work: median %.3f ms, 90th percentile %.3f ms over %zu frames\n", sorted[sorted.size() / 2],
              sorted[sorted.size() * 9 / 10], sorted.size());
}

} // namespace

int main(int argc, char** argv) {
  const bool isPaced = argc > 1 && std::string_view(argv[1]) == "--paced";
  if (isPaced) {
    --argc;
    ++argv;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: frame_work [--paced] SCRIPT SEED FRAMES\n");
    return 2;
  }
  // Whole numbers only: a frame limit of 0 would be none, and a paced run would
  // then go on for ever.
  unsigned seed = 0;
  uint64_t frames = 0;
  if (!host::ParseWhole(argv[2], seed) || !host::ParseWhole(argv[3], frames) || frames == 0) {
    std::fprintf(stderr, "frame_work: SEED must be a whole number and FRAMES one above 0\n");
    return 2;
  }
  host::ParsedScript script = host::LoadScript(argv[1]);
  if (!script.IsValid()) {
    std::fprintf(stderr, "%s\n", script.error.c_str());
    return 2;
  }
  // An empty card of its own, as the page's first visit has.
  card = std::filesystem::temp_directory_path() / ("plinkhaven-frame-work-" + std::to_string(::getpid()));
  std::filesystem::create_directories(card / "apps" / "Plinkhaven" / "data");
  host::SetCardFolder(card.string());
  // The script's screenshots land in the working folder: the card's, removed afterwards.
  std::filesystem::current_path(card);
  host::SetShippedDataFolder(PLINKHAVEN_DATA_DIR);
  host::SetSeed(seed);
  host::SetFrameLimit(frames);
  std::atexit(Report);
  static TimingBackend backend(std::move(script.script), isPaced);
  host::SetBackend(&backend);
  char name[] = "plinkhaven";
  char* gameArgv[] = {name, nullptr};
  return PlinkhavenMain(1, gameArgv);
}
