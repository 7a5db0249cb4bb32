// The text canvas and its picture: start states, clearing and the pen, the tiled
// texture conversion, flushing, formatting bounds, and canvases of refused sides.
#include <cstring>
#include <string>
#include <vector>

#include "ftImage.h"
#include "glyph_oracle.h"

namespace {

// Gives the tests a look at the texture store that sprites show.
struct CanvasProbe : ftImage {
  using ftImage::ftImage;
  const u8* texture() const { return _pixels; }
  size_t textureBytes() const { return static_cast<size_t>(GetWidth()) * GetHeight() * 4; }
};

struct BareProbe : rgbaImage {
  using rgbaImage::rgbaImage;
  const u8* texture() const { return _pixels; }
};

bool IsPixel(const rgbaImage::pixel& p, u8 r, u8 g, u8 b, u8 a) {
  return p.r == r && p.g == g && p.b == b && p.a == a;
}

// A canvas with the embedded font at 18 pixels, as the menu uses it.
struct CanvasTest : ::testing::Test {
  CanvasTest() : canvas(64, 48) {
    canvas.setFont(font_ttf, font_ttf_size);
    canvas.setSize(18);
  }
  std::vector<rgbaImage::pixel> Pixels() {
    return std::vector<rgbaImage::pixel>(canvas._RGBApixels, canvas._RGBApixels + 64 * 48);
  }
  static bool Same(const std::vector<rgbaImage::pixel>& a, const std::vector<rgbaImage::pixel>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(rgbaImage::pixel)) == 0;
  }
  CanvasProbe canvas;
};

// --- Start states ----------------------------------------------------------------

TEST(CanvasStart, NewCanvasIsTransparentBlackWithWhiteTextAndThePenAtTheOrigin) {
  CanvasProbe canvas(16, 8);
  ASSERT_EQ(canvas.GetWidth(), 16u);
  ASSERT_EQ(canvas.GetHeight(), 8u);
  EXPECT_TRUE(canvas.IsInitialized());
  for (unsigned y = 0; y < 8; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      EXPECT_TRUE(IsPixel(canvas.getpixel(x, y), 0, 0, 0, 0)) << x << "," << y;
    }
  }
  EXPECT_EQ(canvas.font._color.r, 255);
  EXPECT_EQ(canvas.font._color.g, 255);
  EXPECT_EQ(canvas.font._color.b, 255);
  EXPECT_EQ(canvas.font._x, 0);
  EXPECT_EQ(canvas.font._y, 0);
  EXPECT_EQ(canvas._width, 16);
  EXPECT_EQ(canvas._height, 8);
}

TEST(CanvasStart, BareRgbaImageIsTransparentMagentaOverAZeroTexture) {
  BareProbe image(8, 4);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 8; ++x) {
      EXPECT_TRUE(IsPixel(image.getpixel(x, y), 255, 0, 255, 0)) << x << "," << y;
    }
  }
  const std::vector<u8> zeros(8 * 4 * 4, 0);
  EXPECT_EQ(std::memcmp(image.texture(), zeros.data(), zeros.size()), 0);
  EXPECT_EQ(image.font._color.r, 0); // the renderer's own black until a canvas sets white
}

TEST(CanvasStart, PixelDefaultsAndComponents) {
  EXPECT_TRUE(IsPixel(rgbaImage::pixel(), 255, 0, 255, 0));
  EXPECT_TRUE(IsPixel(rgbaImage::pixel(1, 2, 3, 4), 1, 2, 3, 4));
  const Color black;
  EXPECT_EQ(black.r | black.g | black.b, 0);
  const Color c(7, 8, 9);
  EXPECT_EQ(c.r, 7);
  EXPECT_EQ(c.g, 8);
  EXPECT_EQ(c.b, 9);
}

// --- Texture conversion ---------------------------------------------------------

TEST(CanvasTexture, ByteExamplesOfAFullSizeCanvas) {
  CanvasProbe canvas(640, 480);
  for (unsigned y = 0; y < 480; ++y) {
    for (unsigned x = 0; x < 640; ++x) {
      canvas.getpixel(x, y) = rgbaImage::pixel(255, 0, 0, 255);
    }
  }
  canvas.getpixel(4, 0) = rgbaImage::pixel(0x11, 0x22, 0x33, 0x44);
  canvas.getpixel(0, 4) = rgbaImage::pixel(0x55, 0x66, 0x77, 0x88);
  canvas.flush();
  const u8* t = canvas.texture();
  // Pixel (0, 0), opaque red.
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[1], 255);
  EXPECT_EQ(t[32], 0);
  EXPECT_EQ(t[33], 0);
  // Pixel (4, 0) starts the second tile.
  EXPECT_EQ(t[64], 0x44);
  EXPECT_EQ(t[65], 0x11);
  EXPECT_EQ(t[64 + 32], 0x22);
  EXPECT_EQ(t[64 + 33], 0x33);
  // Pixel (0, 4) starts tile 160 of the second tile row.
  EXPECT_EQ(t[10240], 0x88);
  EXPECT_EQ(t[10241], 0x55);
  EXPECT_EQ(t[10240 + 32], 0x66);
  EXPECT_EQ(t[10240 + 33], 0x77);
  // The last pixel, (639, 479): last tile, place 15.
  const size_t last = canvas.textureBytes() - 64;
  EXPECT_EQ(t[last + 30], 255);
  EXPECT_EQ(t[last + 31], 255);
  EXPECT_EQ(t[last + 62], 0);
  EXPECT_EQ(t[last + 63], 0);
}

struct Sides {
  unsigned width;
  unsigned height;
};

class CanvasTiles : public ::testing::TestWithParam<Sides> {};

TEST_P(CanvasTiles, EveryPixelLandsInItsTileAsAlphaRedThenGreenBlue) {
  const Sides sides = GetParam();
  CanvasProbe canvas(sides.width, sides.height);
  for (unsigned y = 0; y < sides.height; ++y) {
    for (unsigned x = 0; x < sides.width; ++x) {
      const unsigned n = y * sides.width + x;
      canvas.getpixel(x, y) = rgbaImage::pixel(u8(n), u8(n >> 8), u8(n * 7 + 1), u8(n * 13 + 5));
    }
  }
  canvas.flush();
  const u8* t = canvas.texture();
  for (unsigned y = 0; y < sides.height; ++y) {
    for (unsigned x = 0; x < sides.width; ++x) {
      const rgbaImage::pixel& p = canvas.getpixel(x, y);
      const size_t tile = (y / 4) * (sides.width / 4) + x / 4;
      const size_t k = (y % 4) * 4 + x % 4;
      const size_t at = tile * 64;
      ASSERT_EQ(t[at + 2 * k], p.a) << x << "," << y;
      ASSERT_EQ(t[at + 2 * k + 1], p.r) << x << "," << y;
      ASSERT_EQ(t[at + 32 + 2 * k], p.g) << x << "," << y;
      ASSERT_EQ(t[at + 32 + 2 * k + 1], p.b) << x << "," << y;
    }
  }
}

// Rows are converted eight tiles (32 pixels) at a time and the rest a tile at a
// time: widths of one run, of runs and single tiles, and of several runs too.
INSTANTIATE_TEST_SUITE_P(Canvas, CanvasTiles,
                         ::testing::Values(Sides{4, 4}, Sides{8, 8}, Sides{12, 4}, Sides{4, 12}, Sides{20, 16},
                                           Sides{32, 4}, Sides{60, 8}, Sides{96, 4}),
                         [](const ::testing::TestParamInfo<Sides>& c) {
                           return std::to_string(c.param.width) + "x" + std::to_string(c.param.height);
                         });

// --- Printing, flushing, clearing ----------------------------------------------

TEST_F(CanvasTest, PrintfWithoutFlushLeavesTheTextureAsItWas) {
  const std::vector<u8> before(canvas.texture(), canvas.texture() + canvas.textureBytes());
  canvas.printf("Hi %d", 5);
  EXPECT_EQ(std::memcmp(canvas.texture(), before.data(), before.size()), 0);
  canvas.flush();
  EXPECT_NE(std::memcmp(canvas.texture(), before.data(), before.size()), 0);
}

TEST_F(CanvasTest, PrintfFormatsThenDrawsLikeTheRendererInTheCurrentColour) {
  canvas.setColor(Color(0, 0, 255));
  canvas.printf("%s: %d", "Score", 12);
  const std::vector<rgbaImage::pixel> printed = Pixels();
  const int penX = canvas.font._x;

  CanvasProbe direct(64, 48);
  direct.setFont(font_ttf, font_ttf_size);
  direct.setSize(18);
  direct.setColor(Color(0, 0, 255));
  direct.printf("Score: 12");
  EXPECT_TRUE(Same(printed, std::vector<rgbaImage::pixel>(direct._RGBApixels, direct._RGBApixels + 64 * 48)));
  EXPECT_EQ(direct.font._x, penX);

  bool isAnyBlueInk = false;
  for (const rgbaImage::pixel& p : printed) {
    isAnyBlueInk = isAnyBlueInk || (p.a > 0 && p.r == 0 && p.g == 0 && p.b == 255);
  }
  EXPECT_TRUE(isAnyBlueInk);
}

TEST_F(CanvasTest, ClearWithoutResetContinuesAtThePen) {
  canvas.printf("ab");
  const int penX = canvas.font._x;
  canvas.clear();
  for (const rgbaImage::pixel& p : Pixels()) {
    ASSERT_TRUE(IsPixel(p, 0, 0, 0, 0));
  }
  EXPECT_EQ(canvas.font._x, penX);
  canvas.printf("c");
  GlyphOracle oracle;
  EXPECT_EQ(canvas.font._x, penX + oracle.Glyph('c', 18).advance);
}

TEST_F(CanvasTest, ResetWithoutClearOverprintsFromTheTopLeft) {
  canvas.printf("H");
  const std::vector<rgbaImage::pixel> once = Pixels();
  canvas.reset();
  EXPECT_EQ(canvas.font._x, 0);
  EXPECT_EQ(canvas.font._y, 0);
  canvas.printf("H");
  EXPECT_TRUE(Same(Pixels(), once)); // the same glyph over itself: nothing moved
  canvas.reset();
  canvas.setColor(Color(0, 255, 0));
  canvas.printf("H");
  const rgbaImage::pixel& stem = canvas.getpixel(3, 10);
  EXPECT_EQ(stem.g, 255);
  EXPECT_EQ(stem.r, 0);
}

// Frame after frame the menu clears the canvas, prints again and flushes; only
// rows painted or cleared since the last flush are converted again. Each case's
// last frame must leave the texture exactly as a fresh canvas that printed only
// that frame, rows that an earlier frame painted and this one left empty included.
struct RepaintCase {
  const char* name;
  std::vector<std::vector<std::string>> frames; // one printf each, after clear() and reset()
};

class CanvasRepaint : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(CanvasRepaint, TextureMatchesAFreshCanvasOfTheLastFrame) {
  const auto setUp = [](CanvasProbe& c) {
    c.setFont(font_ttf, font_ttf_size);
    c.setSize(12);
  };
  CanvasProbe canvas(64, 48);
  setUp(canvas);
  for (const std::vector<std::string>& frame : GetParam().frames) {
    canvas.clear();
    canvas.reset();
    for (const std::string& text : frame) {
      canvas.printf("%s", text.c_str());
    }
    canvas.flush();
  }
  CanvasProbe fresh(64, 48);
  setUp(fresh);
  for (const std::string& text : GetParam().frames.back()) {
    fresh.printf("%s", text.c_str());
  }
  fresh.flush();
  EXPECT_EQ(std::memcmp(canvas.texture(), fresh.texture(), fresh.textureBytes()), 0);
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasRepaint,
                         ::testing::Values(RepaintCase{"SameTextAgain", {{"ab"}, {"ab"}, {"ab"}}},
                                           RepaintCase{"TextMovesDown", {{"ab"}, {"\n\nab"}}},
                                           RepaintCase{"TextMovesUp", {{"\n\nab"}, {"ab"}}},
                                           RepaintCase{"TextGoesAway", {{"ab\ncd\nef"}, {""}}},
                                           RepaintCase{"TextChangesInPlace", {{"ab"}, {"xy"}}},
                                           RepaintCase{"LinesAddedAndDropped",
                                                       {{"a", "\nb"}, {"a", "\n\n\nc"}, {"\nb"}}}),
                         [](const ::testing::TestParamInfo<RepaintCase>& c) { return std::string(c.param.name); });

// The menu's frame printed again with one thing changed (the colour, more text,
// a pixel painted by hand, the pen's start) must reach the
// texture at the next flush, and the frame after, printed as before, too.
struct ChangedFrameCase {
  const char* name;
  void (*change)(CanvasProbe&);
};

class CanvasChangedFrame : public ::testing::TestWithParam<ChangedFrameCase> {};

TEST_P(CanvasChangedFrame, ReachesTheTextureAndGoesAgain) {
  const auto frame = [](CanvasProbe& c, bool isChanged, void (*change)(CanvasProbe&)) {
    c.clear();
    c.reset();
    c.setColor(Color(0, 0, 255));
    c.setSize(12);
    if (isChanged) {
      change(c);
    }
    c.printf("ab\ncd");
    c.flush();
  };
  const auto texture = [](const CanvasProbe& c) {
    return std::vector<u8>(c.texture(), c.texture() + c.textureBytes());
  };
  CanvasProbe canvas(64, 48);
  canvas.setFont(font_ttf, font_ttf_size);
  CanvasProbe plain(64, 48);
  plain.setFont(font_ttf, font_ttf_size);
  frame(plain, false, GetParam().change);
  CanvasProbe changed(64, 48);
  changed.setFont(font_ttf, font_ttf_size);
  frame(changed, true, GetParam().change);
  ASSERT_NE(texture(plain), texture(changed)) << "the change shows nothing";
  frame(canvas, false, GetParam().change);
  frame(canvas, false, GetParam().change);
  EXPECT_EQ(texture(canvas), texture(plain));
  frame(canvas, true, GetParam().change);
  EXPECT_EQ(texture(canvas), texture(changed));
  frame(canvas, false, GetParam().change);
  EXPECT_EQ(texture(canvas), texture(plain));
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasChangedFrame,
    ::testing::Values(ChangedFrameCase{"Colour", [](CanvasProbe& c) { c.setColor(Color(255, 0, 0)); }},
                      ChangedFrameCase{"MoreText", [](CanvasProbe& c) { c.printf("e\n"); }},
                      ChangedFrameCase{"PenStart", [](CanvasProbe& c) { c.printf(" "); }},
                      ChangedFrameCase{"PaintedByHand",
                                       [](CanvasProbe& c) { c.getpixel(60, 40) = rgbaImage::pixel(1, 2, 3, 4); }},
                      ChangedFrameCase{"MarkedByHand",
                                       [](CanvasProbe& c) {
                                         c._RGBApixels[64 * 44 + 2] = rgbaImage::pixel(9, 8, 7, 6);
                                         c.markPainted(44, 45);
                                       }}),
    [](const ::testing::TestParamInfo<ChangedFrameCase>& c) { return std::string(c.param.name); });

TEST_F(CanvasTest, RepaintingTheSameTextChangesNoTextureByte) {
  canvas.printf("ab");
  EXPECT_TRUE(canvas._convertPixels());  // the first conversion replaces the zeroed texture
  EXPECT_FALSE(canvas._convertPixels()); // nothing painted since
  canvas.clear();
  canvas.reset();
  canvas.printf("ab");
  EXPECT_FALSE(canvas._convertPixels()); // cleared and painted again alike
  canvas.clear();
  canvas.reset();
  canvas.printf("ac");
  EXPECT_TRUE(canvas._convertPixels());
  canvas.getpixel(63, 47) = rgbaImage::pixel(1, 2, 3, 4); // painted by hand, far from the text
  EXPECT_TRUE(canvas._convertPixels());
  canvas.clear();
  canvas.reset();
  canvas.printf("ac");
  EXPECT_TRUE(canvas._convertPixels()); // the hand-painted pixel is gone again
}

// --- Formatting bound ------------------------------------------------------------

struct LengthCase {
  size_t length;
  int expectedTabs;
};

class CanvasFormatting : public CanvasTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CanvasFormatting, LongTextIsCutAt1023Characters) {
  // Tabs move the pen by exactly 50 pixels each, whatever the font.
  const std::string tabs(GetParam().length, '\t');
  canvas.printf("%s", tabs.c_str());
  EXPECT_EQ(canvas.font._x, 50 * GetParam().expectedTabs);
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasFormatting,
                         ::testing::Values(LengthCase{10, 10}, LengthCase{1023, 1023}, LengthCase{1024, 1023},
                                           LengthCase{5000, 1023}),
                         [](const ::testing::TestParamInfo<LengthCase>& c) {
                           return "Length" + std::to_string(c.param.length);
                         });

TEST_F(CanvasTest, OverlongTextFromTheFormatItselfStaysInTheBuffer) {
  const std::string line(5000, 'W');
  canvas.printf("%s%s", line.c_str(), line.c_str());
  // Drawing ran off the right edge and was cut there; the canvas is still intact.
  EXPECT_GT(canvas.font._x, 64);
  EXPECT_EQ(canvas.font._y, 0);
}

// --- Refused sides -------------------------------------------------------------------

TEST(CanvasRefused, SidesNotMultiplesOfFourLeaveAnUnshownPictureThatStillTakesText) {
  CanvasProbe canvas(6, 40);
  EXPECT_EQ(canvas.GetWidth(), 0u);
  EXPECT_EQ(canvas.GetHeight(), 0u);
  EXPECT_FALSE(canvas.IsInitialized());
  ASSERT_NE(canvas._RGBApixels, nullptr);
  // Never cleared: the pixels keep the bare picture's magenta.
  EXPECT_TRUE(IsPixel(canvas._RGBApixels[0], 255, 0, 255, 0));
  canvas.setFont(font_ttf, font_ttf_size);
  canvas.setSize(18);
  canvas.printf("l");
  bool isInked = false;
  for (int i = 0; i < 6 * 40; ++i) {
    isInked = isInked || (canvas._RGBApixels[i].a > 0 && canvas._RGBApixels[i].g == 255);
  }
  EXPECT_TRUE(isInked);
  canvas.clear();
  canvas.flush();
  EXPECT_EQ(canvas.texture(), nullptr);
}

TEST(CanvasRefused, ZeroSides) {
  CanvasProbe canvas(0, 0);
  EXPECT_EQ(canvas.GetWidth(), 0u);
  canvas.setFont(font_ttf, font_ttf_size);
  canvas.setSize(18);
  canvas.printf("nothing shows");
  canvas.clear();
  canvas.flush();
  EXPECT_FALSE(canvas.IsInitialized());
}

} // namespace
