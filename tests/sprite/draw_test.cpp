// What Sprite::Draw sends to the graphics processor: the quad's corners and
// texture coordinates, its colour, the position matrix and the blend switches,
// and that nothing at all is sent when the sprite has nothing to show. The calls
// are recorded by link-time wrappers and passed on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures.h"
#include "gamewindow.h"
#include "sprite.h"

namespace {

// Records what Sprite::Draw sends through the GX functions and compares it with worked-out values.
// The linker routes the calls to the Wrap functions, which note the arguments in the shared calls
// object and pass them on to the Real ones. A vertex is put together from three calls, position
// first, then colour and texture coordinate. The fixture starts the video, gives the sprite a 32 x
// 16 picture and empties the record last; a test that draws again clears it in between.
struct Vertex {
  f32 x, y, u, v;
  u8 r, g, b, a;
};

// What the wrappers saw, in order.
struct Calls {
  int begins = 0;
  std::vector<Vertex> vertices;
  std::vector<std::vector<f32>> matrices; // 12 values, row by row
  std::vector<int> blendDestinations;     // the destination factor of each blend switch
  // Stays -1 until a blend switch is seen, so 0 means that the first switch came before any quad.
  int beginsBeforeFirstBlend = -1;
  void Clear() { *this = Calls{}; }
};
Calls calls;

} // namespace

// The console functions have C++ names; the wrappers bind to their link names.
#define LINK_NAME(name) __asm__(name)
// With the linker's --wrap option, __real_ in front of a symbol names the original function. The
// rest is the mangled name, which spells the parameter types: hht is u8, u8, u16. A changed
// signature needs a changed string here and in the __wrap_ list, or the names no longer meet.
void RealBegin(u8 primitive, u8 vtxfmt, u16 vtxcnt) LINK_NAME("__real__Z8GX_Beginhht");
void RealPosition(f32 x, f32 y) LINK_NAME("__real__Z15GX_Position2f32ff");
void RealColor(u8 r, u8 g, u8 b, u8 a) LINK_NAME("__real__Z11GX_Color4u8hhhh");
void RealTexCoord(f32 s, f32 t) LINK_NAME("__real__Z15GX_TexCoord2f32ff");
void RealBlend(u8 type, u8 src, u8 dst, u8 op) LINK_NAME("__real__Z15GX_SetBlendModehhhh");
void RealLoadPosMtx(Mtx mt, u32 index) LINK_NAME("__real__Z16GX_LoadPosMtxImmPA4_fj");

void WrapBegin(u8 primitive, u8 vtxfmt, u16 vtxcnt) LINK_NAME("__wrap__Z8GX_Beginhht");
void WrapPosition(f32 x, f32 y) LINK_NAME("__wrap__Z15GX_Position2f32ff");
void WrapColor(u8 r, u8 g, u8 b, u8 a) LINK_NAME("__wrap__Z11GX_Color4u8hhhh");
void WrapTexCoord(f32 s, f32 t) LINK_NAME("__wrap__Z15GX_TexCoord2f32ff");
void WrapBlend(u8 type, u8 src, u8 dst, u8 op) LINK_NAME("__wrap__Z15GX_SetBlendModehhhh");
void WrapLoadPosMtx(Mtx mt, u32 index) LINK_NAME("__wrap__Z16GX_LoadPosMtxImmPA4_fj");

void WrapBegin(u8 primitive, u8 vtxfmt, u16 vtxcnt) {
  EXPECT_EQ(primitive, GX_QUADS);
  EXPECT_EQ(vtxfmt, GX_VTXFMT0);
  EXPECT_EQ(vtxcnt, 4);
  ++calls.begins;
  RealBegin(primitive, vtxfmt, vtxcnt);
}
void WrapPosition(f32 x, f32 y) {
  // Opens a new vertex; WrapColor and WrapTexCoord fill in the last one, and back() on an empty
  // vector would be undefined.
  calls.vertices.push_back(Vertex{x, y, 0.0f, 0.0f, 0, 0, 0, 0});
  RealPosition(x, y);
}
void WrapColor(u8 r, u8 g, u8 b, u8 a) {
  Vertex& v = calls.vertices.back();
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
  RealColor(r, g, b, a);
}
void WrapTexCoord(f32 s, f32 t) {
  calls.vertices.back().u = s;
  calls.vertices.back().v = t;
  RealTexCoord(s, t);
}
void WrapBlend(u8 type, u8 src, u8 dst, u8 op) {
  EXPECT_EQ(type, GX_BM_BLEND);
  EXPECT_EQ(src, GX_BL_SRCALPHA);
  if (calls.blendDestinations.empty()) {
    calls.beginsBeforeFirstBlend = calls.begins;
  }
  calls.blendDestinations.push_back(dst);
  RealBlend(type, src, dst, op);
}
void WrapLoadPosMtx(Mtx mt, u32 index) {
  EXPECT_EQ(index, static_cast<u32>(GX_PNMTX0));
  // Mtx is three rows of four floats in one block, so twelve values from the first are the whole
  // matrix; entries 3 and 7 are the x and y shift. The copy stays valid if the caller reuses its
  // array.
  calls.matrices.emplace_back(&mt[0][0], &mt[0][0] + 12);
  RealLoadPosMtx(mt, index);
}

namespace {

using fixtures::TestImage;

class SpriteDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.InitVideo();
    ASSERT_TRUE(image._InitializeImage(32, 16));
    sprite.SetImage(&image, 0, 0);
    sprite.SetPosition(100.0f, 50.0f);
    // Cleared last, so that nothing sent during the setup counts in a test.
    calls.Clear();
  }
  void TearDown() override { window.StopVideo(); }

  // The matrix applied to the point (x, y, 0, 1).
  static std::pair<f32, f32> Apply(const std::vector<f32>& m, f32 x, f32 y) {
    // With z = 0 the third column, m[2] and m[6], drops out.
    return {m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]};
  }

  wsp::GameWindow window;
  TestImage image;
  wsp::Sprite sprite;
};

TEST_F(SpriteDrawTest, PlainQuadAroundTheReferencePixel) {
  sprite.SetTransparency(200);
  sprite.Draw(0.0f, 0.0f);
  ASSERT_EQ(calls.begins, 1);
  ASSERT_EQ(calls.vertices.size(), 4u);
  // The coordinates are drawn in by 0.375 of a texel at each side: 0.375 / 32 is about 0.0117 and
  // 31.625 / 32 about 0.9883.
  const f32 u0 = 0.375f / 32 + 0.0f, u1 = 31.625f / 32, v0 = 0.375f / 16, v1 = 15.625f / 16;
  const Vertex expected[] = {{-16, -8, u0, v0, 255, 255, 255, 200},
                             {16, -8, u1, v0, 255, 255, 255, 200},
                             {16, 8, u1, v1, 255, 255, 255, 200},
                             {-16, 8, u0, v1, 255, 255, 255, 200}};
  for (int i = 0; i < 4; ++i) {
    const Vertex& got = calls.vertices[i];
    EXPECT_EQ(got.x, expected[i].x) << i;
    EXPECT_EQ(got.y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(got.u, expected[i].u) << i;
    EXPECT_FLOAT_EQ(got.v, expected[i].v) << i;
    EXPECT_EQ(got.a, 200) << i;
    // The bitwise and is 255 only if all three channels are.
    EXPECT_EQ(got.r & got.g & got.b, 255) << i;
  }
  ASSERT_EQ(calls.matrices.size(), 1u);
  // The shift is the position plus half the frame: 100 + 16 = 116 and 50 + 8 = 58.
  const std::vector<f32> identityMoved = {1, 0, 0, 116, 0, 1, 0, 58, 0, 0, 1, 0};
  EXPECT_EQ(calls.matrices[0], identityMoved);
  EXPECT_TRUE(calls.blendDestinations.empty());
}

TEST_F(SpriteDrawTest, OffsetShiftsTheQuadOnly) {
  sprite.Draw(7.5f, -3.0f);
  ASSERT_EQ(calls.matrices.size(), 1u);
  EXPECT_EQ(calls.matrices[0][3], 123.5f);
  EXPECT_EQ(calls.matrices[0][7], 55.0f);
  EXPECT_EQ(sprite.GetX(), 100.0f);
  EXPECT_EQ(sprite.GetY(), 50.0f);
}

TEST_F(SpriteDrawTest, PixelPositioningPutsTheReferencePixelThere) {
  sprite.SetRefPixelPositioning(wsp::REFPIXEL_POS_PIXEL);
  sprite.Draw(1.0f, 2.0f);
  ASSERT_EQ(calls.matrices.size(), 1u);
  // Here no half frame is added: 100 + 1 = 101, where the default placement would give 117.
  EXPECT_EQ(calls.matrices[0][3], 101.0f);
  EXPECT_EQ(calls.matrices[0][7], 52.0f);
}

TEST_F(SpriteDrawTest, MirrorSwapsOnlyTheHorizontalTextureCoordinates) {
  sprite.Draw(0.0f, 0.0f);
  const std::vector<Vertex> plain = calls.vertices;
  calls.Clear();
  sprite.SetTransform(wsp::TRANS_MIRROR);
  sprite.Draw(0.0f, 0.0f);
  ASSERT_EQ(calls.vertices.size(), 4u);
  // Corners run clockwise from the top left, so 0 and 1 share the top edge and 2 and 3 the bottom
  // one; a mirror swaps u within each pair.
  const int partner[] = {1, 0, 3, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls.vertices[i].x, plain[i].x);
    EXPECT_EQ(calls.vertices[i].y, plain[i].y);
    EXPECT_EQ(calls.vertices[i].u, plain[partner[i]].u);
    EXPECT_EQ(calls.vertices[i].v, plain[i].v);
  }
  EXPECT_EQ(sprite.GetFrame(), 0u);
}

TEST_F(SpriteDrawTest, RotationTurnsByTwiceTheValueAboutTheReferencePixel) {
  struct RotationCase {
    f32 rotation;
    f32 shownDegrees;
  };
  const RotationCase cases[] = {{45.0f, 90.0f}, {90.0f, 180.0f}, {180.0f, 360.0f}, {-22.5f, -45.0f}};
  for (const RotationCase& c : cases) {
    calls.Clear();
    sprite.SetRotation(c.rotation);
    sprite.Draw(0.0f, 0.0f);
    ASSERT_EQ(calls.matrices.size(), 1u);
    const f32 rad = c.shownDegrees * 3.14159265f / 180.0f;
    // The frame's right-edge middle (16, 0) turns clockwise on screen about the centre (116, 58).
    const auto [x, y] = Apply(calls.matrices[0], 16.0f, 0.0f);
    // Screen y grows downwards, so a positive sine is a clockwise turn: at rotation 45 the point
    // goes to (116, 74).
    EXPECT_NEAR(x, 116.0f + 16.0f * std::cos(rad), 1e-3f) << c.rotation;
    EXPECT_NEAR(y, 58.0f + 16.0f * std::sin(rad), 1e-3f) << c.rotation;
    const auto [cx, cy] = Apply(calls.matrices[0], 0.0f, 0.0f);
    EXPECT_NEAR(cx, 116.0f, 1e-4f);
    EXPECT_NEAR(cy, 58.0f, 1e-4f);
  }
}

TEST_F(SpriteDrawTest, StretchScalesAboutTheReferencePixel) {
  sprite.SetStretchWidth(2.0f);
  sprite.SetStretchHeight(0.5f);
  sprite.Draw(0.0f, 0.0f);
  ASSERT_EQ(calls.vertices.size(), 4u);
  // Half the width, 16, times 2 is 32, and half the height, 8, times 0.5 is 4; the stretch shows
  // in the vertices themselves.
  EXPECT_EQ(calls.vertices[0].x, -32.0f);
  EXPECT_EQ(calls.vertices[0].y, -4.0f);
  EXPECT_EQ(calls.vertices[2].x, 32.0f);
  EXPECT_EQ(calls.vertices[2].y, 4.0f);
}

TEST_F(SpriteDrawTest, AdditiveQuadSwitchesBlendingAroundItself) {
  sprite.SetTransform(wsp::TRANS_ADDITIVE_BLENDING);
  sprite.Draw(0.0f, 0.0f);
  EXPECT_EQ(calls.begins, 1);
  // The second switch puts ordinary alpha blending back, so that later quads are not added as
  // well.
  EXPECT_EQ(calls.blendDestinations, (std::vector<int>{GX_BL_ONE, GX_BL_INVSRCALPHA}));
  EXPECT_EQ(calls.beginsBeforeFirstBlend, 0);
}

TEST_F(SpriteDrawTest, NothingToShowSendsNothing) {
  struct Case {
    const char* name;
    void (*prepare)(wsp::Sprite&, TestImage&);
  };
  const Case cases[] = {
      {"transparent", [](wsp::Sprite& s, TestImage&) { s.SetTransparency(0); }},
      {"hidden", [](wsp::Sprite& s, TestImage&) { s.SetVisible(false); }},
      {"zero width stretch", [](wsp::Sprite& s, TestImage&) { s.SetStretchWidth(0.0f); }},
      {"zero height stretch", [](wsp::Sprite& s, TestImage&) { s.SetStretchHeight(0.0f); }},
      {"emptied picture", [](wsp::Sprite&, TestImage& i) { i.DestroyImage(); }},
  };
  for (const Case& c : cases) {
    TestImage picture;
    ASSERT_TRUE(picture._InitializeImage(8, 8));
    wsp::Sprite s;
    s.SetImage(&picture, 0, 0);
    // Additive blending is on so that a draw which gave up too late would show as stray blend
    // switches.
    s.SetTransform(wsp::TRANS_ADDITIVE_BLENDING);
    c.prepare(s, picture);
    calls.Clear();
    s.Draw(0.0f, 0.0f);
    EXPECT_EQ(calls.begins, 0) << c.name;
    EXPECT_TRUE(calls.blendDestinations.empty()) << c.name;
    EXPECT_TRUE(calls.matrices.empty()) << c.name;
  }
  // No picture was ever set here, unlike the emptied one in the table.
  wsp::Sprite withoutPicture;
  calls.Clear();
  withoutPicture.Draw(0.0f, 0.0f);
  EXPECT_EQ(calls.begins, 0);
  EXPECT_TRUE(calls.matrices.empty());
}

} // namespace
