// The text canvas: formatting into a bounded buffer, then the glyph renderer
// drawing into the canvas's pixel array.
#include "ftImage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// One printf's formatted text, terminator included.
constexpr size_t kFormatBufferSize = 1024;

} // namespace

ftImage::ftImage(unsigned width, unsigned height)
    : rgbaImage(width, height), _width(static_cast<int>(width)), _height(static_cast<int>(height)) {
  clear();
  setColor(Color(255, 255, 255));
}

void ftImage::setFont(const u8* fontbuf, u32 fontsize) {
  font.setFont(fontbuf, fontsize);
  ++_fonts;
}

void ftImage::setSize(int s) {
  font.setSize(s);
}

void ftImage::setColor(Color c) {
  font.setColor(c);
}

void ftImage::printf(const char* fmt, ...) {
  alignas(32) char buffer[kFormatBufferSize] = {};
  va_list args;
  va_start(args, fmt);
  // Bounded: longer text is cut at kFormatBufferSize - 1 characters, never written
  // past the buffer.
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (_isPrintedComplete && !_isPaintedByHand && _printed.size() < kMaxPrinted) {
    _printed.push_back(
        Printed{_fonts, font._fontheight, font._color.r, font._color.g, font._color.b, font._x, font._y, buffer});
  } else {
    _isPrintedComplete = false;
  }
  font.setBuffer(reinterpret_cast<uint8_t*>(_RGBApixels), _width, _height);
  font.renderSimple(buffer);
  int first = 0, end = 0;
  font.takePaintedRows(first, end);
  markRows(first, end);
}

void ftImage::clear() {
  if (_RGBApixels == nullptr) {
    return;
  }
  // Only rows that may hold paint are emptied, each run of them at once (rows are
  // contiguous); transparent black is all bytes zero.
  const size_t width = GetWidth();
  const size_t height = std::min<size_t>(GetHeight(), _rowState.size());
  for (size_t y = 0; y < height;) {
    if ((_rowState[y] & kPainted) == 0) {
      ++y;
      continue;
    }
    const size_t first = y;
    for (; y < height && (_rowState[y] & kPainted) != 0; ++y) {
      _rowState[y] = kStale;
    }
    std::memset(static_cast<void*>(_RGBApixels + first * width), 0, (y - first) * width * sizeof(pixel));
  }
  // Every pixel is transparent black now: what is printed from here on is all there is.
  _printed.clear();
  _isPrintedComplete = true;
  _isPaintedByHand = false;
}

void ftImage::reset() {
  font.reset();
}

void ftImage::flush() {
  const bool isPrintedOnly = _isPrintedComplete && !_isPaintedByHand;
  if (isPrintedOnly && _isShownKnown && _printed == _shownPrinted) {
    // The texture shows these very pixels.
    for (u8& state : _rowState) {
      state &= static_cast<u8>(~kStale);
    }
    return;
  }
  rgbaImage::_Flush();
  _isShownKnown = isPrintedOnly && IsInitialized() && _RGBApixels != nullptr;
  if (_isShownKnown) {
    _shownPrinted = _printed;
  }
}
