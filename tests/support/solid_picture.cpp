/*
 * Builds opaque one-colour pictures in memory as RGBA bytes and writes them as PNG files, singly
 * or as the set the whole-program tests need. Neither function creates the folder.
 */
#include "solid_picture.h"

#include "host/backend.h"
#include "host/png.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

void WriteSolid(const std::filesystem::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  host::Picture p;
  p.width = w;
  p.height = h;
  // Sets alpha to 255 throughout; the loop leaves every fourth byte alone. The cast makes the
  // product size_t from the start.
  p.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = r;
    p.rgba[i + 1] = g;
    p.rgba[i + 2] = b;
  }
  // A failed assertion leaves only this function, so WriteMenuPictures still goes on to its next
  // picture.
  ASSERT_TRUE(host::WritePng(path.string(), p, true)) << path;
}

void WriteMenuPictures(const std::filesystem::path& data) {
  for (int i = 1; i <= 5; i++) {
    WriteSolid(data / ("crosshair" + std::to_string(i) + ".png"), 16, 16, 0, 255, 255);
  }
  WriteSolid(data / "target.png", 160, 80, 255, 0, 0);
  WriteSolid(data / "target2.png", 80, 80, 150, 0, 0);
  WriteSolid(data / "bullet.png", 16, 16, 255, 0, 255);
  WriteSolid(data / "button.png", 200, 40, 128, 128, 128);
  WriteSolid(data / "button2.png", 200, 40, 200, 128, 128);
  WriteSolid(data / "arrow.png", 40, 40, 255, 128, 0);
  WriteSolid(data / "mbackground.png", 640, 480, 90, 160, 220);
  WriteSolid(data / "start.png", 120, 40, 255, 255, 255);
}
