// The painted picture: pixel array, and its conversion into the engine's tiled
// RGBA8 texture (per 4x4 tile: 16 alpha-red pairs, then 16 green-blue pairs).
#include "rgbaImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

rgbaImage::rgbaImage(unsigned width, unsigned height) : wsp::Image(), _RGBApixels(nullptr), font() {
  // A refused size leaves the texture at 0 x 0; the pixel array still follows the
  // requested sides so that text can be drawn into it, it just never shows.
  _InitializeImage(width, height);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  _RGBApixels = new (std::nothrow) pixel[count];
  // Transparent magenta everywhere, which the zeroed texture does not show.
  _rowState.assign(_RGBApixels != nullptr ? height : 0, kPainted | kStale);
}

void rgbaImage::markRows(int first, int end) {
  const int rows = static_cast<int>(_rowState.size());
  for (int y = std::max(first, 0); y < std::min(end, rows); ++y) {
    _rowState[static_cast<size_t>(y)] = kPainted | kStale;
  }
}

rgbaImage::~rgbaImage() {
  delete[] _RGBApixels;
  _RGBApixels = nullptr;
}

namespace {

// One row of a tile, byte by byte: four (alpha, red) pairs to `alphaRed`, four
// (green, blue) pairs to `greenBlue`. Any byte order of the machine.
// Only a big-endian machine calls it (the little-endian branch is chosen at compile time).
[[maybe_unused]] inline void convertTileRowBytes(const rgbaImage::pixel* src, u8* alphaRed, u8* greenBlue) {
  for (unsigned column = 0; column < rgbaImage::tilesize; ++column) {
    alphaRed[2 * column] = src[column].a;
    alphaRed[2 * column + 1] = src[column].r;
    greenBlue[2 * column] = src[column].g;
    greenBlue[2 * column + 1] = src[column].b;
  }
}

// The same on a little-endian machine with whole words, for `Pixels` pixels
// (Pixels / 4 tiles side by side): a pixel read as a 32-bit word is
// r | g << 8 | b << 16 | a << 24, so its (alpha, red) pair is the 16-bit word
// a | r << 8 and its (green, blue) pair the middle half-word. Straight-line
// arithmetic with a fixed count that compilers turn into vector code; a run of
// eight tiles at once is what both GCC and the browser build's compiler
// vectorise best (about 1.5 and 2.3 times the speed of a tile at a time).
template <unsigned Pixels> inline void convertTileRowWords(const rgbaImage::pixel* src, u8* tiles) {
  constexpr unsigned kTiles = Pixels / rgbaImage::tilesize;
  u32 words[Pixels];
  std::memcpy(words, src, sizeof words);
  u16 pairsAR[Pixels];
  u16 pairsGB[Pixels];
  for (unsigned column = 0; column < Pixels; ++column) {
    pairsAR[column] = static_cast<u16>((words[column] >> 24) | ((words[column] & 0xffu) << 8));
    pairsGB[column] = static_cast<u16>(words[column] >> 8);
  }
  for (unsigned tile = 0; tile < kTiles; ++tile) {
    std::memcpy(tiles + tile * 64, pairsAR + tile * rgbaImage::tilesize, 8);
    std::memcpy(tiles + tile * 64 + 32, pairsGB + tile * rgbaImage::tilesize, 8);
  }
}

} // namespace

bool rgbaImage::_convertPixels() {
  const unsigned width = GetWidth();
  const unsigned height = GetHeight();
  if (!IsInitialized() || _RGBApixels == nullptr || _pixels == nullptr || _rowState.size() < height) {
    return false;
  }
  const unsigned tilesAcross = width / tilesize;
  const size_t tileRowBytes = static_cast<size_t>(tilesAcross) * 64;
  // A tile row is converted apart and compared with the texture's, so that a
  // canvas cleared and painted again with the same text is seen as unchanged.
  _converted.resize(tileRowBytes);
  u8* const converted = _converted.data();
  bool isChanged = false;
  for (unsigned top = 0; top < height; top += tilesize) {
    bool isStale = false;
    for (unsigned y = top; y < top + tilesize; ++y) {
      isStale = isStale || (_rowState[y] & kStale) != 0;
      _rowState[y] &= static_cast<u8>(~kStale);
    }
    if (!isStale) {
      continue;
    }
    // Row by row of the picture: the source is read straight through, and each row
    // fills one 8-byte line in both halves of every tile of the tile row.
    for (unsigned y = top; y < top + tilesize; ++y) {
      const pixel* src = _RGBApixels + static_cast<size_t>(y) * width;
      u8* tile = converted + (y % tilesize) * 8;
      if constexpr (std::endian::native == std::endian::little) {
        constexpr unsigned kRun = 8; // tiles converted together
        unsigned column = 0;
        for (; column + kRun <= tilesAcross; column += kRun) {
          convertTileRowWords<kRun * tilesize>(src + column * tilesize, tile + column * 64);
        }
        for (; column < tilesAcross; ++column) {
          convertTileRowWords<tilesize>(src + column * tilesize, tile + column * 64);
        }
      } else {
        for (unsigned column = 0; column < tilesAcross; ++column) {
          convertTileRowBytes(src + column * tilesize, tile + column * 64, tile + column * 64 + 32);
        }
      }
    }
    u8* tiles = _pixels + static_cast<size_t>(top / tilesize) * tileRowBytes;
    if (std::memcmp(tiles, converted, tileRowBytes) != 0) {
      std::memcpy(tiles, converted, tileRowBytes);
      isChanged = true;
    }
  }
  return isChanged;
}

void rgbaImage::_Flush() {
  if (!IsInitialized()) {
    return;
  }
  if (_convertPixels()) {
    wsp::Image::_Flush();
  }
}
