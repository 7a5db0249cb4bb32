// The glyph renderer against FreeType's own rendering of the embedded font: pen
// movement, glyph placement, the cache, clipping at every edge, unloadable
// characters, the shared FreeType library, and the cache copy's allocation failure.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ftText.h"
#include "glyph_oracle.h"

namespace {

// Calls of FreeType's library start and close, seen through the linker's --wrap.
int freetypeInits = 0;
int freetypeDones = 0;
FT_Library lastOpenedLibrary = nullptr;
FT_Library lastClosedLibrary = nullptr;

} // namespace

extern "C" FT_Error __real_FT_Init_FreeType(FT_Library* library);
extern "C" FT_Error __real_FT_Done_FreeType(FT_Library library);

extern "C" FT_Error __wrap_FT_Init_FreeType(FT_Library* library) {
  const FT_Error error = __real_FT_Init_FreeType(library);
  ++freetypeInits;
  lastOpenedLibrary = *library;
  return error;
}

extern "C" FT_Error __wrap_FT_Done_FreeType(FT_Library library) {
  ++freetypeDones;
  lastClosedLibrary = library;
  return __real_FT_Done_FreeType(library);
}

namespace {

// When set, the renderer's nothrow array allocations (its cache copies) fail.
bool isNothrowAllocationRefused = false;

} // namespace

// Replaces the nothrow array form only; it forwards to the ordinary allocation so
// that every block is released by the matching ordinary delete[].
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (isNothrowAllocationRefused) {
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr int kSize = 18;

// The glyph cache's entry of character `c` (the cache is indexed by character code).
const GlyphEntry& Cached(const TextRender& renderer, char c) {
  return renderer.spriteBuf[static_cast<unsigned char>(c)];
}
const Color kRed(200, 10, 20);
const Color kBlue(0, 40, 220);

// A renderer set up the way the canvas uses it: the embedded font at size 18.
struct RendererTest : ::testing::Test {
  RendererTest() {
    render.setFont(font_ttf, font_ttf_size);
    render.setSize(kSize);
    render.setColor(kRed);
  }
  void Draw(MarkedBuffer& buffer, const char* text) {
    render.setBuffer(buffer.data(), buffer.width, buffer.height);
    render.renderSimple(text);
  }

  GlyphOracle oracle;
  TextRender render;
};

// Every pixel of `buffer`: inside the glyph's box placed with its origin at
// (originX, baselineY) it holds (color, coverage); everywhere else the marker.
void ExpectOnlyGlyph(const MarkedBuffer& buffer, const OracleGlyph& glyph, int originX, int baselineY, Color color) {
  const int boxLeft = originX + glyph.left;
  const int boxTop = baselineY - glyph.top;
  int mismatches = 0;
  for (int y = 0; y < buffer.height; ++y) {
    for (int x = 0; x < buffer.width; ++x) {
      const bool isInBox = x >= boxLeft && x < boxLeft + glyph.width && y >= boxTop && y < boxTop + glyph.rows;
      const uint8_t* p = buffer.at(x, y);
      bool isRight = false;
      if (isInBox) {
        const uint8_t coverage = glyph.coverage[static_cast<size_t>((y - boxTop) * glyph.width + (x - boxLeft))];
        isRight = p[0] == color.r && p[1] == color.g && p[2] == color.b && p[3] == coverage;
      } else {
        isRight = buffer.isMarked(x, y);
      }
      if (!isRight && ++mismatches <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (isInBox ? "in" : "outside") << " the glyph box is "
                      << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// --- Pen movement ---------------------------------------------------------

struct PenCase {
  const char* name;
  int startX;
  int startY;
  const char* text;
  int expectedX;
  int expectedY;
};

class PenMoves : public RendererTest, public ::testing::WithParamInterface<PenCase> {};

TEST_P(PenMoves, LineBreaksAndTabStops) {
  const PenCase& c = GetParam();
  MarkedBuffer buffer(64, 64);
  render._x = c.startX;
  render._y = c.startY;
  Draw(buffer, c.text);
  EXPECT_EQ(render._x, c.expectedX);
  EXPECT_EQ(render._y, c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Renderer, PenMoves,
                         ::testing::Values(PenCase{"Empty", 7, 3, "", 7, 3},               //
                                           PenCase{"TabFromZero", 0, 0, "\t", 50, 0},      //
                                           PenCase{"TabFrom49", 49, 0, "\t", 50, 0},       //
                                           PenCase{"TabOnAStop", 50, 0, "\t", 100, 0},     //
                                           PenCase{"TwoTabs", 120, 0, "\t\t", 200, 0},     //
                                           PenCase{"LineFeed", 33, 0, "\n", 0, kSize + 2}, //
                                           PenCase{"CarriageReturn", 33, 5, "\r", 0, 5 + kSize + 2},
                                           PenCase{"CrLfIsTwoLines", 33, 0, "\r\n", 0, 2 * (kSize + 2)},
                                           PenCase{"TabAfterBreak", 90, 0, "\n\t", 50, kSize + 2}),
                         [](const ::testing::TestParamInfo<PenCase>& c) { return c.param.name; });

TEST_F(RendererTest, PenAdvancesByEachGlyphsWholePixelAdvance) {
  MarkedBuffer buffer(400, 40);
  const std::string text = "Plinkhaven 0123 !";
  int expected = 0;
  for (const char c : text) {
    expected += oracle.Glyph(static_cast<unsigned char>(c), kSize).advance;
  }
  Draw(buffer, text.c_str());
  EXPECT_EQ(render._x, expected);
  EXPECT_EQ(render._y, 0);
  EXPECT_GT(expected, 0);
}

TEST_F(RendererTest, ResetReturnsThePenToTheTopLeft) {
  MarkedBuffer buffer(64, 64);
  Draw(buffer, "ab\ncd");
  ASSERT_NE(render._x, 0);
  render.reset();
  EXPECT_EQ(render._x, 0);
  EXPECT_EQ(render._y, 0);
}

// --- Placement ---------------------------------------------------------------

TEST_F(RendererTest, FirstLineHasItsBaselineAtTheFontHeight) {
  MarkedBuffer buffer(40, 40);
  Draw(buffer, "H");
  ExpectOnlyGlyph(buffer, oracle.Glyph('H', kSize), 0, kSize, kRed);
}

TEST_F(RendererTest, GlyphAfterALineBreakAndATabSitsOnTheNextBaseline) {
  MarkedBuffer buffer(100, 60);
  Draw(buffer, "\n\t");
  Draw(buffer, "g"); // a descender: rows below the baseline
  ExpectOnlyGlyph(buffer, oracle.Glyph('g', kSize), 50, (kSize + 2) + kSize, kRed);
}

TEST_F(RendererTest, NoGlyphOfTheFontRisesAboveTheFirstLine) {
  // The layout relies on the first baseline at the pixel size keeping every glyph
  // of the embedded font inside the canvas.
  for (int c = 32; c < 256; ++c) {
    const OracleGlyph glyph = oracle.Glyph(static_cast<unsigned char>(c), kSize);
    ASSERT_TRUE(glyph.isLoaded) << c;
    EXPECT_LE(glyph.top, kSize) << "character " << c;
  }
}

// --- Cache ------------------------------------------------------------------

TEST_F(RendererTest, StringDrawnTwiceGivesTheSamePixelsTheSecondTimeFromTheCache) {
  const char* text = "Score: 42\tHigh";
  MarkedBuffer first(300, 30);
  Draw(first, text);
  const uint8_t* cachedS = Cached(render, 'S').data;
  ASSERT_NE(cachedS, nullptr);

  render.reset();
  MarkedBuffer second(300, 30);
  Draw(second, text);
  EXPECT_TRUE(first == second);
  EXPECT_EQ(Cached(render, 'S').data, cachedS);
}

TEST_F(RendererTest, CachedGlyphsKeepTheSizeTheyWereRenderedAt) {
  MarkedBuffer warm(40, 40);
  Draw(warm, "H");
  render.setSize(30);
  render.reset();
  MarkedBuffer buffer(40, 60);
  Draw(buffer, "H");
  // Drawn from the cache at 18 pixels, on the new baseline.
  ExpectOnlyGlyph(buffer, oracle.Glyph('H', kSize), 0, 30, kRed);
}

TEST_F(RendererTest, ColourChangeAppliesToCachedGlyphsAndSparesDrawnPixels) {
  MarkedBuffer buffer(60, 60);
  Draw(buffer, "H\n");
  const OracleGlyph glyph = oracle.Glyph('H', kSize);
  render.setColor(kBlue);
  Draw(buffer, "H");

  MarkedBuffer expectedFirst(60, 60);
  MarkedBuffer expectedSecond(60, 60);
  for (int y = 0; y < buffer.height; ++y) {
    for (int x = 0; x < buffer.width; ++x) {
      MarkedBuffer& part = y < kSize + 2 ? expectedFirst : expectedSecond;
      std::memcpy(&part.bytes[(static_cast<size_t>(y) * 60 + x) * 4], buffer.at(x, y), 4);
    }
  }
  ExpectOnlyGlyph(expectedFirst, glyph, 0, kSize, kRed);
  ExpectOnlyGlyph(expectedSecond, glyph, 0, 2 * kSize + 2, kBlue);
}

TEST_F(RendererTest, SpaceFillsItsSlotWithoutPixels) {
  MarkedBuffer buffer(20, 20);
  Draw(buffer, " ");
  const GlyphEntry& space = Cached(render, ' ');
  EXPECT_NE(space.data, nullptr);
  EXPECT_EQ(space.width * space.rows, 0);
  EXPECT_EQ(space.advance, oracle.Glyph(' ', kSize).advance);
  EXPECT_EQ(render._x, space.advance);
  EXPECT_TRUE(buffer == MarkedBuffer(20, 20));
}

TEST_F(RendererTest, SetFontEmptiesTheCache) {
  MarkedBuffer buffer(200, 30);
  Draw(buffer, "Abc ");
  for (const unsigned char c : {'A', 'b', 'c', ' '}) {
    ASSERT_NE(render.spriteBuf[c].data, nullptr) << c;
  }
  render.setFont(font_ttf, font_ttf_size);
  render.setSize(kSize); // a new face starts without a size, as the menu knows
  for (const GlyphEntry& entry : render.spriteBuf) {
    EXPECT_EQ(entry.data, nullptr);
    EXPECT_EQ(entry.left | entry.top | entry.width | entry.rows | entry.advance, 0);
  }
  // And the renderer draws on as before with the new face.
  render.reset();
  MarkedBuffer again(40, 40);
  Draw(again, "A");
  ExpectOnlyGlyph(again, oracle.Glyph('A', kSize), 0, kSize, kRed);
}

TEST_F(RendererTest, GlyphIsDrawnEvenWhenItsCacheCopyCannotBeAllocated) {
  MarkedBuffer buffer(40, 40);
  isNothrowAllocationRefused = true;
  Draw(buffer, "H");
  isNothrowAllocationRefused = false;
  EXPECT_EQ(Cached(render, 'H').data, nullptr);
  const OracleGlyph glyph = oracle.Glyph('H', kSize);
  EXPECT_EQ(render._x, glyph.advance);
  ExpectOnlyGlyph(buffer, glyph, 0, kSize, kRed);

  // The next occurrence caches it.
  render.reset();
  MarkedBuffer again(40, 40);
  Draw(again, "H");
  EXPECT_NE(Cached(render, 'H').data, nullptr);
  EXPECT_TRUE(buffer == again);
}

// --- Unloadable characters -----------------------------------------------------

// FreeType loads every byte value with this font (codes without a glyph get the
// empty box of .notdef), but refuses to render a bitmap wider or taller than
// 32767 pixels: at 60000 pixels most glyphs fail to load.
constexpr int kUnrenderableSize = 60000;

TEST_F(RendererTest, CharacterThatCannotBeLoadedIsSkippedWithoutMovingThePen) {
  ASSERT_FALSE(oracle.Glyph('A', kUnrenderableSize).isLoaded) << "FreeType now renders huge glyphs; pick another way";
  const OracleGlyph b = oracle.Glyph('B', kSize);

  MarkedBuffer warm(40, 40);
  Draw(warm, "B"); // B cached at 18 pixels
  render.setSize(kUnrenderableSize);
  render.reset();
  // Put the baseline at 18 again so that the cached B lands inside the buffer.
  render._y = kSize - kUnrenderableSize;
  MarkedBuffer buffer(40, 40);
  Draw(buffer, "AB");

  EXPECT_EQ(Cached(render, 'A').data, nullptr);
  EXPECT_EQ(render._x, b.advance);
  ExpectOnlyGlyph(buffer, b, 0, kSize, kRed); // B where A would have started

  // The slot stayed empty, so A is tried again and loads at a usable size.
  render.setSize(kSize);
  render.reset();
  MarkedBuffer again(40, 40);
  Draw(again, "A");
  EXPECT_NE(Cached(render, 'A').data, nullptr);
  ExpectOnlyGlyph(again, oracle.Glyph('A', kSize), 0, kSize, kRed);
}

TEST(RendererWithoutFont, SkipsEveryGlyphButStillBreaksLines) {
  TextRender render;
  MarkedBuffer buffer(20, 20);
  render.setSize(kSize);
  render.setBuffer(buffer.data(), buffer.width, buffer.height);
  render.renderSimple("ab\tc\n");
  EXPECT_EQ(render._x, 0);
  EXPECT_EQ(render._y, kSize + 2);
  EXPECT_TRUE(buffer == MarkedBuffer(20, 20));
}

// --- Blit: clipping and overlap -------------------------------------------------

// A 5 x 3 coverage bitmap whose every byte differs, so a wrong source stride or a
// shifted run shows.
constexpr int kRunWidth = 5;
constexpr int kRunHeight = 3;
uint8_t fixtureBitmap[kRunWidth * kRunHeight] = {10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34};

struct BlitCase {
  const char* name;
  int left;
  int top;
};

class BlitClipping : public ::testing::TestWithParam<BlitCase> {};

TEST_P(BlitClipping, WritesExactlyThePartOfTheBoxInsideTheBuffer) {
  const BlitCase& c = GetParam();
  constexpr int kWidth = 8;
  constexpr int kHeight = 6;
  constexpr int kGuard = 64; // marked bytes before and after the buffer
  MarkedBuffer memory(kWidth, kHeight + 2 * kGuard / (kWidth * 4) + 2);
  uint8_t* canvas = memory.data() + kGuard;
  TextRender render;
  render.setColor(kBlue);
  render.setBuffer(canvas, kWidth, kHeight);
  render.Blit(fixtureBitmap, kRunWidth, kRunHeight, c.left, c.top);

  for (int i = 0; i < kGuard; ++i) {
    ASSERT_EQ(memory.bytes[static_cast<size_t>(i)], MarkedBuffer::kMarker[i % 4]) << "written before the buffer";
  }
  for (size_t i = kGuard + kWidth * kHeight * 4; i < memory.bytes.size(); ++i) {
    ASSERT_EQ(memory.bytes[i], MarkedBuffer::kMarker[i % 4]) << "written after the buffer";
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = canvas + (y * kWidth + x) * 4;
      const int bx = x - c.left;
      const int by = y - c.top;
      if (bx >= 0 && bx < kRunWidth && by >= 0 && by < kRunHeight) {
        EXPECT_EQ(p[0], kBlue.r);
        EXPECT_EQ(p[1], kBlue.g);
        EXPECT_EQ(p[2], kBlue.b);
        EXPECT_EQ(p[3], fixtureBitmap[by * kRunWidth + bx]) << x << "," << y;
      } else {
        EXPECT_EQ(std::memcmp(p, MarkedBuffer::kMarker, 4), 0) << "pixel (" << x << ", " << y << ") outside the box";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Renderer, BlitClipping,
                         ::testing::Values(BlitCase{"Inside", 1, 1},            //
                                           BlitCase{"EndsOnRightEdge", 3, 0},   //
                                           BlitCase{"CrossesRightEdge", 5, 2},  //
                                           BlitCase{"BeyondRightEdge", 8, 1},   //
                                           BlitCase{"CrossesBottomEdge", 2, 4}, //
                                           BlitCase{"BeyondBottomEdge", 0, 6},  //
                                           BlitCase{"CrossesLeftEdge", -2, 1},  //
                                           BlitCase{"BeyondLeftEdge", -5, 1},   //
                                           BlitCase{"CrossesTopEdge", 2, -2},   //
                                           BlitCase{"BeyondTopEdge", 2, -3},    //
                                           BlitCase{"CrossesTopLeft", -3, -1},  //
                                           BlitCase{"CrossesBottomRight", 6, 5}),
                         [](const ::testing::TestParamInfo<BlitCase>& c) { return c.param.name; });

TEST(RendererBlit, LaterBoxReplacesTheOverlapIncludingZeroCoverage) {
  MarkedBuffer buffer(6, 3);
  TextRender render;
  render.setBuffer(buffer.data(), buffer.width, buffer.height);
  uint8_t first[3 * 3] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  uint8_t second[3 * 3] = {0, 0, 7, 0, 0, 7, 0, 0, 7};
  render.setColor(kRed);
  render.Blit(first, 3, 3, 0, 0);
  render.setColor(kBlue);
  render.Blit(second, 3, 3, 1, 0);

  for (int y = 0; y < 3; ++y) {
    const uint8_t* untouchedByLater = buffer.at(0, y);
    EXPECT_EQ(untouchedByLater[0], kRed.r);
    EXPECT_EQ(untouchedByLater[3], 9);
    for (int x = 1; x <= 3; ++x) {
      const uint8_t* p = buffer.at(x, y);
      EXPECT_EQ(p[0], kBlue.r) << x;
      EXPECT_EQ(p[2], kBlue.b) << x;
      EXPECT_EQ(p[3], x == 3 ? 7 : 0) << x << "," << y;
    }
    EXPECT_TRUE(buffer.isMarked(4, y));
  }
}

TEST_F(RendererTest, TextAtTheBottomRightIsCutAtTheEdges) {
  const OracleGlyph w = oracle.Glyph('W', kSize);
  // Pen so that the W's box hangs 3 columns past the right edge and 4 rows past
  // the bottom edge of a 30 x 20 buffer.
  MarkedBuffer buffer(30, 20);
  render._x = 30 - (w.left + w.width) + 3;
  render._y = 20 - kSize + w.top - w.rows + 4;
  const int originX = render._x;
  const int baseline = render._y + kSize;
  Draw(buffer, "W");
  ExpectOnlyGlyph(buffer, w, originX, baseline, kRed);
  EXPECT_EQ(render._x, originX + w.advance);
}

TEST_F(RendererTest, GlyphBeyondTheRightEdgeDrawsNothingButAdvances) {
  MarkedBuffer buffer(10, 30);
  render._x = 10;
  Draw(buffer, "MM");
  EXPECT_TRUE(buffer == MarkedBuffer(10, 30));
  EXPECT_EQ(render._x, 10 + 2 * oracle.Glyph('M', kSize).advance);
}

// --- The shared FreeType library ----------------------------------------------

TEST(RendererLibrary, InitialisedOnceForTwoRenderersAndClosedOnce) {
  ASSERT_EQ(TextRender::renderCount, 0);
  const int initsBefore = freetypeInits;
  const int donesBefore = freetypeDones;
  {
    TextRender first;
    EXPECT_EQ(TextRender::renderCount, 1);
    const FT_Library shared = TextRender::library;
    ASSERT_NE(shared, nullptr);
    {
      TextRender second;
      EXPECT_EQ(TextRender::renderCount, 2);
      EXPECT_EQ(TextRender::library, shared);
      EXPECT_EQ(freetypeInits - initsBefore, 1);
      second.setFont(font_ttf, font_ttf_size);
    }
    EXPECT_EQ(TextRender::renderCount, 1);
    EXPECT_EQ(TextRender::library, shared);
    EXPECT_EQ(freetypeDones - donesBefore, 0);
    // The remaining renderer still works after the other one went with its face.
    first.setFont(font_ttf, font_ttf_size);
    first.setSize(kSize);
    MarkedBuffer buffer(30, 30);
    first.setBuffer(buffer.data(), buffer.width, buffer.height);
    first.renderSimple("A");
    EXPECT_NE(Cached(first, 'A').data, nullptr);
    EXPECT_FALSE(buffer == MarkedBuffer(30, 30));
  }
  EXPECT_EQ(TextRender::renderCount, 0);
  EXPECT_EQ(freetypeInits - initsBefore, 1);
  EXPECT_EQ(freetypeDones - donesBefore, 1);
  EXPECT_EQ(lastClosedLibrary, lastOpenedLibrary);

  // A later renderer starts FreeType anew.
  TextRender later;
  EXPECT_EQ(TextRender::renderCount, 1);
  EXPECT_EQ(freetypeInits - initsBefore, 2);
  EXPECT_NE(TextRender::library, nullptr);
}

} // namespace
