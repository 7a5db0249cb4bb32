#include "solid_picture.h"

#include "host/backend.h"
#include "host/png.h"

#include <gtest/gtest.h>

#include <cstddef>

void WriteSolid(const std::filesystem::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  host::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = r;
    p.rgba[i + 1] = g;
    p.rgba[i + 2] = b;
  }
  ASSERT_TRUE(host::WritePng(path.string(), p, true)) << path;
}
