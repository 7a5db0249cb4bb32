// A picture of the sprite engine that the program paints itself: a plain array of
// RGBA pixels (bytes r, g, b, a; rows top to bottom) beside the engine's tiled
// texture, converted into it on request. Holds the glyph renderer that the text
// canvas (ftImage) drives. Depends on wsp::Image (sprite/image.h) and TextRender.
// Main thread only. Sides that wsp::Image refuses (0, not multiples of 4, too
// large) leave the picture at 0 x 0: nothing is cleared, converted or shown.
#pragma once

#include <cstdint>
#include <vector>

#include "ftText.h"
#include "image.h"

class rgbaImage : public wsp::Image {
public:
  // One pixel, in memory order red, green, blue, alpha (0 transparent, 255 opaque).
  struct pixel {
    // Transparent magenta: marks pixels the program never painted.
    pixel() : r(255), g(0), b(255), a(0) {}
    pixel(u8 red, u8 green, u8 blue, u8 alpha) : r(red), g(green), b(blue), a(alpha) {}

    u8 r;
    u8 g;
    u8 b;
    u8 a;
  };

  // Edge of a texture tile, in pixels.
  static constexpr unsigned tilesize = 4;

  // A width x height picture: a zeroed texture (when wsp::Image accepts the sides)
  // and a pixel array of the given sides, every pixel transparent magenta. The
  // array is null only if memory ran out.
  rgbaImage(unsigned width, unsigned height);
  // Frees the pixel array; the renderer and the texture go with their owners.
  ~rgbaImage() override;

  // The pixel at column x, row y of the picture (GetWidth() pixels a row), to read
  // or paint: its row counts as painted. The caller keeps x and y inside the picture.
  pixel& getpixel(unsigned x, unsigned y) {
    markPainted(y, y + 1);
    return _RGBApixels[x + y * GetWidth()];
  }
  // Rows first .. end - 1 of the pixel array may have been painted: the next
  // conversion rewrites their tiles, and clearing empties them. Rows outside the
  // array are ignored.
  void markPainted(int first, int end) {
    _isPaintedByHand = true;
    markRows(first, end);
  }
  // Rewrites the tiles of every row painted or cleared since the last conversion
  // (at first, every row); whether any byte of the texture changed.
  bool _convertPixels();
  // Converts, then publishes the texture to the graphics processor if it changed:
  // a canvas painted again with the same picture costs the processor nothing.
  void _Flush();

  pixel* _RGBApixels; // width x height pixels, row-major, owned
  TextRender font;    // the canvas's glyph renderer

protected:
  // markPainted without the note that the pixels were painted by hand.
  void markRows(int first, int end);

  // Pixels were painted through getpixel or markPainted (not only by printed text)
  // since the canvas was last cleared.
  bool _isPaintedByHand = true;

  // What each row of the pixel array may hold, as bits: kPainted, paint (clearing
  // must empty it); kStale, other pixels than its tiles show (converting rewrites them).
  static constexpr u8 kPainted = 1;
  static constexpr u8 kStale = 2;
  std::vector<u8> _rowState;
  std::vector<u8> _converted; // one tile row, converted before it is compared
};

static_assert(sizeof(rgbaImage::pixel) == 4, "a pixel is four bytes r, g, b, a, as the renderer writes them");
