// Cost of one whole frame on the host graphics processor, drawn through the
// sprite engine as the game draws it: the front menu's busiest picture and a
// target game's picture, each drawn, copied to the framebuffer and presented
// (headless: no pacing). Pictures are made here: an opaque background, a text
// canvas that is transparent but for glyph-like marks, and sprites with
// transparent corners. Everything is resampled bilinearly, as sprites default.
#include "gamewindow.h"
#include "image.h"
#include "sprite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A picture painted by a function, written straight into the texture layout.
class PaintedImage : public wsp::Image {
public:
  PaintedImage(u32 w, u32 h, const std::function<Rgba(int, int)>& paint) {
    if (!_InitializeImage(w, h)) {
      return;
    }
    for (u32 y = 0; y < h; ++y) {
      for (u32 x = 0; x < w; ++x) {
        const Rgba c = paint(static_cast<int>(x), static_cast<int>(y));
        u8* tile = _pixels + ((y / 4) * (w / 4) + x / 4) * 64;
        const u32 i = 4 * (y % 4) + x % 4;
        tile[2 * i] = c.a;
        tile[2 * i + 1] = c.r;
        tile[32 + 2 * i] = c.g;
        tile[32 + 2 * i + 1] = c.b;
      }
    }
    _Flush();
  }
  // Tells the graphics processor the picture changed, as a re-printed canvas does.
  void MarkRepainted() { _Flush(); }
};

uint8_t Byte(int v) {
  return static_cast<uint8_t>(v & 0xFF);
}

Rgba Background(int x, int y) {
  return Rgba{Byte(x / 3 + y / 5), Byte(x * 7 ^ y * 3), Byte(200 - y / 3), 255};
}

// Text-like marks as the front menu prints them: a title and seven lines of
// 18-pixel glyphs (at canvas y 0 and 100 .. 460), 11-pixel glyph cells with
// about a third of each inked and soft stroke edges, on a transparent canvas.
Rgba Canvas(int x, int y) {
  constexpr int kLineTops[8] = {0, 100, 160, 220, 280, 340, 400, 460};
  constexpr int kLineLengths[8] = {110, 150, 120, 140, 130, 100, 150, 230};
  for (int line = 0; line < 8; ++line) {
    const int top = kLineTops[line];
    if (y < top || y >= top + 18 || x < 90 || x >= 90 + kLineLengths[line]) {
      continue;
    }
    const int cx = (x - 90) % 11, cy = y - top;
    const bool isStem = (cx >= 2 && cx <= 4) || (cy >= 7 && cy <= 9 && cx < 9);
    const bool isSpace = ((x - 90) / 11 + line) % 7 == 0;
    if (!isStem || isSpace) {
      return Rgba{};
    }
    const uint8_t alpha = (cx == 2 || cx == 4) ? 140 : 255;
    return Rgba{0, 0, 255, alpha};
  }
  return Rgba{};
}

// A picture with transparent rounded corners and a soft border.
std::function<Rgba(int, int)> Rounded(int w, int h, Rgba fill) {
  return [w, h, fill](int x, int y) {
    const double r = std::min(w, h) / 4.0;
    const double dx = std::max({r - x - 0.5, 0.0, x + 0.5 - (w - r)});
    const double dy = std::max({r - y - 0.5, 0.0, y + 0.5 - (h - r)});
    const double d = std::sqrt(dx * dx + dy * dy) - r;
    Rgba c = fill;
    c.r = Byte(fill.r + (x * 3) % 40);
    c.a = d > 0.5 ? 0 : (d > -0.5 ? 128 : 255);
    return c;
  };
}

// A round picture (target, crosshair): opaque inside the circle, clear outside.
std::function<Rgba(int, int)> Round(int size, Rgba fill) {
  return [size, fill](int x, int y) {
    const double c = size / 2.0;
    const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
    Rgba out = fill;
    out.g = Byte(static_cast<int>(d * 9));
    out.a = d > c - 0.5 ? 0 : (d > c - 1.5 ? 160 : 255);
    return out;
  };
}

std::function<Rgba(int, int)> Arrow(int size) {
  return [size](int x, int y) {
    const bool isInside = x >= size / 4 && std::abs(y - size / 2) <= (size - x) / 2;
    return isInside ? Rgba{250, 220, 40, 255} : Rgba{};
  };
}

struct Scene {
  wsp::GameWindow window;
  std::vector<std::unique_ptr<PaintedImage>> images;
  std::vector<std::unique_ptr<wsp::Sprite>> sprites;

  Scene() { window.InitVideo(); }

  wsp::Sprite& Add(u32 w, u32 h, const std::function<Rgba(int, int)>& paint, f32 x, f32 y) {
    images.push_back(std::make_unique<PaintedImage>(w, h, paint));
    return AddSprite(*images.back(), x, y);
  }

  wsp::Sprite& AddSprite(PaintedImage& image, f32 x, f32 y) {
    sprites.push_back(std::make_unique<wsp::Sprite>());
    sprites.back()->SetImage(&image, 0, 0);
    sprites.back()->SetPosition(x, y);
    return *sprites.back();
  }

  void DrawFrame() {
    for (const auto& sprite : sprites) {
      sprite->Draw(0.0f, 0.0f);
    }
    window.Flush();
  }
};

// The front menu; with repainting, its text canvas is printed afresh every frame
// (as the menu does), so the processor reads the canvas texture again each frame.
void MenuFrame(benchmark::State& state, bool isRepainting) {
  Scene scene;
  scene.Add(640, 480, Background, 0, 0);
  for (int i = 0; i < 6; ++i) {
    scene.Add(256, 48, Rounded(256, 48, Rgba{40, 60, 140, 255}), 192, 58.0f + 62.0f * i);
  }
  auto& arrow = *scene.images.emplace_back(std::make_unique<PaintedImage>(32, 32, Arrow(32)));
  for (int i = 0; i < 12; ++i) {
    const bool isLeft = i % 2 == 0;
    wsp::Sprite& s = scene.AddSprite(arrow, isLeft ? 150.0f : 458.0f, 66.0f + 62.0f * (i / 2));
    if (isLeft) {
      s.SetTransform(wsp::TRANS_MIRROR);
    }
  }
  auto& canvas = *scene.images.emplace_back(std::make_unique<PaintedImage>(640, 480, Canvas));
  scene.AddSprite(canvas, 0, 0);
  scene.Add(80, 80, Round(80, Rgba{220, 30, 30, 255}), 512.5f, 380.25f);
  scene.Add(128, 48, Rounded(128, 48, Rgba{30, 160, 60, 255}), 20, 420);
  wsp::Sprite& aim = scene.Add(48, 48, Round(48, Rgba{250, 250, 250, 255}), 301.3f, 207.7f);
  aim.SetRotation(3.5f);
  for (auto _ : state) {
    if (isRepainting) {
      canvas.MarkRepainted();
    }
    scene.DrawFrame();
  }
}

void BM_MenuFrame(benchmark::State& state) {
  MenuFrame(state, false);
}
void BM_MenuFrameRepaintedCanvas(benchmark::State& state) {
  MenuFrame(state, true);
}

void BM_GameFrame(benchmark::State& state) {
  Scene scene;
  scene.Add(640, 480, Background, 0, 0);
  auto& target = *scene.images.emplace_back(std::make_unique<PaintedImage>(80, 80, Round(80, Rgba{220, 30, 30, 255})));
  const f32 places[5][2] = {{40.5f, 60.2f}, {200.7f, 300.1f}, {330.2f, 120.9f}, {480.1f, 250.4f}, {560.3f, 30.6f}};
  for (const auto& p : places) {
    scene.AddSprite(target, p[0], p[1]);
  }
  auto& icon = *scene.images.emplace_back(std::make_unique<PaintedImage>(16, 16, Round(16, Rgba{240, 40, 90, 255})));
  for (int i = 0; i < 3; ++i) {
    scene.AddSprite(icon, 10.0f + 20.0f * i, 10.0f);
  }
  wsp::Sprite& aim = scene.Add(48, 48, Round(48, Rgba{250, 250, 250, 255}), 301.3f, 207.7f);
  aim.SetRotation(-4.0f);
  for (auto _ : state) {
    scene.DrawFrame();
  }
}

// Not a frame: this machine's cost of the display copy's bare memory traffic
// (copy the 640 x 480 drawing buffer into a framebuffer, then clear it), to read
// the frame numbers against.
void BM_CopyAndClearFloor(benchmark::State& state) {
  constexpr std::size_t kPixels = 640 * 480;
  std::vector<uint32_t> drawing(kPixels, 0x11223344u);
  std::vector<uint32_t> framebuffers[2] = {std::vector<uint32_t>(kPixels), std::vector<uint32_t>(kPixels)};
  int which = 0;
  for (auto _ : state) {
    std::memcpy(framebuffers[which].data(), drawing.data(), kPixels * 4);
    std::memset(drawing.data(), 0, kPixels * 4);
    benchmark::ClobberMemory();
    which ^= 1;
  }
}

BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuFrameRepaintedCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndClearFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
