// The host graphics processor drawn into directly: which pixels a quad covers,
// where the engine's drawing coordinates land, sampling, the texture stage,
// blending, depth, the texture cache and the display copy. Exact pixels.
#include "gx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace gxtest;

const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

class Raster : public ::testing::Test {
protected:
  void SetUp() override { InitEngineState(); }
};

// ---- Coverage: pixel centres at +0.5, top-left fill rule ----

struct CoverageCase {
  const char* name;
  f32 x0, y0, x1, y1;
  Coverage expected;
};

class QuadCoverage : public Raster, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(QuadCoverage, CoversExactlyTheCentresInside) {
  const CoverageCase& c = GetParam();
  auto tex = SolidTexture(kWhite);
  Bind(*tex);
  DrawQuad(c.x0, c.y0, c.x1, c.y1);
  const Coverage got = CoverageOfDrawing();
  EXPECT_EQ(got.count, c.expected.count);
  EXPECT_EQ(got.left, c.expected.left);
  EXPECT_EQ(got.top, c.expected.top);
  EXPECT_EQ(got.right, c.expected.right);
  EXPECT_EQ(got.bottom, c.expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(Gx, QuadCoverage,
                         ::testing::Values(
                             // Edges on whole numbers never touch a centre.
                             CoverageCase{"whole", 10, 10, 20, 20, {100, 10, 10, 19, 19}},
                             // Centres on the left and top edges are in, on the right and bottom edges out.
                             CoverageCase{"centres_on_edges", 10.5f, 10.5f, 20.5f, 20.5f, {100, 10, 10, 19, 19}},
                             // The same rule whichever way round the vertices are sent.
                             CoverageCase{"mirrored_winding", 20.5f, 20.5f, 10.5f, 10.5f, {100, 10, 10, 19, 19}},
                             CoverageCase{"just_outside_centres", 10.4f, 10.4f, 20.6f, 20.6f, {121, 10, 10, 20, 20}},
                             CoverageCase{"just_inside_centres", 10.6f, 10.6f, 20.4f, 20.4f, {81, 11, 11, 19, 19}},
                             CoverageCase{"between_centres", 30.6f, 30.6f, 30.9f, 30.9f, {0, 640, 480, -1, -1}},
                             CoverageCase{"zero_height", 5, 7.5f, 15, 7.5f, {0, 640, 480, -1, -1}},
                             CoverageCase{"clipped_top_left", -10, -10, 5, 5, {25, 0, 0, 4, 4}},
                             CoverageCase{"clipped_bottom_right", 630, 470, 700, 600, {100, 630, 470, 639, 479}},
                             CoverageCase{"off_screen", 700, 10, 800, 20, {0, 640, 480, -1, -1}},
                             CoverageCase{"whole_screen", -1e6f, -1e6f, 1e6f, 1e6f, {640 * 480, 0, 0, 639, 479}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Raster, HalfTransparentQuadBlendsEveryPixelOnceAlongItsDiagonal) {
  // The quad's two triangles share a diagonal; a pixel drawn by both would come
  // out darker, one drawn by neither would stay black.
  auto tex = SolidTexture(Rgba{255, 255, 255, 128});
  Bind(*tex);
  DrawQuad(3.3f, 2.7f, 57.9f, 41.2f);
  const Coverage got = CoverageOfDrawing();
  ASSERT_GT(got.count, 0);
  const Rgba first = Drawn(got.left, got.top);
  EXPECT_EQ(first, (Rgba{128, 128, 128, 128}));
  int mismatches = 0;
  for (int y = got.top; y <= got.bottom; ++y) {
    for (int x = got.left; x <= got.right; ++x) {
      mismatches += Drawn(x, y) == first ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(got.count, (got.right - got.left + 1) * (got.bottom - got.top + 1));
}

TEST_F(Raster, AdjacentQuadsNeitherOverlapNorLeaveAGap) {
  auto tex = SolidTexture(Rgba{255, 255, 255, 128});
  Bind(*tex);
  DrawQuad(10.5f, 10.25f, 30.5f, 20.75f);
  DrawQuad(30.5f, 10.25f, 50.5f, 20.75f);
  DrawQuad(10.5f, 20.75f, 50.5f, 30.75f);
  for (int y = 10; y <= 30; ++y) {
    for (int x = 10; x <= 49; ++x) {
      ASSERT_EQ(Drawn(x, y).a, 128) << x << "," << y;
    }
  }
  EXPECT_EQ(CoverageOfDrawing().count, 40 * 21);
}

TEST_F(Raster, UprightQuadMatchesItsTwoTrianglesPixelForPixel) {
  // An upright quad may be drawn as one rectangle; it must cover and shade
  // exactly what its two triangles do, for every corner it starts from and
  // with edges and corners on pixel centres.
  auto tex = MakeTexture(8, 8, [](int x, int y) {
    return Rgba{static_cast<uint8_t>(30 * x), static_cast<uint8_t>(30 * y), 90, static_cast<uint8_t>(100 + 10 * x)};
  });
  const f32 boxes[][4] = {{10.5f, 10.5f, 30.5f, 20.5f},
                          {3.25f, 7.75f, 40.0f, 9.5f},
                          {600.75f, 470.5f, 650.0f, 481.0f},
                          {-5.5f, 100.5f, 0.5f, 130.25f},
                          {50.0f, 50.0f, 50.5f, 51.0f}};
  int drawn = 0;
  for (const auto& box : boxes) {
    for (int startCorner = 0; startCorner < 4; ++startCorner) {
      for (bool isReversed : {false, true}) {
        const f32 xs[4] = {box[0], box[2], box[2], box[0]};
        const f32 ys[4] = {box[1], box[1], box[3], box[3]};
        const f32 ss[4] = {0, 1, 1, 0};
        const f32 ts[4] = {0, 0, 1, 1};
        int order[4];
        for (int i = 0; i < 4; ++i) {
          order[i] = isReversed ? (startCorner + 4 - i) % 4 : (startCorner + i) % 4;
        }
        std::vector<uint8_t> pictures[2];
        for (int asTriangles = 0; asTriangles < 2; ++asTriangles) {
          InitEngineState();
          Bind(*tex);
          const int corners[2][6] = {{0, 1, 2, 3, -1, -1}, {0, 1, 2, 0, 2, 3}};
          const int count = asTriangles ? 6 : 4;
          GX_Begin(asTriangles ? GX_TRIANGLES : GX_QUADS, GX_VTXFMT0, static_cast<u16>(count));
          for (int k = 0; k < count; ++k) {
            const int i = order[corners[asTriangles][k]];
            GX_Position2f32(xs[i], ys[i]);
            GX_Color4u8(255, 255, 255, 200);
            GX_TexCoord2f32(ss[i], ts[i]);
          }
          GX_End();
          pictures[asTriangles].assign(host::DrawingBuffer(), host::DrawingBuffer() + host::kFramebufferBytes);
        }
        EXPECT_EQ(pictures[0], pictures[1])
            << "box " << box[0] << "," << box[1] << " corner " << startCorner << " reversed " << isReversed;
        drawn += pictures[0] != std::vector<uint8_t>(host::kFramebufferBytes, 0) ? 1 : 0;
      }
    }
  }
  // The last two boxes lie between pixel centres and cover nothing.
  EXPECT_EQ(drawn, 3 * 8);
}

TEST_F(Raster, RotatedQuadCoversItsTurnedOutline) {
  // A 40 x 20 quad turned by 90 degrees about its centre (100, 100) covers 20 x 40.
  auto tex = SolidTexture(kWhite);
  Bind(*tex);
  Mtx model, rot;
  ps_guMtxIdentity(model);
  ps_guMtxRotRad(rot, 'z', static_cast<f32>(M_PI / 2));
  ps_guMtxConcat(model, rot, model);
  ps_guMtxTransApply(model, model, 100.0f, 100.0f, 0.0f);
  GX_LoadPosMtxImm(model, GX_PNMTX0);
  DrawQuad(-20, -10, 20, 10);
  const Coverage got = CoverageOfDrawing();
  EXPECT_EQ(got.count, 20 * 40);
  EXPECT_EQ(got.left, 90);
  EXPECT_EQ(got.right, 109);
  EXPECT_EQ(got.top, 80);
  EXPECT_EQ(got.bottom, 119);
}

// ---- The engine's drawing coordinates ----

struct EdgeCase {
  const char* name;
  f32 x0, y0, x1, y1; // drawing coordinates
  int left, top, right, bottom;
};

class EngineCoordinates : public Raster, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EngineCoordinates, LandOnThePictureEdges) {
  InitEngineState(false);
  const EdgeCase& c = GetParam();
  auto tex = SolidTexture(kWhite);
  Bind(*tex);
  DrawQuad(c.x0, c.y0, c.x1, c.y1);
  const Coverage got = CoverageOfDrawing();
  EXPECT_EQ(got.left, c.left);
  EXPECT_EQ(got.top, c.top);
  EXPECT_EQ(got.right, c.right);
  EXPECT_EQ(got.bottom, c.bottom);
  EXPECT_EQ(got.count, (c.right - c.left + 1) * (c.bottom - c.top + 1));
}

constexpr f32 kLine = 547.0f / 480.0f;   // drawing units a framebuffer line
constexpr f32 kColumn = 639.0f / 640.0f; // drawing units a framebuffer column

INSTANTIATE_TEST_SUITE_P(Gx, EngineCoordinates,
                         ::testing::Values(EdgeCase{"whole_picture", 0, -37, 639, 510, 0, 0, 639, 479},
                                           EdgeCase{"top_line", 0, -37, 639, -37 + kLine, 0, 0, 639, 0},
                                           EdgeCase{"bottom_line", 0, 510 - kLine, 639, 510, 0, 479, 639, 479},
                                           EdgeCase{"left_column", 0, -37, kColumn, 510, 0, 0, 0, 479},
                                           EdgeCase{"right_column", 639 - kColumn, -37, 639, 510, 639, 0, 639, 479},
                                           // The game's 640 x 480 area leaves 37 units above and 30 below.
                                           EdgeCase{"game_area", 0, 0, 639, 480, 0, 32, 639, 453}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Sampling: nearest and bilinear, clamped at the edges ----

// A 4 x 4 texture, black in columns 0 and 1 and white in 2 and 3, drawn ten times
// enlarged: nearest keeps a hard edge, bilinear grades it, and clamping keeps the
// outer pixels pure (wrapping would mix in the opposite edge).
class Sampling : public Raster {
protected:
  std::vector<uint8_t> RowOfRed(bool isNearest) {
    auto tex = MakeTexture(4, 4, [](int x, int) { return x < 2 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255}; });
    Bind(*tex, isNearest);
    DrawQuad(100, 100, 140, 140);
    std::vector<uint8_t> reds;
    for (int x = 100; x < 140; ++x) {
      reds.push_back(Drawn(x, 120).r);
    }
    return reds;
  }
};

TEST_F(Sampling, NearestKeepsAHardEdge) {
  const std::vector<uint8_t> reds = RowOfRed(true);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(reds[i], i < 20 ? 0 : 255) << "column " << i;
  }
}

TEST_F(Sampling, BilinearGradesBetweenTexelCentres) {
  const std::vector<uint8_t> reds = RowOfRed(false);
  // Texel centres of columns 1 and 2 lie at 15 and 25 pixels into the quad.
  for (int i = 0; i < 40; ++i) {
    if (i < 15) {
      EXPECT_EQ(reds[i], 0) << "column " << i;
    } else if (i >= 25) {
      EXPECT_EQ(reds[i], 255) << "column " << i;
    } else {
      EXPECT_LT(reds[i - 1], reds[i]) << "column " << i;
    }
  }
  // Near half-way between the centres: near half grey (weights step by 1/64).
  EXPECT_NEAR(reds[19], 0.45 * 255, 255.0 / 64);
  EXPECT_NEAR(reds[20], 0.55 * 255, 255.0 / 64);
}

TEST_F(Sampling, CoordinatesOutsideTheTextureClampToItsEdge) {
  // s from -1 to 2: the left third shows texel column 0, the right third column 3.
  auto tex = MakeTexture(4, 4, [](int x, int) { return Rgba{static_cast<uint8_t>(60 * x), 0, 0, 255}; });
  for (bool isNearest : {true, false}) {
    Bind(*tex, isNearest);
    DrawQuad(0, 0, 60, 10, kWhite, QuadCoords{-1, 0, 2, 1});
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(Drawn(x, 5).r, 0) << "nearest " << isNearest << " x " << x;
      EXPECT_EQ(Drawn(59 - x, 5).r, 180) << "nearest " << isNearest << " x " << 59 - x;
    }
  }
}

TEST_F(Sampling, TilesAreReadInTheirLayout) {
  // Every texel of an 8 x 8 texture distinct, drawn 1:1: each pixel centre lies
  // on a texel centre, so both filters give the texel exactly.
  auto texel = [](int x, int y) {
    return Rgba{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x + 8 * y), 255};
  };
  auto tex = MakeTexture(8, 8, texel);
  for (bool isNearest : {true, false}) {
    Bind(*tex, isNearest);
    DrawQuad(16, 24, 24, 32);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Drawn(16 + x, 24 + y), texel(x, y)) << x << "," << y << " nearest " << isNearest;
      }
    }
  }
}

TEST_F(Raster, ScissorLimitsDrawing) {
  auto tex = SolidTexture(kWhite);
  Bind(*tex);
  GX_SetScissor(100, 50, 20, 10);
  DrawQuad(0, 0, 640, 480);
  const Coverage got = CoverageOfDrawing();
  EXPECT_EQ(got.count, 200);
  EXPECT_EQ(got.left, 100);
  EXPECT_EQ(got.top, 50);
  EXPECT_EQ(got.right, 119);
  EXPECT_EQ(got.bottom, 59);
}

TEST_F(Raster, VertexColoursAreInterpolated) {
  // A white texture modulated by black on the left and red on the right.
  auto tex = SolidTexture(kWhite);
  Bind(*tex);
  GX_Begin(GX_QUADS, GX_VTXFMT0, 4);
  const f32 xs[4] = {0, 100, 100, 0};
  const f32 ys[4] = {0, 0, 10, 10};
  const uint8_t reds[4] = {0, 255, 255, 0};
  for (int i = 0; i < 4; ++i) {
    GX_Position2f32(xs[i], ys[i]);
    GX_Color4u8(reds[i], 0, 0, 255);
    GX_TexCoord2f32(0, 0);
  }
  GX_End();
  for (int x = 0; x < 100; x += 11) {
    EXPECT_NEAR(Drawn(x, 5).r, (x + 0.5) * 2.55, 1.0) << x;
    EXPECT_EQ(Drawn(x, 5).g, 0);
  }
}

// ---- Texture stage and blending ----

struct BlendCase {
  const char* name;
  Rgba background;
  Rgba texel;
  Rgba vertex;
  bool isAdditive;
  Rgba expected;
};

class Blending : public Raster, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blending, CombinesSourceAndFrame) {
  const BlendCase& c = GetParam();
  auto background = SolidTexture(c.background);
  Bind(*background);
  GX_SetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  DrawQuad(0, 0, 16, 16);
  GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  auto tex = SolidTexture(c.texel);
  Bind(*tex);
  if (c.isAdditive) {
    GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
  }
  DrawQuad(4, 4, 12, 12, c.vertex);
  EXPECT_EQ(Drawn(8, 8), c.expected);
  EXPECT_EQ(Drawn(2, 2), c.background); // outside the quad the frame is untouched
}

INSTANTIATE_TEST_SUITE_P(
    Gx, Blending,
    ::testing::Values(
        BlendCase{
            "opaque_covers", {10, 20, 30, 255}, {200, 100, 50, 255}, {255, 255, 255, 255}, false, {200, 100, 50, 255}},
        BlendCase{"vertex_alpha_half",
                  {0, 0, 255, 255},
                  {255, 255, 255, 255},
                  {255, 255, 255, 128},
                  false,
                  {128, 128, 255, 255}},
        BlendCase{
            "texel_alpha_half", {0, 0, 0, 255}, {255, 0, 100, 128}, {255, 255, 255, 255}, false, {128, 0, 50, 255}},
        BlendCase{
            "alpha_multiplies", {0, 0, 0, 0}, {255, 255, 255, 128}, {255, 255, 255, 128}, false, {64, 64, 64, 64}},
        BlendCase{"vertex_colour_modulates",
                  {0, 0, 0, 255},
                  {200, 100, 255, 255},
                  {255, 128, 0, 255},
                  false,
                  {200, 50, 0, 255}},
        BlendCase{"transparent_leaves_frame",
                  {10, 20, 30, 40},
                  {255, 255, 255, 0},
                  {255, 255, 255, 255},
                  false,
                  {10, 20, 30, 40}},
        BlendCase{"additive_adds",
                  {100, 100, 100, 255},
                  {100, 50, 20, 255},
                  {255, 255, 255, 255},
                  true,
                  {200, 150, 120, 255}},
        BlendCase{"additive_saturates",
                  {100, 200, 100, 100},
                  {100, 200, 20, 255},
                  {255, 255, 255, 255},
                  true,
                  {200, 255, 120, 255}},
        BlendCase{"additive_scales_by_alpha",
                  {100, 100, 100, 255},
                  {100, 200, 0, 255},
                  {255, 255, 255, 128},
                  true,
                  {150, 200, 100, 255}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Raster, LaterDrawCoversEarlierOne) {
  auto red = SolidTexture(Rgba{255, 0, 0, 255});
  auto green = SolidTexture(Rgba{0, 255, 0, 255});
  Bind(*red);
  DrawQuad(0, 0, 20, 20);
  Bind(*green);
  DrawQuad(10, 10, 30, 30);
  Bind(*red);
  DrawQuad(25, 25, 35, 35);
  EXPECT_EQ(Drawn(5, 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Drawn(15, 15), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Drawn(27, 27), (Rgba{255, 0, 0, 255}));
}

// An opaque quad drawn again is copied from its last drawing when nothing that
// shapes its pixels changed. Every change must give the pixels of a fresh drawing.
struct RedrawCase {
  const char* name;
  f32 x0;         // left edge of the second drawing (the first is at 20)
  QuadCoords tc;  // of the second drawing
  bool isNearest; // the second drawing's filter
  bool isOtherTexture;
};

class OpaqueRedraw : public Raster, public ::testing::WithParamInterface<RedrawCase> {
protected:
  static std::unique_ptr<TiledTexture> Gradient(int shift) {
    return MakeTexture(8, 8, [shift](int x, int y) {
      return Rgba{static_cast<uint8_t>(30 * x + shift), static_cast<uint8_t>(30 * y), static_cast<uint8_t>(90 + shift),
                  255};
    });
  }
  static std::vector<Rgba> Region() {
    std::vector<Rgba> out;
    for (int y = 15; y < 65; ++y) {
      for (int x = 15; x < 65; ++x) {
        out.push_back(Drawn(x, y));
      }
    }
    return out;
  }
};

TEST_P(OpaqueRedraw, ShowsThePixelsOfAFreshDrawing) {
  const RedrawCase& c = GetParam();
  auto first = Gradient(0);
  auto other = Gradient(7);
  TiledTexture& second = c.isOtherTexture ? *other : *first;
  // The fresh drawing, on a frame cleared by a black quad.
  auto black = SolidTexture(kBlack);
  Bind(*black);
  DrawQuad(0, 0, 100, 100);
  Bind(second, c.isNearest);
  DrawQuad(c.x0, 20, c.x0 + 40, 60, kWhite, c.tc);
  const std::vector<Rgba> fresh = Region();
  // The same after the first drawing, drawn over, then the second one.
  InitEngineState();
  Bind(*first);
  DrawQuad(20, 20, 60, 60);
  Bind(*black);
  DrawQuad(0, 0, 100, 100);
  Bind(second, c.isNearest);
  DrawQuad(c.x0, 20, c.x0 + 40, 60, kWhite, c.tc);
  EXPECT_EQ(Region(), fresh);
}

INSTANTIATE_TEST_SUITE_P(Raster, OpaqueRedraw,
                         ::testing::Values(RedrawCase{"Unchanged", 20, {}, false, false},
                                           RedrawCase{"TextureCoordinates", 20, {0.1f, 0, 1, 0.9f}, false, false},
                                           RedrawCase{"QuarterPixelRight", 20.25f, {}, false, false},
                                           RedrawCase{"OnePixelRight", 21, {}, false, false},
                                           RedrawCase{"NearestFilter", 20, {}, true, false},
                                           RedrawCase{"OtherTexture", 20, {}, false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Raster, DepthHidesAFartherQuadBehindANearerOne) {
  auto red = SolidTexture(Rgba{255, 0, 0, 255});
  auto green = SolidTexture(Rgba{0, 255, 0, 255});
  Bind(*red);
  DrawQuad(0, 0, 20, 20); // depth 0, the nearest
  SetPositionMatrix(-150.0f);
  Bind(*green);
  DrawQuad(10, 0, 30, 20); // farther: hidden where red was drawn
  EXPECT_EQ(Drawn(15, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Drawn(25, 10), (Rgba{0, 255, 0, 255}));
  // With the test always passing it shows everywhere.
  GX_SetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  DrawQuad(10, 0, 30, 20);
  EXPECT_EQ(Drawn(15, 10), (Rgba{0, 255, 0, 255}));
  // After a display copy with clear the depth is reset too.
  GX_SetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GX_CopyDisp(nullptr, GX_TRUE);
  DrawQuad(10, 0, 30, 20);
  EXPECT_EQ(Drawn(15, 10), (Rgba{0, 255, 0, 255}));
}

TEST_F(Raster, DepthStaysRightOverManyDrawsWithoutAClear) {
  // Far more quads than the processor keeps depth writes pending for.
  auto red = SolidTexture(Rgba{255, 0, 0, 255});
  auto green = SolidTexture(Rgba{0, 255, 0, 255});
  Bind(*red);
  for (int i = 0; i < 10000; ++i) {
    const f32 x = static_cast<f32>(i % 50);
    DrawQuad(x, 0, x + 1, 1);
  }
  SetPositionMatrix(-150.0f);
  Bind(*green);
  DrawQuad(0, 0, 60, 2);
  EXPECT_EQ(Drawn(49, 0), (Rgba{255, 0, 0, 255})); // behind the near quads
  EXPECT_EQ(Drawn(55, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Drawn(10, 1), (Rgba{0, 255, 0, 255}));
}

TEST_F(Raster, WriteMasksKeepColourOrAlpha) {
  auto tex = SolidTexture(Rgba{50, 60, 70, 200});
  Bind(*tex);
  GX_SetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  GX_SetAlphaUpdate(GX_FALSE);
  DrawQuad(0, 0, 4, 4);
  EXPECT_EQ(Drawn(1, 1), (Rgba{50, 60, 70, 0}));
  GX_SetAlphaUpdate(GX_TRUE);
  GX_SetColorUpdate(GX_FALSE);
  DrawQuad(10, 0, 14, 4);
  EXPECT_EQ(Drawn(11, 1), (Rgba{0, 0, 0, 200}));
}

// ---- Texture cache ----

TEST_F(Raster, ChangedTextureIsSeenOnlyAfterInvalidation) {
  auto tex = SolidTexture(Rgba{255, 0, 0, 255});
  Bind(*tex);
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(4, 4), (Rgba{255, 0, 0, 255}));
  // The processor writes new texels and flushes them; the cached copy still shows.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      tex->Set(x, y, Rgba{0, 0, 255, 255});
    }
  }
  DCFlushRange(tex->bytes.get(), 64);
  Bind(*tex);
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(4, 4), (Rgba{255, 0, 0, 255}));
  GX_InvalidateTexAll();
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(4, 4), (Rgba{0, 0, 255, 255}));
}

TEST_F(Raster, UnflushedTextureMemoryStaysCachedLikeOnTheConsole) {
  // Without a data-cache write-back the processor never saw the new bytes.
  auto tex = SolidTexture(Rgba{255, 0, 0, 255});
  Bind(*tex);
  DrawQuad(0, 0, 8, 8);
  tex->Set(0, 0, Rgba{0, 0, 255, 255});
  GX_InvalidateTexAll();
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(0, 0), (Rgba{255, 0, 0, 255}));
  DCFlushRange(tex->bytes.get(), 64);
  GX_InvalidateTexAll();
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(0, 0), (Rgba{0, 0, 255, 255}));
}

TEST_F(Raster, TextureRepaintedAfterAnInvalidationIsReadAfreshOnceFlushed) {
  // A canvas: drawn, the cache emptied at the end of the frame, then re-painted,
  // flushed and drawn in the next frame, which must show the new texels.
  auto tex = SolidTexture(Rgba{255, 0, 0, 255});
  Bind(*tex);
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(4, 4), (Rgba{255, 0, 0, 255}));
  GX_InvalidateTexAll();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      tex->Set(x, y, Rgba{0, 255, 0, 255});
    }
  }
  DCFlushRange(tex->bytes.get(), 64);
  Bind(*tex);
  DrawQuad(0, 0, 8, 8);
  EXPECT_EQ(Drawn(4, 4), (Rgba{0, 255, 0, 255}));
}

// A canvas flushed every frame, mostly with the same bytes: one texel changed
// anywhere (the first and last bytes, a tile's (a, r) or (g, b) half, a later
// 64-byte step) must show, and frames flushed unchanged between keep showing it.
TEST_F(Raster, CanvasFlushedEveryFrameShowsEachChangedTexel) {
  struct Case {
    int x, y;
  };
  const Case cases[] = {{0, 0}, {31, 15}, {3, 3}, {4, 0}, {17, 9}, {28, 12}};
  for (const Case& c : cases) {
    auto tex = SolidTexture(Rgba{255, 0, 0, 255}, 32, 16);
    const auto frame = [&tex] {
      DCFlushRange(tex->bytes.get(), 32 * 16 * 4);
      GX_InvalidateTexAll();
      Bind(*tex, true);
      DrawQuad(0, 0, 64, 32); // two pixels a texel
    };
    frame();
    frame(); // flushed unchanged
    EXPECT_EQ(Drawn(2 * c.x, 2 * c.y), (Rgba{255, 0, 0, 255})) << c.x << "," << c.y;
    tex->Set(c.x, c.y, Rgba{0, 0, 255, 255});
    frame();
    EXPECT_EQ(Drawn(2 * c.x, 2 * c.y), (Rgba{0, 0, 255, 255})) << c.x << "," << c.y;
    frame();
    EXPECT_EQ(Drawn(2 * c.x + 1, 2 * c.y + 1), (Rgba{0, 0, 255, 255})) << c.x << "," << c.y;
    tex->Set(c.x, c.y, Rgba{255, 0, 0, 255});
    frame();
    EXPECT_EQ(Drawn(2 * c.x, 2 * c.y), (Rgba{255, 0, 0, 255})) << c.x << "," << c.y;
  }
}

// ---- Display copy ----

TEST_F(Raster, DisplayCopyCopiesOpaqueAndClears) {
  GX_SetCopyClear(GXColor{1, 2, 3, 4}, 0x00FFFFFF);
  GX_CopyDisp(nullptr, GX_TRUE);
  EXPECT_EQ(Drawn(300, 200), (Rgba{1, 2, 3, 4}));
  auto tex = SolidTexture(Rgba{200, 100, 50, 128});
  Bind(*tex);
  GX_SetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  DrawQuad(0, 0, 2, 2);
  std::unique_ptr<void, decltype(&std::free)> fb(SYS_AllocateFramebuffer(VIDEO_GetPreferredMode(nullptr)), &std::free);
  ASSERT_NE(fb, nullptr);
  GX_CopyDisp(fb.get(), GX_TRUE);
  const uint8_t* pixels = host::FramebufferPixels(fb.get());
  EXPECT_EQ(PixelOf(pixels, 1, 1), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(PixelOf(pixels, 5, 5), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(Drawn(1, 1), (Rgba{1, 2, 3, 4}));
  // Without clear the drawing stays.
  DrawQuad(0, 0, 2, 2);
  GX_CopyDisp(fb.get(), GX_FALSE);
  EXPECT_EQ(Drawn(1, 1), (Rgba{200, 100, 50, 128}));
}

TEST_F(Raster, ClearedRowsKeepTheColourOfTheirClear) {
  // Cleared to one colour, then the clear colour changes before anything is
  // drawn: what was cleared keeps the first colour, partly drawn rows included.
  GX_SetCopyClear(GXColor{9, 8, 7, 6}, 0x00FFFFFF);
  GX_CopyDisp(nullptr, GX_TRUE);
  GX_SetCopyClear(GXColor{1, 1, 1, 1}, 0x00FFFFFF);
  auto tex = SolidTexture(Rgba{200, 100, 50, 128});
  Bind(*tex);
  DrawQuad(10, 10, 20, 20);
  std::unique_ptr<void, decltype(&std::free)> fb(SYS_AllocateFramebuffer(VIDEO_GetPreferredMode(nullptr)), &std::free);
  GX_CopyDisp(fb.get(), GX_FALSE);
  const uint8_t* pixels = host::FramebufferPixels(fb.get());
  EXPECT_EQ(PixelOf(pixels, 5, 15), (Rgba{9, 8, 7, 255}));    // same row as the quad
  EXPECT_EQ(PixelOf(pixels, 300, 300), (Rgba{9, 8, 7, 255})); // a row never drawn
  EXPECT_EQ(PixelOf(pixels, 15, 15), (Rgba{105, 54, 29, 255}));
  EXPECT_EQ(Drawn(300, 300), (Rgba{9, 8, 7, 6}));
  // An opaque picture over whole rows replaces them; the rows beside stay clear.
  auto opaque = SolidTexture(Rgba{40, 50, 60, 255});
  Bind(*opaque);
  GX_CopyDisp(nullptr, GX_TRUE);
  DrawQuad(0, 100, 640, 110);
  GX_CopyDisp(fb.get(), GX_TRUE);
  EXPECT_EQ(PixelOf(pixels, 639, 105), (Rgba{40, 50, 60, 255}));
  EXPECT_EQ(PixelOf(pixels, 0, 99), (Rgba{1, 1, 1, 255}));
  EXPECT_EQ(PixelOf(pixels, 0, 110), (Rgba{1, 1, 1, 255}));
}

// A frame-wide opaque quad drawn again in a later frame is not drawn again: its
// rows stand for its first drawing until something draws into them. Each case
// draws the same frame twice, with other frames and drawings around the second,
// and the two display copies must be the same (the rows above and below the
// quad the clear colour in both).
struct KeptRowsCase {
  const char* name;
  f32 top, bottom;   // the frame-wide quad's rows
  bool isBetween;    // a frame in between draws another picture over those rows
  bool isOnTop;      // a half-clear quad is blended over part of the quad
  bool isSlotReused; // in the second frame two more opaque quads take both kept slots
};

class KeptRows : public Raster, public ::testing::WithParamInterface<KeptRowsCase> {};

TEST_P(KeptRows, ShowAsTheFirstDrawing) {
  const KeptRowsCase& c = GetParam();
  auto gradient = MakeTexture(8, 8, [](int x, int y) {
    return Rgba{static_cast<uint8_t>(30 * x), static_cast<uint8_t>(30 * y), 90, 255};
  });
  auto other = SolidTexture(Rgba{40, 50, 60, 255});
  auto halfClear = MakeTexture(8, 8, [](int x, int y) {
    return Rgba{200, 20, static_cast<uint8_t>(25 * x), static_cast<uint8_t>(y < 4 ? 0 : 160)};
  });
  auto small1 = SolidTexture(Rgba{1, 200, 1, 255});
  auto small2 = SolidTexture(Rgba{2, 2, 200, 255});
  const auto frame = [&](bool isSecond) {
    Bind(*gradient);
    DrawQuad(0, c.top, 640, c.bottom);
    if (c.isOnTop) {
      Bind(*halfClear);
      DrawQuad(100, c.top + 5, 300, c.top + 25);
    }
    if (c.isSlotReused && isSecond) {
      Bind(*small1);
      DrawQuad(10, 300, 30, 320);
      Bind(*small2);
      DrawQuad(40, 300, 60, 320);
    }
  };
  std::unique_ptr<void, decltype(&std::free)> first(SYS_AllocateFramebuffer(VIDEO_GetPreferredMode(nullptr)),
                                                    &std::free);
  std::unique_ptr<void, decltype(&std::free)> again(SYS_AllocateFramebuffer(VIDEO_GetPreferredMode(nullptr)),
                                                    &std::free);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  GX_SetCopyClear(GXColor{9, 8, 7, 6}, 0x00FFFFFF);
  GX_CopyDisp(nullptr, GX_TRUE);
  frame(false);
  GX_CopyDisp(first.get(), GX_TRUE);
  if (c.isBetween) {
    Bind(*other);
    DrawQuad(0, c.top, 640, c.bottom);
    GX_CopyDisp(nullptr, GX_TRUE);
  }
  frame(true);
  GX_CopyDisp(again.get(), GX_FALSE);
  const uint8_t* a = host::FramebufferPixels(first.get());
  const uint8_t* b = host::FramebufferPixels(again.get());
  // Lines 300 .. 319 hold the two small quads in the second frame only.
  const std::size_t line = 640 * 4;
  EXPECT_EQ(std::memcmp(a, b, 300 * line), 0);
  EXPECT_EQ(std::memcmp(a + 320 * line, b + 320 * line, 160 * line), 0);
  if (c.isSlotReused) {
    EXPECT_EQ(PixelOf(b, 20, 310), (Rgba{1, 200, 1, 255}));
    EXPECT_EQ(PixelOf(b, 50, 310), (Rgba{2, 2, 200, 255}));
  }
  // Looked at afterwards, the drawing buffer holds what was shown.
  const int inside = static_cast<int>(std::max<f32>(c.top, 0)) + 10;
  for (const int x : {200, 500}) {
    const Rgba shown = PixelOf(b, x, inside);
    const Rgba drawn = Drawn(x, inside);
    EXPECT_EQ((Rgba{drawn.r, drawn.g, drawn.b, 255}), shown) << x;
  }
  EXPECT_NE(PixelOf(b, 320, inside), (Rgba{9, 8, 7, 255}));
  const int outside = c.top > 0 ? static_cast<int>(c.top) - 1 : static_cast<int>(c.bottom) + 1;
  EXPECT_EQ(PixelOf(b, 320, outside), (Rgba{9, 8, 7, 255}));
}

INSTANTIATE_TEST_SUITE_P(Raster, KeptRows,
                         ::testing::Values(KeptRowsCase{"Again", 100, 140, false, false, false},
                                           KeptRowsCase{"AfterAnotherPicture", 100, 140, true, false, false},
                                           KeptRowsCase{"ClippedAtTheTop", -10, 30, true, false, false},
                                           KeptRowsCase{"ClippedAtTheBottom", 450, 490, true, false, false},
                                           KeptRowsCase{"UnderABlendedQuad", 100, 140, true, true, false},
                                           KeptRowsCase{"WhenItsSlotIsTaken", 100, 140, true, false, true},
                                           KeptRowsCase{"AllAtOnce", 100, 140, true, true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Frames drawn again ----

// What the frames of a case draw from; a case repaints them as it goes.
struct Scene {
  std::unique_ptr<TiledTexture> background = MakeTexture(8, 8, [](int x, int y) {
    return Rgba{static_cast<uint8_t>(30 * x), static_cast<uint8_t>(30 * y), 90, 255};
  });
  std::unique_ptr<TiledTexture> otherBackground = SolidTexture(Rgba{40, 50, 60, 255});
  std::unique_ptr<TiledTexture> thirdBackground = SolidTexture(Rgba{200, 10, 10, 255});
  // A disc with soft edges: clear corners, an opaque middle, blended rims.
  std::unique_ptr<TiledTexture> disc = MakeTexture(16, 16, [](int x, int y) {
    const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
    const uint8_t a = d < 30 ? 255 : (d < 60 ? static_cast<uint8_t>(255 - 4 * d) : 0);
    return Rgba{static_cast<uint8_t>(200 - 10 * x), 180, static_cast<uint8_t>(12 * y), a};
  });
  std::unique_ptr<TiledTexture> canvas = SolidTexture(Rgba{0, 0, 0, 0}, 32, 16);

  // The canvas painted with pattern n, written back for the processor to read.
  void PaintCanvas(int n) {
    for (int y = 0; y < canvas->height; ++y) {
      for (int x = 0; x < canvas->width; ++x) {
        const bool isInk = (x + y + n) % 5 == 0;
        canvas->Set(x, y, isInk ? Rgba{static_cast<uint8_t>(40 * n), 255, 0, 200} : Rgba{0, 0, 0, 0});
      }
    }
    DCFlushRange(canvas->bytes.get(), canvas->width * canvas->height * 4);
  }
  void DrawBackground(TiledTexture& tex) {
    Bind(tex);
    DrawQuad(0, 0, 640, 480);
  }
  void DrawDisc(f32 x, f32 y, Rgba colour = {255, 255, 255, 255}) {
    Bind(*disc);
    DrawQuad(x, y, x + 48, y + 48, colour);
  }
};

// A quad whose vertex colours differ: drawn pixel by pixel, never logged.
void DrawShadedQuad(f32 x0, f32 y0, f32 x1, f32 y1) {
  GX_Begin(GX_QUADS, GX_VTXFMT0, 4);
  const f32 xs[4] = {x0, x1, x1, x0};
  const f32 ys[4] = {y0, y0, y1, y1};
  const uint8_t reds[4] = {255, 0, 0, 255};
  for (int i = 0; i < 4; ++i) {
    GX_Position2f32(xs[i], ys[i]);
    GX_Color4u8(reds[i], 128, 64, 200);
    GX_TexCoord2f32(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
  }
  GX_End();
}

struct RepeatCase {
  const char* name;
  void (*frame)(Scene&, int);
  bool isClearChanging = false; // each frame cleared to a colour of its own
};

// Frames drawn one after another as the engine draws them (display copies into
// two framebuffers in turn, the texture cache invalidated after each) must each
// show what the same frame drawn afresh shows, whatever they repeat of the last.
class RepeatedFrames : public Raster, public ::testing::WithParamInterface<RepeatCase> {
protected:
  static constexpr int kFrames = 10;
  using Framebuffer = std::unique_ptr<void, decltype(&std::free)>;
  static Framebuffer NewFramebuffer() {
    return Framebuffer(SYS_AllocateFramebuffer(VIDEO_GetPreferredMode(nullptr)), &std::free);
  }
  static std::vector<uint8_t> Bytes(const Framebuffer& fb) {
    const uint8_t* pixels = host::FramebufferPixels(fb.get());
    return std::vector<uint8_t>(pixels, pixels + host::kFramebufferBytes);
  }
  static GXColor ClearFor(int frame, bool isChanging) {
    const auto level = static_cast<u8>(isChanging ? 10 + 40 * frame : 0);
    return GXColor{level, 3, level, 0};
  }
};

TEST_P(RepeatedFrames, ShowWhatAFreshDrawingShows) {
  const RepeatCase& c = GetParam();
  Scene scene;
  std::vector<std::vector<uint8_t>> fresh;
  for (int f = 0; f < kFrames; ++f) {
    InitEngineState();
    GX_SetCopyClear(ClearFor(f, c.isClearChanging), 0x00FFFFFF);
    GX_CopyDisp(nullptr, GX_TRUE);
    c.frame(scene, f);
    Framebuffer fb = NewFramebuffer();
    ASSERT_NE(fb, nullptr);
    GX_CopyDisp(fb.get(), GX_TRUE);
    fresh.push_back(Bytes(fb));
  }
  InitEngineState();
  Framebuffer fbs[2] = {NewFramebuffer(), NewFramebuffer()};
  ASSERT_NE(fbs[0], nullptr);
  ASSERT_NE(fbs[1], nullptr);
  GX_SetCopyClear(ClearFor(0, c.isClearChanging), 0x00FFFFFF);
  GX_CopyDisp(nullptr, GX_TRUE);
  for (int f = 0; f < kFrames; ++f) {
    c.frame(scene, f);
    GX_SetCopyClear(ClearFor(f + 1, c.isClearChanging), 0x00FFFFFF);
    GX_CopyDisp(fbs[f % 2].get(), GX_TRUE);
    GX_InvalidateTexAll();
    const std::vector<uint8_t> shown = Bytes(fbs[f % 2]);
    ASSERT_EQ(shown.size(), fresh[f].size());
    const auto firstDifference = std::mismatch(shown.begin(), shown.end(), fresh[f].begin()).first - shown.begin();
    EXPECT_EQ(firstDifference, static_cast<std::ptrdiff_t>(shown.size()))
        << "frame " << f << ", first difference at line " << firstDifference / (640 * 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Raster, RepeatedFrames,
    ::testing::Values(
        RepeatCase{"Still",
                   [](Scene& s, int) {
                     s.DrawBackground(*s.background);
                     s.DrawDisc(100, 100);
                     s.DrawDisc(300, 110, Rgba{255, 128, 128, 200});
                   }},
        RepeatCase{"Moving",
                   [](Scene& s, int f) {
                     s.DrawBackground(*s.background);
                     s.DrawDisc(100.0f + 6.0f * f, 100.0f + 2.5f * f);
                   }},
        RepeatCase{"ComingAndGoing",
                   [](Scene& s, int f) {
                     s.DrawBackground(*s.background);
                     if (f % 3 != 1) {
                       s.DrawDisc(200, 200);
                     }
                   }},
        RepeatCase{"NoBackground", [](Scene& s, int f) { s.DrawDisc(50, 60 + 40.0f * (f % 2)); }, true},
        RepeatCase{"RepaintedBetweenFrames",
                   [](Scene& s, int f) {
                     s.PaintCanvas(f / 2);
                     s.DrawBackground(*s.background);
                     Bind(*s.canvas, true);
                     DrawQuad(0, 0, 640, 320);
                   }},
        RepeatCase{"RepaintedWhileDrawingsWait",
                   [](Scene& s, int f) {
                     // Drawn from one painting, then repainted and drawn again over the
                     // same rows: the first drawing keeps the first painting.
                     s.PaintCanvas(f % 2);
                     s.DrawBackground(*s.background);
                     Bind(*s.canvas, true);
                     DrawQuad(0, 0, 320, 160);
                     s.PaintCanvas(2 + f % 2);
                     GX_InvalidateTexAll();
                     Bind(*s.canvas, true);
                     DrawQuad(320, 80, 640, 240);
                   }},
        RepeatCase{"LookedAtWhileDrawing",
                   [](Scene& s, int f) {
                     s.DrawBackground(*s.background);
                     s.DrawDisc(100, 100);
                     EXPECT_EQ(Drawn(124, 124).a, 255);
                     s.DrawDisc(110.0f + 3.0f * (f % 2), 110);
                   }},
        RepeatCase{"CrowdedRows",
                   [](Scene& s, int f) {
                     // More drawings into the same rows than a row's log holds.
                     s.DrawBackground(*s.background);
                     Bind(*s.disc);
                     for (int i = 0; i < 300; ++i) {
                       const f32 x = static_cast<f32>((i * 7 + (i == 150 ? f : 0)) % 600);
                       DrawQuad(x, 40, x + 20, 60);
                     }
                   }},
        RepeatCase{"DrawnPixelByPixel",
                   [](Scene& s, int f) {
                     s.DrawBackground(*s.background);
                     s.DrawDisc(90, 90);
                     Bind(*s.disc);
                     DrawShadedQuad(100.0f + 4.0f * (f % 3), 100, 160, 140);
                     s.DrawDisc(120, 100);
                   }},
        RepeatCase{"BackgroundsTakingTurns",
                   [](Scene& s, int f) {
                     // Three pictures for two kept slots, in a changing order.
                     TiledTexture* order[3] = {s.background.get(), s.otherBackground.get(), s.thirdBackground.get()};
                     std::rotate(order, order + f % 3, order + 3);
                     Bind(*order[0]);
                     DrawQuad(0, 0, 640, 200);
                     Bind(*order[1]);
                     DrawQuad(0, 150, 640, 400);
                     Bind(*order[2]);
                     DrawQuad(0, 380, 640, 480);
                     s.DrawDisc(300, 170);
                   }},
        RepeatCase{"Looping",
                   [](Scene& s, int f) {
                     // Two pictures taking turns over a still background, and a third
                     // one whose turn comes every third frame.
                     s.DrawBackground(*s.background);
                     Bind(*s.disc);
                     DrawQuad(100, 100, 148, 148, kWhite, f % 2 == 0 ? QuadCoords{} : QuadCoords{0.5f, 0, 1, 1});
                     if (f % 3 == 0) {
                       s.DrawDisc(400, 120);
                     }
                   }},
        RepeatCase{"LoopingThenRepainted",
                   [](Scene& s, int f) {
                     // The same two drawings in turn, from a texture repainted on the way.
                     s.PaintCanvas(f < 7 ? 0 : 1);
                     s.DrawBackground(*s.background);
                     Bind(*s.canvas, true);
                     DrawQuad(20.0f + 10.0f * (f % 2), 200, 340, 360);
                   }},
        RepeatCase{"NarrowOpaquePicture",
                   [](Scene& s, int f) {
                     s.DrawBackground(*s.otherBackground);
                     Bind(*s.background);
                     DrawQuad(100, 100, 300, 200);
                     s.DrawDisc(150.0f + 5.0f * f, 120);
                   }}),
    [](const auto& test) { return std::string(test.param.name); });

// A framebuffer made anew where an old one was freed holds none of what the old
// one was given: the next display copy fills all of it. Allocation hands back
// freed memory sooner or later; a few rounds make it likely.
TEST_F(Raster, NewFramebufferIsFilledWholeByItsFirstCopy) {
  auto tex = SolidTexture(Rgba{10, 200, 30, 255});
  Bind(*tex);
  DrawQuad(0, 0, 640, 480);
  GX_CopyDisp(nullptr, GX_FALSE);
  for (int round = 0; round < 4; ++round) {
    void* fb = SYS_AllocateFramebuffer(VIDEO_GetPreferredMode(nullptr));
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(PixelOf(host::FramebufferPixels(fb), 320, 240), (Rgba{0, 0, 0, 255})) << round;
    GX_CopyDisp(fb, GX_FALSE);
    EXPECT_EQ(PixelOf(host::FramebufferPixels(fb), 320, 240), (Rgba{10, 200, 30, 255})) << round;
    std::free(fb);
  }
}

// ---- State outside what the engine uses ----

TEST_F(Raster, UnsupportedInputDrawsNothingAndGoesOn) {
  auto tex = SolidTexture(kWhite);
  Bind(*tex);
  GX_Begin(0xA8 /* lines */, GX_VTXFMT0, 2);
  GX_Position2f32(0, 0);
  GX_Color4u8(255, 255, 255, 255);
  GX_TexCoord2f32(0, 0);
  GX_Position2f32(100, 100);
  GX_End();
  DrawQuad(0, 0, NAN, 10);                // not a number
  DrawQuad(-3e38f, -3e38f, 3e38f, 3e38f); // far beyond any screen
  GX_Begin(GX_QUADS, GX_VTXFMT0, 4);      // too few vertices
  GX_Position2f32(0, 0);
  GX_End();
  GXTexObj odd{};
  GX_InitTexObj(&odd, tex->bytes.get(), 4, 4, 0x1 /* another format */, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GX_LoadTexObj(&odd, GX_TEXMAP0);
  DrawQuad(0, 0, 50, 50);
  GXTexObj empty{};
  GX_InitTexObj(&empty, nullptr, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GX_LoadTexObj(&empty, GX_TEXMAP0);
  DrawQuad(0, 0, 50, 50);
  const Coverage got = CoverageOfDrawing();
  // Only the huge quad was drawable; it covers the screen.
  EXPECT_EQ(got.count, 640 * 480);
  EXPECT_EQ(Drawn(20, 20), kWhite);
}

// ---- Matrices ----

TEST(Matrices, RotateTranslateAndConcatenate) {
  Mtx rot, trans, both;
  ps_guMtxRotRad(rot, 'z', static_cast<f32>(M_PI / 2));
  ps_guMtxIdentity(trans);
  ps_guMtxTransApply(trans, trans, 10, 20, 30);
  ps_guMtxConcat(trans, rot, both); // rotate, then move
  auto apply = [](Mtx m, f32 x, f32 y, f32 z, int row) {
    return m[row][0] * x + m[row][1] * y + m[row][2] * z + m[row][3];
  };
  EXPECT_NEAR(apply(both, 1, 0, 0, 0), 10, 1e-6);
  EXPECT_NEAR(apply(both, 1, 0, 0, 1), 21, 1e-6);
  EXPECT_NEAR(apply(both, 0, 1, 0, 0), 9, 1e-6);
  EXPECT_NEAR(apply(both, 0, 0, 1, 2), 31, 1e-6);
  // The result may alias an operand.
  ps_guMtxConcat(trans, rot, trans);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(trans[r][c], both[r][c]);
    }
  }
}

TEST(Matrices, OrthoMapsTheBoxToClipSpace) {
  Mtx44 p;
  guOrtho(p, -37, 510, 0, 639, 0, 300);
  auto clip = [&p](f32 x, f32 y, f32 z, int row) { return p[row][0] * x + p[row][1] * y + p[row][2] * z + p[row][3]; };
  EXPECT_NEAR(clip(0, -37, 0, 0), -1, 1e-6);
  EXPECT_NEAR(clip(639, -37, 0, 0), 1, 1e-6);
  EXPECT_NEAR(clip(0, -37, 0, 1), 1, 1e-6); // top is up in clip space
  EXPECT_NEAR(clip(0, 510, 0, 1), -1, 1e-6);
  EXPECT_NEAR(clip(0, 0, 0, 2), -1, 1e-6);   // near plane
  EXPECT_NEAR(clip(0, 0, -300, 2), 0, 1e-6); // far plane
  EXPECT_FLOAT_EQ(p[3][3], 1);
}

} // namespace
