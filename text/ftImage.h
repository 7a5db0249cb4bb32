// The text canvas: an rgbaImage that formatted text is printed on and that any
// wsp::Sprite can show once it is flushed. Text accumulates at the pen until
// clear() and reset(); the texture changes only at flush(). Depends on rgbaImage,
// TextRender and the C library's formatting. Main thread only. One printf draws at
// most 1023 characters; longer text is cut.
#pragma once

#include "ftColor.h"
#include "rgbaImage.h"

#include <string>
#include <vector>

class ftImage : public rgbaImage {
public:
  // A transparent black canvas with white text and the pen at the top left. No
  // font yet: setFont and setSize come before the first printf.
  ftImage(unsigned width, unsigned height);
  ~ftImage() override = default;

  // Opens the font (bytes kept by the caller) and empties the glyph cache; ends
  // the program (exit(0)) if the bytes are not a usable font.
  void setFont(const u8* fontbuf, u32 fontsize);
  // Pixel size of the following text.
  void setSize(int s);
  // Colour of the following text.
  void setColor(Color c);
  // Formats like the C library's printf and draws the result at the pen, which
  // moves on; cut at 1023 characters. Pixels change, the texture does not.
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Every pixel transparent black; the pen stays.
  void clear();
  // Pen back to the top left; the pixels stay.
  void reset();
  // Makes the pixels the texture that sprites show.
  void flush();

  int _width;  // text clipping width: the constructor's width
  int _height; // text clipping height: the constructor's height

private:
  // One printf as drawn: everything its pixels depend on.
  struct Printed {
    unsigned font = 0; // setFont calls so far
    int size = 0;
    u8 r = 0, g = 0, b = 0;
    int x = 0, y = 0; // the pen
    std::string text;
    bool operator==(const Printed&) const = default;
  };
  // Printed text is logged from a clear on (the menu clears and prints the same
  // lines every frame); a flush whose log is the one the texture shows has no
  // pixel to convert. The log stops telling when pixels are painted by hand or
  // it grows past kMaxPrinted lines.
  static constexpr size_t kMaxPrinted = 256;
  std::vector<Printed> _printed;
  std::vector<Printed> _shownPrinted; // what the texture shows, when _isShownKnown
  bool _isPrintedComplete = false;    // the pixels are a clear and _printed
  bool _isShownKnown = false;
  unsigned _fonts = 0;
};
