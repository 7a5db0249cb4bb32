// The span kernels' vector path against the scalar reference: identical pixels
// for every filter, blend and colour, over random textures and coordinates,
// including spans that run off the texture and clamp.
#include "console/gx/gx_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace host::gx;

struct Fixture {
  std::vector<uint32_t> texels;
  std::vector<uint64_t> masks;
  Texture tex;
  int boxY = 0, boxH = 0;
};

// A random texture with a repeated border, with a mix of opaque, transparent and
// partly transparent texels; with isSparse, clear but for one random rectangle.
Fixture RandomTexture(std::mt19937& rng, int w, int h, bool isSparse) {
  Fixture f;
  const int pitch = w + 2;
  f.texels.assign(static_cast<std::size_t>(pitch) * (h + 2) + 8, 0);
  const int boxX = static_cast<int>(rng() % w), boxY = static_cast<int>(rng() % h);
  const int boxW = 1 + static_cast<int>(rng() % 12), boxH = 1 + static_cast<int>(rng() % 6);
  uint32_t* origin = f.texels.data() + pitch + 1;
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = any(rng);
      const uint32_t kind = p % 4;
      if (kind == 0) {
        p |= 0xFF000000u;
      } else if (kind == 1) {
        p &= 0x00FFFFFFu;
      }
      const bool isInBox = x >= boxX && x < boxX + boxW && y >= boxY && y < boxY + boxH;
      if (isSparse && !isInBox) {
        p &= 0x00FFFFFFu; // clear, but with colour that bilinear edges must still blend
      }
      origin[y * pitch + x] = p;
    }
    origin[y * pitch - 1] = origin[y * pitch];
    origin[y * pitch + w] = origin[y * pitch + w - 1];
  }
  std::copy_n(origin - 1, pitch, origin - pitch - 1);
  std::copy_n(origin + (h - 1) * pitch - 1, pitch, origin + h * pitch - 1);
  f.boxY = boxY;
  f.boxH = boxH;
  f.tex = Texture{origin, w, h, pitch, false, nullptr};
  ComputeRowMasks(f.tex, f.masks);
  return f;
}

TEST(SpanKernels, VectorPathMatchesScalarReference) {
  std::mt19937 rng(12345);
  int changed = 0;
  const uint32_t colours[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF2080C0u, 0x01FFFFFFu, 0x7F103050u};
  for (int round = 0; round < 2000; ++round) {
    const int w = 4 * (1 + static_cast<int>(rng() % 40));
    const int h = 4 * (1 + static_cast<int>(rng() % 30));
    Fixture f = RandomTexture(rng, w, h, round % 4 == 1);
    Span span;
    span.count = 1 + static_cast<int>(rng() % 200);
    std::uniform_int_distribution<int32_t> start(-3 * kFixedOne, (w + 2) * kFixedOne);
    std::uniform_int_distribution<int32_t> step(-2 * kFixedOne, 2 * kFixedOne);
    span.u = start(rng);
    span.v = std::uniform_int_distribution<int32_t>(-3 * kFixedOne, (h + 2) * kFixedOne)(rng);
    span.du = step(rng) / (1 + static_cast<int32_t>(rng() % 8));
    span.dv = round % 2 ? 0 : step(rng) / 16;
    if (round % 4 == 1) {
      // Through the one visible rectangle (or just beside it).
      span.v = std::uniform_int_distribution<int32_t>((f.boxY - 1) * kFixedOne, (f.boxY + f.boxH) * kFixedOne)(rng);
    }
    span.colour = colours[round % 5];
    span.isBilinear = round % 3 != 0;
    span.blend = static_cast<BlendKind>(round % 3);

    std::vector<uint32_t> frame(span.count);
    std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
    for (uint32_t& p : frame) {
      p = any(rng);
    }
    std::vector<uint32_t> scalar = frame;
    std::vector<uint32_t> vector = frame;
    Span a = span;
    a.dst = scalar.data();
    DrawSpanScalar(f.tex, a);
    Span b = span;
    b.dst = vector.data();
    DrawSpan(f.tex, b);
    ASSERT_EQ(scalar, vector) << "round " << round;
    changed += scalar != frame ? 1 : 0;
  }
  // Guards the comparison itself: most spans must really draw something.
  EXPECT_GT(changed, 1000);
}

// A span the rasteriser skips as clear (it then leaves the row's pixels, and a
// row still to be filled, as they are) must be one the reference path leaves
// unchanged; spans through a sparse texture's visible rows and just beside them
// test the rows a bilinear sample blends.
TEST(SpanKernels, ASpanSaidClearDrawsNothing) {
  std::mt19937 rng(777);
  int saidClear = 0;
  int drawn = 0;
  for (int round = 0; round < 4000; ++round) {
    const int w = 4 * (1 + static_cast<int>(rng() % 40));
    const int h = 4 * (1 + static_cast<int>(rng() % 30));
    Fixture f = RandomTexture(rng, w, h, true);
    Span span;
    span.count = 1 + static_cast<int>(rng() % 200);
    span.u = std::uniform_int_distribution<int32_t>(-3 * kFixedOne, (w + 2) * kFixedOne)(rng);
    span.du = std::uniform_int_distribution<int32_t>(-kFixedOne, kFixedOne)(rng);
    span.v = std::uniform_int_distribution<int32_t>((f.boxY - 2) * kFixedOne, (f.boxY + f.boxH + 1) * kFixedOne)(rng);
    span.dv = 0;
    span.colour = round % 2 ? 0xFFFFFFFFu : 0x80FFFFFFu;
    span.blend = round % 3 == 0 ? BlendKind::Add : BlendKind::Normal;
    std::vector<uint32_t> frame(span.count, 0x40302010u);
    std::vector<uint32_t> after = frame;
    span.dst = after.data();
    DrawSpanScalar(f.tex, span);
    drawn += after != frame ? 1 : 0;
    if (IsSpanClear(f.tex, span)) {
      ++saidClear;
      ASSERT_EQ(after, frame) << "round " << round << ": said clear, but it draws";
    }
  }
  // Guards the check itself: both kinds of span must be common.
  EXPECT_GT(saidClear, 400);
  EXPECT_GT(drawn, 1000);
  // Replacing is never skipped, nor is a span that steps across texture rows.
  std::mt19937 again(1);
  Fixture f = RandomTexture(again, 16, 16, true);
  Span replace;
  replace.blend = BlendKind::Replace;
  replace.v = (f.boxY + f.boxH + 2) * kFixedOne;
  EXPECT_FALSE(IsSpanClear(f.tex, replace));
  Span slanted;
  slanted.dv = kFixedOne / 4;
  slanted.v = replace.v;
  EXPECT_FALSE(IsSpanClear(f.tex, slanted));
}

TEST(SpanKernels, Div255RoundsToNearest) {
  for (uint32_t x = 0; x <= 255u * 255u * 2; ++x) {
    const uint32_t expected = static_cast<uint32_t>(x / 255.0 + 0.5);
    ASSERT_EQ(Div255(x), expected) << x;
  }
}

} // namespace
