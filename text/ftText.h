// The glyph renderer: draws strings of 8-bit characters into a caller's buffer of
// RGBA pixels (bytes r, g, b, a), one font face held in memory, rasterised by
// FreeType. Every character code is rasterised once per font and kept as an 8-bit
// coverage copy in a 256-slot cache; later draws only copy it, in the current
// colour, with the coverage as alpha. No kerning, no wrapping, no blending.
// Depends on FreeType and the console types. One thread: the shared FreeType
// library and the count of live renderers are unsynchronised class-wide state.
#pragma once

#include <cstdint>
#include <gccore.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ftColor.h"

// One cache slot: the rendered coverage of one character code. All zero (data
// null) while empty; a filled slot of an empty glyph (the space) holds a non-null
// data pointer to zero bytes.
struct GlyphEntry {
  int left;      // bitmap's left column, right of the pen
  int top;       // bitmap's top row, above the baseline
  int width;     // pixels in a row, also the bytes in a row
  int rows;      // rows of the bitmap
  int advance;   // pen advance in whole pixels
  uint8_t* data; // rows x width coverage bytes, owned; null marks an empty slot
};

class TextRender {
public:
  // Black text, pen at (0, 0), empty cache, no font, no buffer. The first live
  // renderer starts FreeType; if it cannot start, the program ends (exit(0)).
  TextRender();
  // Releases the face and the cache; the last live renderer closes FreeType.
  ~TextRender();

  TextRender(const TextRender&) = delete;
  TextRender& operator=(const TextRender&) = delete;

  // Opens the face at `fontbuf` (not copied: it must outlive the renderer's use of
  // it) and empties the cache. Bytes that are not a usable font end the program
  // (exit(0)).
  void setFont(const u8* fontbuf, u32 fontsize);
  // Pixel size of the following glyphs; also the distance from a line's top to its
  // baseline. Glyphs already cached keep the size they were rendered at.
  void setSize(int s);
  // Colour of everything drawn from now on, cached glyphs included.
  void setColor(Color c);
  // The target of the following draws: width x height pixels of 4 bytes, not owned.
  void setBuffer(uint8_t* buf, int width, int height);
  // Pen back to the top left (0, 0).
  void reset();
  // Draws the zero-terminated string at the pen and leaves the pen after it.
  // Carriage return and line feed each start a new line (pitch: size + 2), tab goes
  // to the next stop of 50 pixels; a character FreeType cannot load is skipped
  // without moving the pen. Nothing is written outside the buffer.
  void renderSimple(const char* out);
  // Writes a coverage bitmap of runWidth x runHeight bytes with its top left at
  // (left, top): colour in r, g, b, coverage in alpha, replacing what was there,
  // zero coverage included. Cut at all four edges of the buffer.
  void Blit(uint8_t* bmpBuf, int runWidth, int runHeight, int left, int top);
  // The buffer rows drawn into since the last call, as first .. end - 1 (none when
  // first >= end); forgets them.
  void takePaintedRows(int& first, int& end);

  // The FreeType library shared by all renderers, valid while renderCount > 0.
  static FT_Library library;
  // Number of live renderers.
  static int renderCount;

  FT_Face face;              // the face opened by the last setFont, null before
  int _x;                    // pen x: the next glyph's origin
  int _y;                    // pen y: top of the current line
  uint8_t* _buf;             // target pixels (r, g, b, a), row-major; not owned
  int _width;                // target width in pixels
  int _height;               // target height in pixels
  int _fontheight;           // pixel size last set: line top to baseline
  Color _color;              // text colour
  GlyphEntry spriteBuf[256]; // the glyph cache, by character code
  int _paintedFirst;         // rows drawn into since takePaintedRows: first ..
  int _paintedEnd;           // .. end - 1

private:
  // Frees every cached copy and marks every slot empty.
  void clearCache();
};
