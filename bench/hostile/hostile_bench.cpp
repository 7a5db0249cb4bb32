// What hostile inputs cost: pictures and input scripts made to exhaust memory or
// time, against a normal picture of the largest size for comparison. Each
// benchmark reports its time per load and, as the counter peak_rise_MiB, how far
// one load in a fresh child process raised the peak resident memory.
//
// Pictures: the 57-byte PNG whose ancillary chunk declares 2^31-1 bytes (as
// tEXt, iCCP and an unknown chunk), a 64 x 64 picture whose compressed stream
// inflates to 1 GiB more after the last row, a 1024 x 1024 picture of noise (the
// largest the engine holds), each from a file. Scripts: /dev/zero, and the
// script of the most events the size limit allows ("0 power" lines).
#include "fixtures.h"
#include "hostile_png.h"
#include "image.h"
#include "input/script.h"
#include "peak_memory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Peak resident memory rise of `body` run once in a child process, in MiB.
double PeakRiseMiB(const std::function<void()>& body) {
  int ends[2] = {-1, -1};
  if (pipe(ends) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // From what is resident now: the benchmark loop's own peaks do not count.
    const long before = peak::Reset() ? peak::ResidentKiB() : -1024;
    body();
    const long rise = before < 0 ? -1024 : peak::KiB() - before;
    _exit(write(ends[1], &rise, sizeof rise) == static_cast<ssize_t>(sizeof rise) ? 0 : 1);
  }
  close(ends[1]);
  long rise = -1024;
  if (read(ends[0], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) {
    rise = -1024;
  }
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return static_cast<double>(rise) / 1024.0;
}

const fixtures::TempDir& Folder() {
  static const fixtures::TempDir dir;
  return dir;
}

std::string PictureFile(const std::string& name, const std::function<std::vector<uint8_t>()>& make) {
  const std::string path = Folder().Path() + "/" + name;
  if (!fs::exists(path)) {
    Folder().Write(name, make());
  }
  return path;
}

void LoadPicture(benchmark::State& state, const std::string& path) {
  auto once = [&path] {
    fixtures::TestImage image;
    return image.LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH);
  };
  for (auto _ : state) {
    wsp::IMG_LOAD_ERROR result = once();
    benchmark::DoNotOptimize(result);
  }
  state.counters["result"] = static_cast<double>(once());
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(path)) / 1024.0;
  state.counters["peak_rise_MiB"] = PeakRiseMiB([&once] { once(); });
}

void BM_HugeChunk(benchmark::State& state, const char* type) {
  LoadPicture(state,
              PictureFile(std::string("chunk_") + type + ".png", [type] { return hostile::HugeChunkPng(type); }));
}
BENCHMARK_CAPTURE(BM_HugeChunk, tEXt, "tEXt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeChunk, iCCP, "iCCP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeChunk, unknown, "prVt")->Unit(benchmark::kMillisecond);

void BM_GigabyteAfterTheLastRow(benchmark::State& state) {
  LoadPicture(state, PictureFile("tail.png", [] {
                return hostile::WithInflatingTail(fixtures::EncodePng(fixtures::PngRecipe{64, 64}), uint64_t{1} << 30);
              }));
}
BENCHMARK(BM_GigabyteAfterTheLastRow)->Unit(benchmark::kMillisecond);

void BM_LargestNoisePicture(benchmark::State& state) {
  LoadPicture(state, PictureFile("noise.png", [] {
                fixtures::PngRecipe recipe{wsp::Image::kMaxSide, wsp::Image::kMaxSide};
                uint32_t noise = 7;
                for (uint32_t i = 0; i < recipe.width * recipe.height; ++i) {
                  noise = noise * 1664525u + 1013904223u;
                  recipe.pixels.push_back(fixtures::Rgba{static_cast<uint8_t>(noise >> 24),
                                                         static_cast<uint8_t>(noise >> 16),
                                                         static_cast<uint8_t>(noise >> 8), 255});
                }
                return fixtures::EncodePng(recipe);
              }));
}
BENCHMARK(BM_LargestNoisePicture)->Unit(benchmark::kMillisecond);

void LoadScript(benchmark::State& state, const std::string& path) {
  size_t events = 0;
  bool isValid = false;
  for (auto _ : state) {
    const host::ParsedScript parsed = host::LoadScript(path);
    events = parsed.script.events.size();
    isValid = parsed.IsValid();
  }
  state.counters["valid"] = isValid ? 1 : 0;
  state.counters["events"] = static_cast<double>(events);
  state.counters["peak_rise_MiB"] = PeakRiseMiB([&path] {
    host::ParsedScript parsed = host::LoadScript(path);
    benchmark::DoNotOptimize(parsed);
  });
}

void BM_ScriptFromDevZero(benchmark::State& state) {
  LoadScript(state, "/dev/zero");
}
BENCHMARK(BM_ScriptFromDevZero)->Unit(benchmark::kMillisecond);

void BM_ScriptOfMostEvents(benchmark::State& state) {
  const std::string path = Folder().Path() + "/most_events.txt";
  if (!fs::exists(path)) {
    FILE* file = std::fopen(path.c_str(), "w");
    for (size_t written = 0; written + 8 <= host::kMaxScriptBytes; written += 8) {
      std::fputs("0 power\n", file);
    }
    std::fclose(file);
  }
  LoadScript(state, path);
}
BENCHMARK(BM_ScriptOfMostEvents)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
