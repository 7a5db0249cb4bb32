// Collision tests: the rectangle test every hit test uses, and the complete test
// of turned and stretched boxes, on tables of sprite pairs.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "fixtures.h"
#include "sprite.h"

namespace {

using wsp::Sprite;

// Checks Sprite::CollidesWith in three uses: sprite against sprite by plain rectangle, the same by
// turned and stretched box, and sprite against a free rectangle at a given place. For sprite
// pairs, a table row of two Body values and two expected results goes into a parameterised test,
// which builds a Placed from each Body and asks both sprites about each other. The remaining tests
// set up one sprite and probe it with rectangles or null pointers.
struct Blank : fixtures::TestImage {
  Blank(uint32_t width, uint32_t height) { _InitializeImage(width, height); }
};

// Table rows fill the fields by position and may leave off the trailing ones, so a new field
// belongs at the end with a default.
struct Body {
  uint32_t imageWidth, imageHeight; // the whole image is one frame unless frameWidth is set
  float x, y;
  float rotation = 0.0f;
  float stretch = 1.0f;
  uint32_t frameWidth = 0;
};

struct CollisionCase {
  const char* name;
  Body a, b;
  bool isRectangleHit;
  bool isBoxHit;
};

std::ostream& operator<<(std::ostream& out, const CollisionCase& c) {
  return out << c.name;
}

// A sprite and the picture it shows, kept together for one case.
struct Placed {
  explicit Placed(const Body& body) : image(body.imageWidth, body.imageHeight) {
    sprite.SetImage(&image, body.frameWidth, body.frameWidth == 0 ? 0 : body.imageHeight);
    sprite.SetPosition(body.x, body.y);
    sprite.SetRotation(body.rotation);
    sprite.SetZoom(body.stretch);
  }
  // Declared before sprite so that it is built first and destroyed last, since the sprite is given
  // its address.
  Blank image;
  Sprite sprite;
};

class SpriteCollision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(SpriteCollision, BothTestsInBothDirections) {
  const CollisionCase& c = GetParam();
  Placed a(c.a);
  Placed b(c.b);
  EXPECT_EQ(a.sprite.CollidesWith(&b.sprite, false), c.isRectangleHit);
  EXPECT_EQ(b.sprite.CollidesWith(&a.sprite, false), c.isRectangleHit);
  EXPECT_EQ(a.sprite.CollidesWith(&b.sprite, true), c.isBoxHit);
  EXPECT_EQ(b.sprite.CollidesWith(&a.sprite, true), c.isBoxHit);
}

// Rectangles must overlap to hit, while boxes also hit when they only touch, as at x 32 in the
// first row. Rotation counts double: at 45 the 64 x 16 bar stands upright about (32, 8) and covers
// 24..40 x -24..40, so a box at y -20 is hit and one at -40, ending at -32, is not. Zoom 2 spreads
// a 16 wide frame from 0..16 to -8..24, which reaches x 22 but not 24.5.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SpriteCollision,
    ::testing::Values(
        CollisionCase{"SharedVerticalEdge", {32, 32, 0, 0}, {32, 32, 32, 0}, false, true},
        CollisionCase{"HalfPixelOverlap", {32, 32, 0, 0}, {32, 32, 31.5f, 0}, true, true},
        CollisionCase{"JustApart", {32, 32, 0, 0}, {32, 32, 32.001f, 0}, false, false},
        CollisionCase{"SharedHorizontalEdge", {32, 32, 0, 0}, {32, 32, 0, 32}, false, true},
        CollisionCase{"TurnedBarReachesUp", {64, 16, 0, 0, 45.0f}, {8, 8, 28, -20}, false, true},
        CollisionCase{"UnturnedBarStaysLow", {64, 16, 0, 0}, {8, 8, 28, -20}, false, false},
        CollisionCase{"TurnedBarTooShort", {64, 16, 0, 0, 45.0f}, {8, 8, 28, -40}, false, false},
        CollisionCase{"DiamondTipReaches", {32, 32, 0, 0, 22.5f}, {8, 8, 34, 12}, false, true},
        CollisionCase{"DiamondSideMisses", {32, 32, 0, 0, 22.5f}, {8, 8, 36, 0}, false, false},
        CollisionCase{"NegativeRotationDiamond", {32, 32, 0, 0, -22.5f}, {8, 8, 34, 12}, false, true},
        CollisionCase{"BothTurnedCrossing", {64, 8, 0, 0, 22.5f}, {64, 8, 0, 0, -22.5f}, true, true},
        CollisionCase{"StretchReachesBeyondFrame", {16, 16, 0, 0, 0.0f, 2.0f}, {8, 8, 22, 4}, false, true},
        CollisionCase{"StretchStillShort", {16, 16, 0, 0, 0.0f, 2.0f}, {8, 8, 24.5f, 4}, false, false},
        // A 33 wide frame has a half of 16: it ends at 32, not 33.
        CollisionCase{"OddFrameTouches", {132, 32, 0, 0, 0.0f, 1.0f, 33}, {32, 32, 32, 0}, true, true},
        CollisionCase{"OddFrameHalfIsWhole", {132, 32, 0, 0, 0.0f, 1.0f, 33}, {32, 32, 32.5f, 0}, true, false}),
    [](const ::testing::TestParamInfo<CollisionCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SpriteCollisionRectangle, UsesTheDefinedRectangleAndPlacement) {
  Blank image(32, 32);
  Sprite sprite;
  sprite.SetImage(&image, 0, 0);
  sprite.SetPosition(100.0f, 50.0f);
  sprite.DefineCollisionRectangle(8.0f, 8.0f, 16.0f, 16.0f); // covers 108..124 x 58..74
  const wsp::Rectangle probe{0.0f, 0.0f, 4.0f, 4.0f};
  struct Probe {
    float x, y;
    bool isHit;
  };
  // The 4 wide probe at 104 ends at 108 and only touches; at 104.5 it reaches 108.5 and hits.
  const Probe probes[] = {{104.0f, 58.0f, false}, {104.5f, 58.0f, true},  {124.0f, 70.0f, false}, {123.5f, 70.0f, true},
                          {110.0f, 54.0f, false}, {110.0f, 74.0f, false}, {110.0f, 73.9f, true}};
  for (const Probe& p : probes) {
    EXPECT_EQ(sprite.CollidesWith(&probe, p.x, p.y), p.isHit) << p.x << "," << p.y;
  }
  // The rectangle's own offset is added to the place: 10 + 94.5 = 104.5.
  const wsp::Rectangle offsetProbe{10.0f, 0.0f, 4.0f, 4.0f};
  EXPECT_TRUE(sprite.CollidesWith(&offsetProbe, 94.5f, 58.0f));
}

TEST(SpriteCollisionRectangle, IgnoresRotationAndStretch) {
  Blank image(64, 16);
  Sprite bar;
  bar.SetImage(&image, 0, 0);
  bar.SetRotation(45.0f);
  bar.SetZoom(3.0f);
  const wsp::Rectangle probe{0.0f, 0.0f, 8.0f, 8.0f};
  // Turned upright, the bar would cover this probe, but the frame is taken as 0..64 x 0..16 and
  // the probe ends at y -12.
  EXPECT_FALSE(bar.CollidesWith(&probe, 28.0f, -20.0f));
  EXPECT_TRUE(bar.CollidesWith(&probe, 60.0f, 10.0f));
}

TEST(SpriteCollisionNull, IsNeverAHit) {
  Blank image(32, 32);
  Sprite sprite;
  sprite.SetImage(&image, 0, 0);
  EXPECT_FALSE(sprite.CollidesWith(static_cast<const wsp::Rectangle*>(nullptr), 0.0f, 0.0f));
  EXPECT_FALSE(sprite.CollidesWith(static_cast<const Sprite*>(nullptr), false));
  EXPECT_FALSE(sprite.CollidesWith(static_cast<const Sprite*>(nullptr), true));
}

} // namespace
