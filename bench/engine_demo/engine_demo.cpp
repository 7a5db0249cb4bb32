// Engine demo: a few sprites over a background, turned, mirrored, animated,
// faded and added, presented headless for N frames; the last picture is written
// as a PNG so that anyone can see the sprite engine at work.
//
//   engine_demo output.png [frames] [picture folder]
//
// Pictures come from the game's data folder when it has them; otherwise the demo
// paints its own and writes them as PNG files into a temporary folder, so that
// the file-loading path is exercised either way. Depends on the sprite engine,
// the headless backend and the host's PNG writer.
#include "backends/headless/headless.h"
#include "host/backend.h"
#include "host/png.h"
#include <gccore.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "gamewindow.h"
#include "image.h"
#include "sprite.h"

namespace {

struct DemoPicture {
  const char* name;
  int width, height;
  // Colour of a pixel of the stand-in picture, bytes r g b a.
  void (*paint)(int x, int y, int w, int h, uint8_t* rgba);
};

void PaintBackground(int x, int y, int, int h, uint8_t* p) {
  p[0] = static_cast<uint8_t>(20 + x / 8);
  p[1] = static_cast<uint8_t>(30 + y * 100 / h);
  p[2] = static_cast<uint8_t>(90 + (x ^ y) % 40);
  p[3] = 255;
}

void PaintRings(int x, int y, int w, int h, uint8_t* p) {
  // A grid of 80 x 80 frames, each a target whose ring colour shifts per frame.
  const int frame = (y / 80) * (w / 80) + x / 80;
  const int dx = x % 80 - 40, dy = y % 80 - 40;
  const int r = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  const bool isInside = r < 38;
  const bool isRed = (r / 8 + frame) % 2 == 0;
  p[0] = isRed ? 230 : 250;
  p[1] = isRed ? 30 : 250;
  p[2] = isRed ? 40 : 250;
  p[3] = isInside ? 255 : 0;
  (void)h;
}

void PaintCrosshair(int x, int y, int, int, uint8_t* p) {
  const bool isLine = (x >= 14 && x <= 17) || (y >= 14 && y <= 17);
  p[0] = 40;
  p[1] = 255;
  p[2] = 60;
  p[3] = isLine ? 255 : 0;
}

void PaintShip(int x, int y, int w, int h, uint8_t* p) {
  // An arrow pointing right, so mirroring shows.
  const bool isInside = x * h / 2 / w >= std::abs(y - h / 2) / 2 && x < w - 2;
  p[0] = 200;
  p[1] = 200;
  p[2] = static_cast<uint8_t>(120 + x * 2);
  p[3] = isInside ? 255 : 0;
}

void PaintGlow(int x, int y, int w, int h, uint8_t* p) {
  const double dx = (x - w / 2 + 0.5) / (w / 2), dy = (y - h / 2 + 0.5) / (h / 2);
  const double fall = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
  p[0] = 255;
  p[1] = 160;
  p[2] = 40;
  p[3] = static_cast<uint8_t>(255 * fall);
}

const DemoPicture kPictures[] = {{"background1.png", 640, 480, PaintBackground},
                                 {"target.png", 320, 320, PaintRings},
                                 {"crosshair1.png", 32, 32, PaintCrosshair},
                                 {"ship.png", 48, 48, PaintShip},
                                 {"glow.png", 64, 64, PaintGlow}};
constexpr int kBackground = 0, kTarget = 1, kCrosshair = 2, kShip = 3, kGlow = 4;
constexpr int kPictureCount = 5;

std::string WriteStandIn(const std::string& folder, const DemoPicture& picture) {
  host::Picture pixels;
  pixels.width = picture.width;
  pixels.height = picture.height;
  pixels.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      picture.paint(x, y, picture.width, picture.height,
                    &pixels.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]);
    }
  }
  const std::string path = folder + "/" + picture.name;
  return host::WritePng(path, pixels, true) ? path : std::string();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engine_demo output.png [frames] [picture folder]\n");
    return 2;
  }
  const std::string output = argv[1];
  const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 60;
  if (frames < 1) {
    std::fprintf(stderr, "engine_demo: frames must be at least 1\n");
    return 2;
  }
  const std::string dataFolder = argc > 3 ? argv[3] : ENGINE_DEMO_DATA_DIR;

  host::HeadlessBackend backend;
  host::SetBackend(&backend);
  wsp::GameWindow window;
  window.InitVideo();

  // The game's pictures where present, stand-ins written to a temporary folder otherwise.
  const std::string standInFolder =
      (std::filesystem::temp_directory_path() / ("engine_demo_pictures_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(standInFolder);
  std::vector<wsp::Image> images(kPictureCount);
  for (int i = 0; i < kPictureCount; ++i) {
    const std::string shipped = dataFolder + "/" + kPictures[i].name;
    if (images[i].LoadImage(shipped.c_str(), wsp::IMG_LOAD_TYPE_PATH) == wsp::IMG_LOAD_ERROR_NONE) {
      continue;
    }
    const std::string standIn = WriteStandIn(standInFolder, kPictures[i]);
    if (images[i].LoadImage(standIn.c_str(), wsp::IMG_LOAD_TYPE_PATH) != wsp::IMG_LOAD_ERROR_NONE) {
      std::fprintf(stderr, "engine_demo: cannot load %s\n", kPictures[i].name);
    }
  }

  wsp::Sprite background;
  background.SetImage(&images[kBackground], 0, 0);
  wsp::Sprite targets[3];
  for (int i = 0; i < 3; ++i) {
    targets[i].SetImage(&images[kTarget], 80, 80);
    targets[i].SetPosition(120.0f + 150.0f * i, 140.0f);
  }
  targets[1].SetTransform(wsp::TRANS_BILINEAR_OFF);
  wsp::Sprite ships[2];
  for (wsp::Sprite& ship : ships) {
    ship.SetImage(&images[kShip], 0, 0);
    ship.SetZoom(1.5f);
  }
  ships[0].SetRotation(15.0f); // shown turned by 30 degrees
  ships[1].SetTransform(wsp::TRANS_MIRROR);
  wsp::Sprite glow;
  glow.SetImage(&images[kGlow], 0, 0);
  glow.SetTransform(wsp::TRANS_ADDITIVE_BLENDING);
  glow.SetZoom(2.0f);
  wsp::Sprite crosshair;
  crosshair.SetImage(&images[kCrosshair], 0, 0);

  for (long frame = 0; frame < frames; ++frame) {
    const float t = static_cast<float>(frame);
    background.Draw(0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
      if (frame % 8 == 0) {
        targets[i].NextFrame();
      }
      targets[i].SetRotation(t * (i + 1) * 0.5f);
      targets[i].SetTransparency(static_cast<u8>(i == 2 ? 128 + 127 * std::sin(t * 0.1f) : 255));
      targets[i].Draw(0.0f, 0.0f);
    }
    ships[0].SetPosition(100.0f + std::fmod(t * 3.0f, 400.0f), 330.0f);
    ships[1].SetPosition(500.0f - std::fmod(t * 3.0f, 400.0f), 400.0f);
    for (const wsp::Sprite& ship : ships) {
      ship.Draw(0.0f, 0.0f);
    }
    glow.SetPosition(280.0f + 120.0f * std::cos(t * 0.05f), 60.0f);
    glow.Draw(0.0f, 0.0f);
    crosshair.SetPosition(304.0f + 60.0f * std::sin(t * 0.07f), 280.0f);
    crosshair.SetRotation(t);
    crosshair.Draw(0.0f, 0.0f);
    window.Flush();
  }

  const bool isWritten = host::WritePng(output, backend.LastPicture());
  window.StopVideo();
  host::SetBackend(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(standInFolder, ignored);
  if (!isWritten) {
    std::fprintf(stderr, "engine_demo: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("engine_demo: %ld frames, last picture in %s\n", frames, output.c_str());
  return 0;
}
