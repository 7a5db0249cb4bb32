// The text colour: red, green and blue, no alpha (the glyph coverage supplies the
// alpha). A plain value record, passed by value; depends only on the console types.
#pragma once

#include <gccore.h>

class Color {
public:
  // Black.
  Color() : r(0), g(0), b(0) {}
  // The given components.
  Color(u8 red, u8 green, u8 blue) : r(red), g(green), b(blue) {}

  u8 r;
  u8 g;
  u8 b;
};
