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
};

uint8_t Byte(int v) {
  return static_cast<uint8_t>(v & 0xFF);
}

Rgba Background(int x, int y) {
  return Rgba{Byte(x / 3 + y / 5), Byte(x * 7 ^ y * 3), Byte(200 - y / 3), 255};
}

// Text-like marks: lines of 14 x 20 glyph cells, about a third of each cell inked
// with soft edges, on a transparent canvas.
Rgba Canvas(int x, int y) {
  const int line = y / 28;
  if (line < 2 || line > 14 || y % 28 >= 20 || x < 40 || x >= 600) {
    return Rgba{};
  }
  const int cx = x % 14, cy = y % 28;
  const bool isStem = (cx >= 3 && cx <= 5) || (cy >= 8 && cy <= 10 && cx < 11);
  const bool isSpace = ((x / 14) * 7 + line * 3) % 9 == 0;
  if (!isStem || isSpace) {
    return Rgba{};
  }
  const uint8_t alpha = (cx == 3 || cx == 5) ? 140 : 255;
  return Rgba{255, 255, 255, alpha};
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

void BM_MenuFrame(benchmark::State& state) {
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
  scene.Add(640, 480, Canvas, 0, 0);
  scene.Add(80, 80, Round(80, Rgba{220, 30, 30, 255}), 512.5f, 380.25f);
  scene.Add(128, 48, Rounded(128, 48, Rgba{30, 160, 60, 255}), 20, 420);
  wsp::Sprite& aim = scene.Add(48, 48, Round(48, Rgba{250, 250, 250, 255}), 301.3f, 207.7f);
  aim.SetRotation(3.5f);
  for (auto _ : state) {
    scene.DrawFrame();
  }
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

BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
