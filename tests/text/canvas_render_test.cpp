// The text canvas as the game shows it: printed, flushed and drawn through a
// wsp::Sprite over an opaque background by the software graphics processor, with
// the presented picture read back from the headless backend.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "backends/headless/headless.h"
#include "ftImage.h"
#include "gamewindow.h"
#include "glyph_oracle.h"
#include "host/backend.h"
#include "sprite.h"

namespace {

constexpr int kCanvasX = 80; // where the menu puts its canvas
constexpr int kSize = 64;    // large, so the stems have texels of full coverage
const rgbaImage::pixel kBackground(200, 180, 160, 255);
const Color kText(0, 0, 255);

// Drawing coordinates (x 0..639, y -37..510) to presented pixel columns and rows.
double ScreenX(double x) {
  return x * 640.0 / 639.0;
}
double ScreenY(double y) {
  return (y + 37.0) * 480.0 / 547.0;
}

struct CanvasRenderTest : ::testing::Test {
  CanvasRenderTest() : background(640, 480), canvas(640, 480) {
    host::SetBackend(&backend);
    window.InitVideo();
    for (unsigned y = 0; y < 480; ++y) {
      for (unsigned x = 0; x < 640; ++x) {
        background.getpixel(x, y) = kBackground;
      }
    }
    background._Flush();
    canvas.setFont(font_ttf, font_ttf_size);
    canvas.setSize(kSize);
    backgroundSprite.SetImage(&background, 0, 0);
    backgroundSprite.SetPosition(0, 0);
    text.SetImage(&canvas, 0, 0);
    text.SetPosition(kCanvasX, 0);
  }
  ~CanvasRenderTest() override {
    window.StopVideo();
    host::SetBackend(nullptr);
  }
  // One frame as the menu makes it: background, then the flushed canvas on top.
  const host::Picture& PresentFrame() {
    backgroundSprite.Draw(0, 0);
    canvas.flush();
    text.Draw(0, 0);
    window.Flush();
    return backend.LastPicture();
  }

  host::HeadlessBackend backend;
  wsp::GameWindow window;
  rgbaImage background;
  ftImage canvas;
  wsp::Sprite backgroundSprite;
  wsp::Sprite text;
  GlyphOracle oracle;
};

bool IsBackground(const uint8_t* p) {
  return p[0] == kBackground.r && p[1] == kBackground.g && p[2] == kBackground.b;
}

TEST_F(CanvasRenderTest, PrintedTextShowsInItsColourAntiAliasedAtItsPlace) {
  canvas.reset();
  canvas.printf("\n\t"); // pen to (50, size + 2): the glyph's place is not the origin
  canvas.setColor(kText);
  canvas.printf("H");
  const host::Picture& picture = PresentFrame();
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);

  const OracleGlyph h = oracle.Glyph('H', kSize);
  const double boxLeft = kCanvasX + 50 + h.left;
  const double boxTop = (kSize + 2) + kSize - h.top;
  // The glyph's box on screen, widened by two pixels for filtering.
  const int left = static_cast<int>(std::floor(ScreenX(boxLeft))) - 2;
  const int right = static_cast<int>(std::ceil(ScreenX(boxLeft + h.width))) + 2;
  const int top = static_cast<int>(std::floor(ScreenY(boxTop))) - 2;
  const int bottom = static_cast<int>(std::ceil(ScreenY(boxTop + h.rows))) + 2;

  int textColoured = 0;
  int blended = 0;
  int blendedTowardsText = 0;
  int strayOutside = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * 640 + x) * 4];
      const bool isInBox = x >= left && x < right && y >= top && y < bottom;
      if (!isInBox) {
        // Only the part of the screen under the background sprite is checked.
        if (y >= std::ceil(ScreenY(0)) && y < std::floor(ScreenY(480)) && !IsBackground(p)) {
          ++strayOutside;
        }
        continue;
      }
      if (p[0] == kText.r && p[1] == kText.g && p[2] == kText.b) {
        ++textColoured;
      } else if (!IsBackground(p)) {
        // A mix of text and background. The text has no red or green, so a mix
        // only lowers them; the filter also mixes in the canvas's transparent
        // black around the glyph, which may darken an edge a little.
        EXPECT_TRUE(p[0] < kBackground.r && p[1] < kBackground.g)
            << "(" << x << ", " << y << ") " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        ++blended;
        if (p[2] > kBackground.b && p[2] < kText.b) {
          ++blendedTowardsText;
        }
      }
    }
  }
  EXPECT_EQ(strayOutside, 0);
  // Two stems and a bar: a good part of the box is solid text colour.
  EXPECT_GT(textColoured, h.width * h.rows / 8);
  EXPECT_GT(blended, 0);
  EXPECT_GT(blendedTowardsText, 0); // anti-aliased edges: part text, part background
}

TEST_F(CanvasRenderTest, PixelsPrintedWithoutAFlushDoNotShow) {
  canvas.setColor(kText);
  canvas.printf("\n\tH");
  const host::Picture first = PresentFrame();
  canvas.clear();
  canvas.reset();
  // Printed, but the frame is made without flushing the canvas.
  canvas.printf("\n\n\n\tW");
  backgroundSprite.Draw(0, 0);
  text.Draw(0, 0);
  window.Flush();
  EXPECT_TRUE(backend.LastPicture().rgba == first.rgba) << "the texture changes only at flush";
}

TEST_F(CanvasRenderTest, ClearedCanvasShowsTheBackgroundOnly) {
  canvas.printf("Plinkhaven");
  canvas.clear();
  const host::Picture& picture = PresentFrame();
  for (int y = static_cast<int>(std::ceil(ScreenY(0))); y < static_cast<int>(std::floor(ScreenY(480))); ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_TRUE(IsBackground(&picture.rgba[(static_cast<size_t>(y) * 640 + x) * 4])) << x << "," << y;
    }
  }
}

} // namespace
