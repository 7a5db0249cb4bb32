// Test helpers for the text tests: the embedded font's glyphs as FreeType renders
// them through a library and face of the test's own (independent of TextRender's
// cache), and RGBA buffers filled with a marker that no glyph write produces.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font_ttf.h"

// One rendered glyph: its box relative to the pen and baseline, and its coverage.
struct OracleGlyph {
  bool isLoaded = false;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;
};

// The embedded font opened a second time, for expected values.
class GlyphOracle {
public:
  GlyphOracle() {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Memory_Face(library_, font_ttf, static_cast<FT_Long>(font_ttf_size), 0, &face_), 0);
  }
  ~GlyphOracle() { FT_Done_FreeType(library_); }
  GlyphOracle(const GlyphOracle&) = delete;
  GlyphOracle& operator=(const GlyphOracle&) = delete;

  // The glyph of byte `c` at pixel size `size`; isLoaded false when FreeType fails.
  OracleGlyph Glyph(unsigned char c, int size) {
    OracleGlyph glyph;
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) {
      return glyph;
    }
    const FT_GlyphSlot slot = face_->glyph;
    glyph.isLoaded = true;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    for (int y = 0; y < glyph.rows; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        glyph.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
      }
    }
    return glyph;
  }

private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// A width x height RGBA buffer whose every pixel is the marker (1, 2, 3, 4).
struct MarkedBuffer {
  static constexpr uint8_t kMarker[4] = {1, 2, 3, 4};

  MarkedBuffer(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = kMarker[i % 4];
    }
  }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* at(int x, int y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
  bool isMarked(int x, int y) const {
    const uint8_t* p = at(x, y);
    return p[0] == kMarker[0] && p[1] == kMarker[1] && p[2] == kMarker[2] && p[3] == kMarker[3];
  }
  bool operator==(const MarkedBuffer& other) const { return bytes == other.bytes; }

  int width;
  int height;
  std::vector<uint8_t> bytes;
};
