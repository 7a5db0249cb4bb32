// The front menu's text work for one video frame on the 640 x 480 canvas, from a
// warm glyph cache: clear and reset, the title, six labels and the score line at
// 18 pixels in their colours, then the conversion into the texture (flush).
// Goal: at most 0.4 ms median on one core.
#include <benchmark/benchmark.h>

#include "font_ttf.h"
#include "ftImage.h"

namespace {

// The longest label of every row, so the frame is the menu's most expensive one.
constexpr const char* kLabels[] = {"Horizontal Moving Targets",
                                   "Invisible Crosshair",
                                   "No Background",
                                   "Animation Off",
                                   "Rumble Off",
                                   "Unlimited Time"};

void PrintMenuFrame(ftImage& canvas, int score, int highScore) {
  canvas.clear();
  canvas.reset();
  canvas.setColor(Color(0, 0, 255));
  canvas.setSize(18);
  canvas.printf("             Plinkhaven\n\n\n\n\n");
  canvas.setColor(Color(0, 0, 0));
  for (const char* label : kLabels) {
    canvas.printf("                %s\n\n\n", label);
  }
  canvas.setColor(Color(0, 255, 0));
  canvas.printf("Score: %d", score);
  canvas.printf("%25sHigh Score: %d", "", highScore);
  canvas.flush();
}

void BM_MenuText(benchmark::State& state) {
  static ftImage canvas(640, 480);
  canvas.setFont(font_ttf, font_ttf_size);
  canvas.setSize(18);
  PrintMenuFrame(canvas, 0, 0); // fills the glyph cache
  int score = 0;
  for (auto _ : state) {
    PrintMenuFrame(canvas, score, 1234);
    benchmark::DoNotOptimize(canvas._RGBApixels);
    score = (score + 7) % 100;
  }
}
BENCHMARK(BM_MenuText)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
