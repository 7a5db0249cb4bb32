// Sprites drawn through the host graphics processor, checked pixel by pixel in
// the drawing buffer: placement in drawing coordinates, the edges of the drawing
// area, rotation, mirroring, transparency, additive blending, drawing order,
// filtering, clamping at texture edges and the texture cache.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "fixtures.h"
#include "gamewindow.h"
#include "host/backend.h"
#include "host/video.h"
#include "sprite.h"

namespace {

using fixtures::Rgba;
using fixtures::TestImage;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// The drawing-area point at the centre of pixel (px, py): x 0..639 and y -37..510
// span the 640 x 480 pixels.
double CentreX(int px) {
  return (px + 0.5) * 639.0 / kWidth;
}
double CentreY(int py) {
  return (py + 0.5) * 547.0 / kHeight - 37.0;
}
// The pixel that holds the drawing-area point (x, y).
int PixelX(double x) {
  return static_cast<int>(std::floor(x * kWidth / 639.0));
}
int PixelY(double y) {
  return static_cast<int>(std::floor((y + 37.0) * kHeight / 547.0));
}

// A picture painted by fn, as an image that a sprite can show.
struct Picture : TestImage {
  Picture(uint32_t width, uint32_t height, const std::function<Rgba(uint32_t, uint32_t)>& fn) {
    EXPECT_TRUE(_InitializeImage(width, height));
    PaintAll(fn);
  }
  static std::function<Rgba(uint32_t, uint32_t)> Solid(Rgb c, uint8_t alpha = 255) {
    return [=](uint32_t, uint32_t) {
      return Rgba{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), alpha};
    };
  }
};

class SpriteRenderTest : public ::testing::Test {
protected:
  void SetUp() override { window.InitVideo(); }
  void TearDown() override { window.StopVideo(); }

  static Rgb Pixel(int px, int py) {
    const uint8_t* p = host::DrawingBuffer() + (static_cast<size_t>(py) * kWidth + px) * 4;
    return Rgb{p[0], p[1], p[2]};
  }
  static Rgb At(double x, double y) { return Pixel(PixelX(x), PixelY(y)); }

  // Checks every pixel: `expected` gives the colour for the pixel centre's
  // drawing-area point, or nothing where the centre is too near an edge to tell.
  static void ExpectEveryPixel(const std::function<bool(double x, double y, Rgb& colour)>& expected) {
    int checked = 0;
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        Rgb want;
        if (!expected(CentreX(px), CentreY(py), want)) {
          continue;
        }
        ++checked;
        ASSERT_EQ(Pixel(px, py), want) << "pixel " << px << "," << py;
      }
    }
    EXPECT_GT(checked, kWidth * kHeight / 2);
  }

  wsp::GameWindow window;
};

// Inside a box of drawing coordinates by at least `margin`, outside by at least
// `margin`, or too near its edge to tell.
enum class Side { Inside, Outside, Edge };
Side Where(double x, double y, double x0, double y0, double x1, double y1, double margin) {
  if (x >= x0 + margin && x <= x1 - margin && y >= y0 + margin && y <= y1 - margin) {
    return Side::Inside;
  }
  if (x <= x0 - margin || x >= x1 + margin || y <= y0 - margin || y >= y1 + margin) {
    return Side::Outside;
  }
  return Side::Edge;
}

TEST_F(SpriteRenderTest, SpriteCoversExactlyItsPixels) {
  Picture red(16, 16, Picture::Solid(kRed));
  wsp::Sprite sprite;
  sprite.SetImage(&red, 0, 0);
  sprite.SetPosition(100.3f, 100.3f);
  sprite.Draw(0.0f, 0.0f);
  // Pixel centres never fall on these edges, so each pixel is in or out.
  ExpectEveryPixel([](double x, double y, Rgb& colour) {
    const bool isInside = x >= 100.3 && x < 116.3 && y >= 100.3 && y < 116.3;
    colour = isInside ? kRed : kBlack;
    return true;
  });
}

TEST_F(SpriteRenderTest, DrawingAreaEdgesAreThePictureEdges) {
  struct EdgeCase {
    float x, y;
    int px, py;
  };
  const EdgeCase cases[] = {
      {0.0f, -37.0f, 0, 0}, {632.0f, -37.0f, 639, 0}, {0.0f, 506.0f, 0, 479}, {632.0f, 506.0f, 639, 479}};
  Picture blue(8, 4, Picture::Solid(kBlue));
  for (const EdgeCase& c : cases) {
    wsp::Sprite sprite;
    sprite.SetImage(&blue, 0, 0);
    sprite.SetPosition(c.x, c.y);
    sprite.Draw(0.0f, 0.0f);
    EXPECT_EQ(Pixel(c.px, c.py), kBlue) << c.x << "," << c.y;
    window.Flush();
  }
  // A picture laid out from (0, 0) starts 37 units, about 32 lines, below the top.
  wsp::Sprite band;
  band.SetImage(&blue, 0, 0);
  band.SetPosition(0.0f, 0.0f);
  band.Draw(0.0f, 0.0f);
  EXPECT_EQ(Pixel(0, PixelY(0.0) + 1), kBlue);
  EXPECT_EQ(Pixel(0, PixelY(0.0) - 1), kBlack);
  EXPECT_EQ(PixelY(0.0), 32);
}

// 32 x 16: left half red, right half blue.
Picture HalfAndHalf() {
  return Picture(32, 16, [](uint32_t x, uint32_t) { return x < 16 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; });
}

TEST_F(SpriteRenderTest, RotationFortyFiveShowsAQuarterTurn) {
  Picture picture = HalfAndHalf();
  wsp::Sprite sprite;
  sprite.SetImage(&picture, 0, 0);
  sprite.SetTransform(wsp::TRANS_BILINEAR_OFF);
  sprite.SetPosition(200.0f, 200.0f); // centre (216, 208)
  sprite.SetRotation(45.0f);
  sprite.Draw(0.0f, 0.0f);
  // Turned clockwise: the right half now points down, the box is 16 wide and 32 tall.
  ExpectEveryPixel([](double x, double y, Rgb& colour) {
    switch (Where(x, y, 216 - 8, 208 - 16, 216 + 8, 208 + 16, 1.0)) {
    case Side::Inside:
      if (std::abs(y - 208) < 1.0) {
        return false;
      }
      colour = y < 208 ? kRed : kBlue;
      return true;
    case Side::Outside:
      colour = kBlack;
      return true;
    default:
      return false;
    }
  });
}

TEST_F(SpriteRenderTest, MirrorSwapsLeftAndRight) {
  Picture picture = HalfAndHalf();
  wsp::Sprite sprite;
  sprite.SetImage(&picture, 0, 0);
  sprite.SetTransform(wsp::TRANS_MIRROR | wsp::TRANS_BILINEAR_OFF);
  sprite.SetPosition(300.0f, 100.0f);
  sprite.Draw(0.0f, 0.0f);
  ExpectEveryPixel([](double x, double y, Rgb& colour) {
    switch (Where(x, y, 300, 100, 332, 116, 1.0)) {
    case Side::Inside:
      if (std::abs(x - 316) < 1.0) {
        return false;
      }
      colour = x < 316 ? kBlue : kRed;
      return true;
    case Side::Outside:
      colour = kBlack;
      return true;
    default:
      return false;
    }
  });
}

TEST_F(SpriteRenderTest, BlendingTable) {
  struct BlendCase {
    const char* name;
    Rgb below;
    Rgb above;
    uint8_t pictureAlpha;
    uint8_t transparency;
    u8 transform;
    Rgb expected;
  };
  const BlendCase cases[] = {
      {"half transparency", kGreen, kRed, 255, 128, 0, Rgb{128, 127, 0}},
      {"half picture alpha", kGreen, kRed, 128, 255, 0, Rgb{128, 127, 0}},
      {"alphas multiply", kGreen, kRed, 128, 128, 0, Rgb{64, 191, 0}},
      {"opaque covers", kGreen, kRed, 255, 255, 0, kRed},
      {"additive adds", Rgb{100, 50, 0}, Rgb{100, 100, 100}, 255, 255, wsp::TRANS_ADDITIVE_BLENDING,
       Rgb{200, 150, 100}},
      {"additive saturates", Rgb{200, 50, 0}, Rgb{100, 100, 100}, 255, 255, wsp::TRANS_ADDITIVE_BLENDING,
       Rgb{255, 150, 100}},
      {"additive scaled by alpha", Rgb{100, 50, 0}, Rgb{100, 100, 100}, 255, 51, wsp::TRANS_ADDITIVE_BLENDING,
       Rgb{120, 70, 20}},
  };
  // Every picture lives to the end, so no two share an address in the texture cache.
  std::vector<std::unique_ptr<Picture>> pictures;
  auto make = [&](Rgb colour, uint8_t alpha) {
    pictures.push_back(std::make_unique<Picture>(16, 16, Picture::Solid(colour, alpha)));
    return pictures.back().get();
  };
  Picture* const half = make(kRed, 128);
  window.Flush(); // the new pictures are read afresh from here on
  for (const BlendCase& c : cases) {
    Picture* const below = make(c.below, 255);
    Picture* const above = make(c.above, c.pictureAlpha);
    GX_InvalidateTexAll();
    wsp::Sprite back;
    back.SetImage(below, 0, 0);
    back.SetPosition(50.0f, 50.0f);
    wsp::Sprite front;
    front.SetImage(above, 0, 0);
    front.SetPosition(50.0f, 50.0f);
    front.SetTransparency(c.transparency);
    front.SetTransform(c.transform);
    back.Draw(0.0f, 0.0f);
    front.Draw(0.0f, 0.0f);
    EXPECT_EQ(At(58.0, 58.0), c.expected) << c.name;
    // Blending is back to normal for the next quad.
    wsp::Sprite after;
    after.SetImage(half, 0, 0);
    after.SetPosition(100.0f, 50.0f);
    back.Draw(50.0f, 0.0f);
    after.Draw(0.0f, 0.0f);
    auto halfOver = [](int red, int under) { return (red * 128 + under * 127 + 127) / 255; };
    EXPECT_EQ(At(108.0, 58.0), (Rgb{halfOver(255, c.below.r), halfOver(0, c.below.g), halfOver(0, c.below.b)}))
        << c.name << ": the next quad blends normally";
    window.Flush();
  }
}

TEST_F(SpriteRenderTest, LaterDrawCoversEarlier) {
  Picture red(16, 16, Picture::Solid(kRed));
  Picture blue(16, 16, Picture::Solid(kBlue));
  wsp::Sprite a;
  wsp::Sprite b;
  a.SetImage(&red, 0, 0);
  b.SetImage(&blue, 0, 0);
  a.SetPosition(60.0f, 60.0f);
  b.SetPosition(68.0f, 60.0f);
  a.Draw(0.0f, 0.0f);
  b.Draw(0.0f, 0.0f);
  EXPECT_EQ(At(72.0, 68.0), kBlue);
  EXPECT_EQ(At(64.0, 68.0), kRed);
  window.Flush();
  b.Draw(0.0f, 0.0f);
  a.Draw(0.0f, 0.0f);
  EXPECT_EQ(At(72.0, 68.0), kRed);
  EXPECT_EQ(At(80.0, 68.0), kBlue);
}

// One row of pixels through the middle of a sprite 8 wide, enlarged 8 times.
std::vector<int> RedAcross(const wsp::Sprite& sprite, double y) {
  std::vector<int> reds;
  const double centre = sprite.GetX() + sprite.GetWidth() / 2.0;
  for (int px = PixelX(centre - 30); px <= PixelX(centre + 30); ++px) {
    const uint8_t* p = host::DrawingBuffer() + (static_cast<size_t>(PixelY(y)) * kWidth + px) * 4;
    reds.push_back(p[0]);
  }
  return reds;
}

TEST_F(SpriteRenderTest, NearestAndBilinearDifferAtAColourStep) {
  Picture step(8, 4, [](uint32_t x, uint32_t) { return x < 4 ? Rgba{0, 0, 0, 255} : Rgba{255, 0, 0, 255}; });
  wsp::Sprite sprite;
  sprite.SetImage(&step, 0, 0);
  sprite.SetZoom(8.0f);
  sprite.SetPosition(300.0f, 200.0f);

  sprite.SetTransform(wsp::TRANS_BILINEAR_OFF);
  sprite.Draw(0.0f, 0.0f);
  const std::vector<int> nearest = RedAcross(sprite, 202.0);
  window.Flush();
  sprite.SetTransform(wsp::TRANS_NONE);
  sprite.Draw(0.0f, 0.0f);
  const std::vector<int> bilinear = RedAcross(sprite, 202.0);

  int nearestBetween = 0;
  int bilinearBetween = 0;
  for (size_t i = 0; i < nearest.size(); ++i) {
    nearestBetween += nearest[i] != 0 && nearest[i] != 255;
    bilinearBetween += bilinear[i] != 0 && bilinear[i] != 255;
    if (i > 0) {
      EXPECT_GE(bilinear[i], bilinear[i - 1]) << "a smooth ramp from black to red";
    }
  }
  EXPECT_EQ(nearestBetween, 0);
  EXPECT_GT(bilinearBetween, 4);
  EXPECT_EQ(nearest.front(), 0);
  EXPECT_EQ(nearest.back(), 255);
  EXPECT_EQ(bilinear.front(), 0);
  EXPECT_EQ(bilinear.back(), 255);
}

TEST_F(SpriteRenderTest, TexturesClampAtTheirEdges) {
  // Red left column, blue right column: wrapping would mix them at both edges.
  Picture columns(4, 4, [](uint32_t x, uint32_t) {
    return x == 0 ? Rgba{255, 0, 0, 255} : x == 3 ? Rgba{0, 0, 255, 255} : Rgba{0, 255, 0, 255};
  });
  wsp::Sprite sprite;
  sprite.SetImage(&columns, 0, 0);
  sprite.SetZoom(8.0f); // 32 x 32 around the centre (102, 102)
  sprite.SetPosition(100.0f, 100.0f);
  sprite.Draw(0.0f, 0.0f);
  // The outermost pixels sample beyond the first and last texel centres.
  EXPECT_EQ(PixelX(86.2), 86);
  EXPECT_EQ(At(86.2, 102.0), kRed);
  EXPECT_EQ(At(117.3, 102.0), kBlue);
  EXPECT_EQ(At(86.2, 86.6), kRed);
  EXPECT_EQ(At(117.3, 117.4), kBlue);
  EXPECT_EQ(At(85.0, 102.0), kBlack);
  EXPECT_EQ(At(119.0, 102.0), kBlack);
}

TEST_F(SpriteRenderTest, ChangedTextureIsSeenAfterTheCacheIsEmptied) {
  Picture picture(8, 8, Picture::Solid(kRed));
  wsp::Sprite sprite;
  sprite.SetImage(&picture, 0, 0);
  sprite.SetPosition(40.0f, 40.0f);
  sprite.Draw(0.0f, 0.0f);
  ASSERT_EQ(At(44.0, 44.0), kRed);

  picture.PaintAll(Picture::Solid(kBlue)); // written and flushed from the processor's cache
  sprite.Draw(20.0f, 0.0f);
  EXPECT_EQ(At(64.0, 44.0), kRed) << "the texture cache still holds the old texels";

  window.Flush(); // ends the frame and empties the texture cache
  sprite.Draw(0.0f, 0.0f);
  EXPECT_EQ(At(44.0, 44.0), kBlue);
}

} // namespace
