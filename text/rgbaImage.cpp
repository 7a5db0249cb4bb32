// The painted picture: pixel array, and its conversion into the engine's tiled
// RGBA8 texture (per 4x4 tile: 16 alpha-red pairs, then 16 green-blue pairs).
#include "rgbaImage.h"

#include <new>

rgbaImage::rgbaImage(unsigned width, unsigned height) : wsp::Image(), _RGBApixels(nullptr), font() {
  // A refused size leaves the texture at 0 x 0; the pixel array still follows the
  // requested sides so that text can be drawn into it, it just never shows.
  _InitializeImage(width, height);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  _RGBApixels = new (std::nothrow) pixel[count];
}

rgbaImage::~rgbaImage() {
  delete[] _RGBApixels;
  _RGBApixels = nullptr;
}

void rgbaImage::_convertPixels() {
  const unsigned width = GetWidth();
  const unsigned height = GetHeight();
  if (!IsInitialized() || _RGBApixels == nullptr || _pixels == nullptr) {
    return;
  }
  const unsigned tilesAcross = width / tilesize;
  u8* tile = _pixels;
  for (unsigned tileTop = 0; tileTop < height; tileTop += tilesize) {
    const pixel* band = _RGBApixels + static_cast<size_t>(tileTop) * width;
    for (unsigned tileColumn = 0; tileColumn < tilesAcross; ++tileColumn, tile += 64) {
      for (unsigned row = 0; row < tilesize; ++row) {
        const pixel* src = band + static_cast<size_t>(row) * width + tileColumn * tilesize;
        u8* alphaRed = tile + row * 8;
        u8* greenBlue = tile + 32 + row * 8;
        for (unsigned column = 0; column < tilesize; ++column) {
          alphaRed[2 * column] = src[column].a;
          alphaRed[2 * column + 1] = src[column].r;
          greenBlue[2 * column] = src[column].g;
          greenBlue[2 * column + 1] = src[column].b;
        }
      }
    }
  }
}

void rgbaImage::_Flush() {
  if (!IsInitialized()) {
    return;
  }
  _convertPixels();
  wsp::Image::_Flush();
}
