// The glyph renderer: FreeType rasterisation, the per-font glyph cache and the
// clipped coverage copy into an RGBA buffer. See ftText.h for the contract.
#include "ftText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

FT_Library TextRender::library = nullptr;
int TextRender::renderCount = 0;

namespace {

// Distance between tab stops, in pixels.
constexpr int kTabStop = 50;
// Extra pixels between one line's baseline-height and the next line's top.
constexpr int kLineGap = 2;

} // namespace

TextRender::TextRender()
    : face(nullptr), _x(0), _y(0), _buf(nullptr), _width(0), _height(0), _fontheight(0), _color(), spriteBuf(),
      _paintedFirst(0), _paintedEnd(0) {
  if (renderCount == 0 && FT_Init_FreeType(&library) != 0) {
    // Without a rasteriser the program cannot show its menu at all.
    std::exit(0);
  }
  ++renderCount;
}

TextRender::~TextRender() {
  // A face belongs to the library; close it while the library is still open.
  if (face != nullptr) {
    FT_Done_Face(face);
    face = nullptr;
  }
  --renderCount;
  if (renderCount == 0) {
    FT_Done_FreeType(library);
    library = nullptr;
  }
  clearCache();
}

void TextRender::clearCache() {
  for (GlyphEntry& entry : spriteBuf) {
    delete[] entry.data;
    entry = GlyphEntry{};
  }
}

void TextRender::setFont(const u8* fontbuf, u32 fontsize) {
  FT_Face opened = nullptr;
  if (FT_New_Memory_Face(library, fontbuf, static_cast<FT_Long>(fontsize), 0, &opened) != 0) {
    // The font is linked into the program: if it does not open, nothing can be read.
    std::exit(0);
  }
  // The menu sets the font every time it is entered; the replaced face is of no
  // further use, so it goes now rather than piling up until the library closes.
  if (face != nullptr) {
    FT_Done_Face(face);
  }
  face = opened;
  clearCache();
}

void TextRender::setSize(int s) {
  if (face != nullptr) {
    // A size the face refuses leaves the old one; the line layout follows `s` anyway.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s));
  }
  _fontheight = s;
}

void TextRender::setColor(Color c) {
  _color = c;
}

void TextRender::setBuffer(uint8_t* buf, int width, int height) {
  _buf = buf;
  _width = width;
  _height = height;
}

void TextRender::reset() {
  _x = 0;
  _y = 0;
}

void TextRender::renderSimple(const char* out) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(out); *p != 0; ++p) {
    const unsigned c = *p;
    if (c == '\r' || c == '\n') {
      _x = 0;
      _y += _fontheight + kLineGap;
      continue;
    }
    if (c == '\t') {
      _x = (_x / kTabStop) * kTabStop + kTabStop;
      continue;
    }

    GlyphEntry& entry = spriteBuf[c];
    if (entry.data != nullptr) {
      Blit(entry.data, entry.width, entry.rows, _x + entry.left, _y + _fontheight - entry.top);
      _x += entry.advance;
      continue;
    }

    // No face yet, or a glyph FreeType cannot load or render: skip it, pen stays,
    // and the slot stays empty so the next occurrence tries again.
    if (face == nullptr || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    // 26.6 fixed point to whole pixels, toward minus infinity.
    const int advance = static_cast<int>(slot->advance.x >> 6);
    const int left = slot->bitmap_left;
    const int top = slot->bitmap_top;

    // The 8-bit coverage of an outline glyph has no padding between rows
    // (pitch == width); copy row by row through the pitch all the same.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(rows);
    uint8_t* copy = new (std::nothrow) uint8_t[bytes];
    if (copy != nullptr) {
      for (int row = 0; row < rows && width > 0; ++row) {
        std::memcpy(copy + static_cast<size_t>(row) * static_cast<size_t>(width),
                    bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch, static_cast<size_t>(width));
      }
      entry = GlyphEntry{left, top, width, rows, advance, copy};
      Blit(copy, width, rows, _x + left, _y + _fontheight - top);
    } else if (bitmap.pitch == width) {
      // Out of memory for the cache copy: draw straight from FreeType's bitmap and
      // try to cache it again at the next occurrence.
      Blit(bitmap.buffer, width, rows, _x + left, _y + _fontheight - top);
    }
    _x += advance;
  }
}

void TextRender::Blit(uint8_t* bmpBuf, int runWidth, int runHeight, int left, int top) {
  // Right and bottom: cut the run and the row count at the edge.
  int n = runWidth;
  if (left + runWidth >= _width) {
    n = _width - left;
  }
  int m = runHeight;
  if (top + runHeight >= _height) {
    m = _height - top;
  }
  // Left and top: skip the columns and rows that lie before the buffer (a negative
  // bearing at a line start, or a glyph taller than the first line's ascent).
  const int firstColumn = left < 0 ? -left : 0;
  const int firstRow = top < 0 ? -top : 0;
  if (_buf == nullptr || n <= firstColumn || m <= firstRow) {
    return;
  }

  if (_paintedFirst >= _paintedEnd) {
    _paintedFirst = top + firstRow;
    _paintedEnd = top + m;
  } else {
    _paintedFirst = std::min(_paintedFirst, top + firstRow);
    _paintedEnd = std::max(_paintedEnd, top + m);
  }
  const uint8_t r = _color.r;
  const uint8_t g = _color.g;
  const uint8_t b = _color.b;
  for (int y = firstRow; y < m; ++y) {
    const uint8_t* src = bmpBuf + static_cast<ptrdiff_t>(y) * runWidth;
    uint8_t* dst = _buf + (static_cast<ptrdiff_t>(top + y) * _width + left) * 4;
    for (int x = firstColumn; x < n; ++x) {
      dst[x * 4 + 0] = r;
      dst[x * 4 + 1] = g;
      dst[x * 4 + 2] = b;
      dst[x * 4 + 3] = src[x];
    }
  }
}

void TextRender::takePaintedRows(int& first, int& end) {
  first = _paintedFirst;
  end = _paintedEnd;
  _paintedFirst = 0;
  _paintedEnd = 0;
}
