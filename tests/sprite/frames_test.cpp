// Frame grids, texture coordinates, frame stepping and the picture-swap rules of
// sprites, plus the accessors that keep a sprite's invariants. No drawing.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "sprite.h"

namespace wsp {
// Reads what only Draw would otherwise reveal.
struct SpriteInspector {
  // Returns a copy, so a caller can keep the four values while the sprite steps on;
  // SameSizedPictureKeepsTheAnimation compares such a copy with later coordinates.
  static std::vector<f32> TexCoords(const Sprite& s) { return {s._txCoords, s._txCoords + 4}; }
  // The distance from the reference pixel to the frame's right edge, so it falls as GetRefPixelX
  // rises and turns negative once the pixel lies beyond that edge.
  static f32 RefWidth(const Sprite& s) { return s._refWidth; }
  static f32 RefHeight(const Sprite& s) { return s._refHeight; }
};
} // namespace wsp

namespace {

using fixtures::TestImage;
using wsp::Sprite;
using wsp::SpriteInspector;

// Takes the edges in the order the sprite stores them: left, top, right, bottom. Callers give each
// as a pixel position divided by the picture's side, and the comparison allows for float rounding
// in that division.
void ExpectTexCoords(const Sprite& sprite, float uLeft, float vTop, float uRight, float vBottom) {
  const std::vector<float> tc = SpriteInspector::TexCoords(sprite);
  EXPECT_FLOAT_EQ(tc[0], uLeft);
  EXPECT_FLOAT_EQ(tc[1], vTop);
  EXPECT_FLOAT_EQ(tc[2], uRight);
  EXPECT_FLOAT_EQ(tc[3], vBottom);
}

// Drops the result of _InitializeImage, so a refused size leaves an image that is not initialized
// instead of failing the test. NullOrEmptyPictureChangesNothing uses this with 6 x 8.
struct Blank : TestImage {
  Blank(uint32_t width, uint32_t height) { _InitializeImage(width, height); }
};

// A frame size of 0 x 0 asks for the whole picture as one frame. The collision rectangle then
// covers it, and the reference pixel is its centre: 640 / 2 = 320 and 480 / 2 = 240.
TEST(SpriteFrames, WholeImageIsOneFrameWithInsetCoordinates) {
  Blank image(640, 480);
  Sprite sprite;
  sprite.SetImage(&image, 0, 0);
  EXPECT_EQ(sprite.GetWidth(), 640u);
  EXPECT_EQ(sprite.GetHeight(), 480u);
  EXPECT_EQ(sprite.GetRawFrameCount(), 1u);
  EXPECT_EQ(sprite.GetFrameSequenceLength(), 1u);
  const wsp::Rectangle* rect = sprite.GetCollisionRectangle();
  EXPECT_EQ(rect->x, 0.0f);
  EXPECT_EQ(rect->y, 0.0f);
  EXPECT_EQ(rect->width, 640.0f);
  EXPECT_EQ(rect->height, 480.0f);
  EXPECT_EQ(sprite.GetRefPixelX(), 320.0f);
  EXPECT_EQ(sprite.GetRefPixelY(), 240.0f);
  // The edges are drawn in by 0.375 of a pixel on each side, so the right one is 640 - 0.375 =
  // 639.625, before division by the picture's width.
  ExpectTexCoords(sprite, 0.375f / 640, 0.375f / 480, 639.625f / 640, 479.625f / 480);
}

TEST(SpriteFrames, TwoFramesInARowStepBothWays) {
  Blank image(160, 80);
  Sprite sprite;
  sprite.SetImage(&image, 80, 80);
  EXPECT_EQ(sprite.GetRawFrameCount(), 2u);
  sprite.NextFrame();
  EXPECT_EQ(sprite.GetFrame(), 1u);
  // Frame 1 spans pixels 80 to 160, which the inset narrows to 80.375 and 159.625.
  ExpectTexCoords(sprite, 80.375f / 160, 0.375f / 80, 159.625f / 160, 79.625f / 80);
  sprite.NextFrame();
  EXPECT_EQ(sprite.GetFrame(), 0u);
  ExpectTexCoords(sprite, 0.375f / 160, 0.375f / 80, 79.625f / 160, 79.625f / 80);
  // Stepping back from frame 0 wraps to the last frame; with the default sequence, position and
  // frame number are the same.
  sprite.PrevFrame();
  EXPECT_EQ(sprite.GetFrame(), 1u);
  EXPECT_EQ(sprite.GetFrameSequencePos(), 1u);
}

TEST(SpriteFrames, NarrowFramesAreNumberedLeftToRight) {
  Blank image(16, 12);
  Sprite sprite;
  sprite.SetImage(&image, 4, 12);
  EXPECT_EQ(sprite.GetRawFrameCount(), 4u);
  for (int i = 0; i < 3; ++i) {
    sprite.NextFrame();
  }
  EXPECT_EQ(sprite.GetFrame(), 3u);
  // Three steps from frame 0 reach frame 3, whose left edge is 3 * 4 = 12.
  ExpectTexCoords(sprite, 12.375f / 16, 0.375f / 12, 15.625f / 16, 11.625f / 12);
}

TEST(SpriteFrames, GridFramesGoRowByRow) {
  Blank image(16, 8); // 4 columns, 2 rows of 4x4 frames
  Sprite sprite;
  sprite.SetImage(&image, 4, 4);
  EXPECT_EQ(sprite.GetRawFrameCount(), 8u);
  // With 4 columns, 5 = 1 * 4 + 1, so the frame starts at x = 4, y = 4.
  sprite.SetFrame(5); // second row, second column
  ExpectTexCoords(sprite, 4.375f / 16, 4.375f / 8, 7.625f / 16, 7.625f / 8);
}

struct FrameSizeCase {
  uint32_t frameWidth, frameHeight;
};

// A frame size must divide the picture exactly on both sides; otherwise SetImage falls back to one
// frame as large as the picture, and the size asked for must not leak into the collision
// rectangle.
class SpriteInvalidFrameSize : public ::testing::TestWithParam<FrameSizeCase> {};

TEST_P(SpriteInvalidFrameSize, MakesTheWholeImageOneFrame) {
  Blank image(160, 80);
  Sprite sprite;
  sprite.SetImage(&image, GetParam().frameWidth, GetParam().frameHeight);
  EXPECT_EQ(sprite.GetWidth(), 160u);
  EXPECT_EQ(sprite.GetHeight(), 80u);
  EXPECT_EQ(sprite.GetRawFrameCount(), 1u);
  EXPECT_EQ(sprite.GetCollisionRectangle()->width, 160.0f);
  ExpectTexCoords(sprite, 0.375f / 160, 0.375f / 80, 159.625f / 160, 79.625f / 80);
}

// Against 160 x 80: a zero on either side, a width of 30 (160 leaves 10), a height of 30 (80
// leaves 20), and a width larger than the picture.
INSTANTIATE_TEST_SUITE_P(Sizes, SpriteInvalidFrameSize,
                         ::testing::Values(FrameSizeCase{80, 0}, FrameSizeCase{0, 80}, FrameSizeCase{30, 80},
                                           FrameSizeCase{80, 30}, FrameSizeCase{320, 80}));

TEST(SpriteSetImage, SameSizedPictureKeepsTheAnimation) {
  Blank first(160, 80);
  Blank second(160, 80);
  Sprite sprite;
  sprite.SetImage(&first, 80, 80);
  sprite.SetRotation(12.0f);
  sprite.NextFrame();
  const std::vector<float> before = SpriteInspector::TexCoords(sprite);

  // On a fresh sprite 0 x 0 would mean one frame of 160 x 80. Here the new picture has the old
  // one's size, so the grid of two frames and the current position stay.
  sprite.SetImage(&second, 0, 0);
  EXPECT_EQ(sprite.GetImage(), &second);
  EXPECT_EQ(sprite.GetFrame(), 1u);
  EXPECT_EQ(sprite.GetFrameSequencePos(), 1u);
  EXPECT_EQ(sprite.GetRawFrameCount(), 2u);
  EXPECT_EQ(SpriteInspector::TexCoords(sprite), before);

  // Naming the current grid outright keeps the frame too, just as 0 x 0 did.
  sprite.SetImage(&first, 80, 80);
  EXPECT_EQ(sprite.GetImage(), &first);
  EXPECT_EQ(sprite.GetFrame(), 1u);
  EXPECT_EQ(sprite.GetRotation(), 12.0f);
}

TEST(SpriteSetImage, OtherGridOrSizeStartsAgainAtFrameZero) {
  Blank wide(160, 80);
  Blank square(80, 80);
  Sprite sprite;
  sprite.SetImage(&wide, 80, 80);
  sprite.NextFrame();
  // The picture is the same but the grid is not: 160 / 40 = 4 columns by 80 / 40 = 2 rows gives 8
  // frames, and the old position is dropped.
  sprite.SetImage(&wide, 40, 40);
  EXPECT_EQ(sprite.GetFrame(), 0u);
  EXPECT_EQ(sprite.GetRawFrameCount(), 8u);
  sprite.NextFrame();
  // With a picture of another size, 0 x 0 no longer keeps the 40 x 40 grid; the whole 80 x 80
  // picture becomes the frame.
  sprite.SetImage(&square, 0, 0);
  EXPECT_EQ(sprite.GetFrame(), 0u);
  EXPECT_EQ(sprite.GetRawFrameCount(), 1u);
  EXPECT_EQ(sprite.GetWidth(), 80u);
}

TEST(SpriteSetImage, NullOrEmptyPictureChangesNothing) {
  Blank image(160, 80);
  TestImage empty; // never loaded
  // 6 is not a multiple of 4, so this picture has no pixels. The assertion makes sure the last
  // SetImage below really gets an uninitialized image.
  Blank refused(6, 8);
  ASSERT_FALSE(refused.IsInitialized());

  Sprite fresh;
  fresh.SetImage(nullptr, 0, 0);
  fresh.SetImage(&empty, 0, 0);
  EXPECT_EQ(fresh.GetImage(), nullptr);
  EXPECT_EQ(fresh.GetWidth(), 0u);
  // Without a picture the sequence is empty and has no last position to wrap to, so a step in
  // either direction must stay at 0.
  fresh.NextFrame();
  EXPECT_EQ(fresh.GetFrame(), 0u);
  fresh.PrevFrame();
  EXPECT_EQ(fresh.GetFrame(), 0u);

  Sprite sprite;
  sprite.SetImage(&image, 80, 80);
  sprite.NextFrame();
  // The sprite now has a picture and stands at frame 1, so a refusal that cleared or reset part of
  // its state would show.
  sprite.SetImage(nullptr, 0, 0);
  sprite.SetImage(&empty, 0, 0);
  sprite.SetImage(&refused, 0, 0);
  EXPECT_EQ(sprite.GetImage(), &image);
  EXPECT_EQ(sprite.GetFrame(), 1u);
  EXPECT_EQ(sprite.GetWidth(), 80u);
}

TEST(SpriteSetImage, KeepsTransformsAndResetsReferencePixel) {
  Blank image(32, 16);
  Sprite sprite;
  sprite.SetRotation(30.0f);
  sprite.SetZoom(2.0f);
  sprite.SetTransparency(100);
  sprite.SetTransform(wsp::TRANS_MIRROR);
  // Set before the picture, so that TOPLEFT further down proves SetImage put it back, whereas
  // rotation, zoom, transparency and transform survive.
  sprite.SetRefPixelPositioning(wsp::REFPIXEL_POS_PIXEL);
  sprite.SetImage(&image, 0, 0);
  EXPECT_EQ(sprite.GetRotation(), 30.0f);
  EXPECT_EQ(sprite.GetStretchWidth(), 2.0f);
  EXPECT_EQ(sprite.GetStretchHeight(), 2.0f);
  EXPECT_EQ(sprite.GetTransparency(), 100);
  EXPECT_EQ(sprite.GetTransform(), wsp::TRANS_MIRROR);
  EXPECT_EQ(sprite.GetRefPixelPositioning(), wsp::REFPIXEL_POS_TOPLEFT);
  EXPECT_EQ(sprite.GetRefPixelX(), 16.0f);
  EXPECT_EQ(sprite.GetRefPixelY(), 8.0f);
  // The extents are what is left of the frame beyond the reference pixel: 32 - 16 = 16 and 16 - 8
  // = 8.
  EXPECT_EQ(SpriteInspector::RefWidth(sprite), 16.0f);
  EXPECT_EQ(SpriteInspector::RefHeight(sprite), 8.0f);
}

TEST(SpriteAccessors, SetFrameRefusesFramesOutsideTheGrid) {
  Blank image(16, 12);
  Sprite sprite;
  sprite.SetFrame(0); // no grid yet
  EXPECT_EQ(sprite.GetFrame(), 0u);
  sprite.SetImage(&image, 4, 12);
  sprite.SetFrame(2);
  EXPECT_EQ(sprite.GetFrame(), 2u);
  ExpectTexCoords(sprite, 8.375f / 16, 0.375f / 12, 11.625f / 16, 11.625f / 12);
  // The grid holds frames 0 to 3, so 4 is the first one outside; the refusal keeps frame 2 and
  // does not clamp to 3.
  sprite.SetFrame(4);
  EXPECT_EQ(sprite.GetFrame(), 2u);
}

TEST(SpriteAccessors, FrameSequenceIsCopiedAndCycled) {
  Blank image(16, 12);
  Sprite sprite;
  const u32 beforeImage[] = {0};
  // With no grid even frame 0 does not exist, so the sequence is refused and its length stays 0.
  sprite.SetFrameSequence(beforeImage, 1);
  EXPECT_EQ(sprite.GetFrameSequenceLength(), 0u);

  sprite.SetImage(&image, 4, 12);
  u32 sequence[] = {3, 1, 2};
  sprite.SetFrameSequence(sequence, 3);
  sequence[1] = 0; // the sprite keeps its own copy
  EXPECT_EQ(sprite.GetFrameSequenceLength(), 3u);
  // Installing a sequence moves to its first position, which holds frame 3.
  EXPECT_EQ(sprite.GetFrame(), 3u);
  // Starting at position 0 of {3, 1, 2}, four steps visit positions 1, 2, 0 and 1.
  const u32 expectedForward[] = {1, 2, 3, 1};
  for (u32 frame : expectedForward) {
    sprite.NextFrame();
    EXPECT_EQ(sprite.GetFrame(), frame);
  }
  sprite.PrevFrame();
  EXPECT_EQ(sprite.GetFrame(), 3u);
  // From position 0 this wraps to position 2, the end of the custom sequence.
  sprite.PrevFrame();
  EXPECT_EQ(sprite.GetFrame(), 2u);
  ExpectTexCoords(sprite, 8.375f / 16, 0.375f / 12, 11.625f / 16, 11.625f / 12);
}

TEST(SpriteAccessors, FrameSequenceRefusals) {
  Blank image(16, 12);
  Sprite sprite;
  sprite.SetImage(&image, 4, 12);
  // Frame 1 exists but frame 4 does not. One bad entry refuses the sequence as a whole, as do a
  // length of 0 and a null pointer, so the default sequence of four frames remains.
  const u32 outside[] = {1, 4};
  sprite.SetFrameSequence(outside, 2);
  sprite.SetFrameSequence(outside, 0);
  sprite.SetFrameSequence(nullptr, 2);
  EXPECT_EQ(sprite.GetFrameSequenceLength(), 4u);
  EXPECT_EQ(sprite.GetFrame(), 0u);
  sprite.PrevFrame();
  EXPECT_EQ(sprite.GetFrame(), 3u);
}

TEST(SpriteAccessors, ReferencePixelKeepsExtentsAddingUpToTheFrame) {
  Blank image(40, 20);
  Sprite sprite;
  sprite.SetImage(&image, 0, 0);
  sprite.SetRefPixelPosition(10.0f, 5.0f);
  EXPECT_EQ(sprite.GetRefPixelX(), 10.0f);
  EXPECT_EQ(sprite.GetRefPixelY(), 5.0f);
  // Position and extent must add up to the frame's side: 10 + 30 = 40 and 5 + 15 = 20. Each setter
  // has to update both halves.
  EXPECT_EQ(sprite.GetRefPixelX() + SpriteInspector::RefWidth(sprite), 40.0f);
  EXPECT_EQ(sprite.GetRefPixelY() + SpriteInspector::RefHeight(sprite), 20.0f);
  sprite.SetRefPixelX(50.0f); // outside the frame is allowed
  EXPECT_EQ(SpriteInspector::RefWidth(sprite), -10.0f);
  sprite.SetRefPixelY(0.0f);
  EXPECT_EQ(SpriteInspector::RefHeight(sprite), 20.0f);
}

TEST(SpriteAccessors, CollisionRectangleIsReplacedButNeverNegative) {
  Blank image(40, 20);
  Sprite sprite;
  sprite.SetImage(&image, 0, 0);
  sprite.DefineCollisionRectangle(2.0f, 3.0f, 10.0f, 12.0f);
  const wsp::Rectangle* rect = sprite.GetCollisionRectangle();
  EXPECT_EQ(rect->x, 2.0f);
  EXPECT_EQ(rect->height, 12.0f);
  // One negative side is enough for a refusal: the width read through the earlier pointer is still
  // 10.
  sprite.DefineCollisionRectangle(0.0f, 0.0f, -1.0f, 5.0f);
  EXPECT_EQ(rect->width, 10.0f);
}

TEST(LayerAccessors, PositionAndVisibility) {
  wsp::Layer layer;
  EXPECT_TRUE(layer.IsVisible());
  layer.SetPosition(3.0f, 4.0f);
  // Move adds to the position, 3 + 1.5 = 4.5 and 4 - 2 = 2, while the setters replace one
  // coordinate and accept negative values.
  layer.Move(1.5f, -2.0f);
  EXPECT_EQ(layer.GetX(), 4.5f);
  EXPECT_EQ(layer.GetY(), 2.0f);
  layer.SetX(-7.0f);
  layer.SetY(9.0f);
  EXPECT_EQ(layer.GetX(), -7.0f);
  EXPECT_EQ(layer.GetY(), 9.0f);
  layer.SetVisible(false);
  EXPECT_FALSE(layer.IsVisible());
}

} // namespace
