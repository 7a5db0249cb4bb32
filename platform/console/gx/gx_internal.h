// Private to platform/: the pieces of the software graphics processor that its
// source files share (texture cache, pixel arithmetic, span kernels).
//
// Pixels are packed in a uint32_t as they lie in memory, bytes r, g, b, a; the
// host is little-endian, so r is the low byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "pixel packing assumes a little-endian host");

namespace host::gx {

// ---- Texture cache -------------------------------------------------------

// One texture untiled into linear RGBA with a one-texel border that repeats the
// edge texels, so that clamped bilinear reads need no per-texel bounds checks.
// texel(x, y) for x in -1..width and y in -1..height is origin[y * pitch + x].
//
// rowMask (optional) tells where the texture is see-through: for rows -1..height
// at rowMask[y], bit k is set when texels 16k .. 16k + 15 of the row have any
// alpha above 0. Kernels skip pixels whose texels all lie in clear blocks.
struct Texture {
  const uint32_t* origin = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  bool isOpaque = false;             // every texel has alpha 255
  const uint64_t* rowMask = nullptr; // see above; null: no texel is known clear
  uint64_t generation = 0;           // new for every untiling: equal means the same texels
};

// Fills masks (height + 2 entries) for the texture and points tex.rowMask at them.
void ComputeRowMasks(Texture& tex, std::vector<uint64_t>& masks);

// The cached copy of the RGBA8-tiled texture at image (width x height), untiled
// from memory now if it is not cached. Null for an unsupported texture (other
// formats, a null image, a size of 0 or above 1024). Valid until the next
// InvalidateTextures or ResetTextureCache.
const Texture* AcquireTexture(const void* image, int width, int height, int format);
// Memory in [start, start + len) may have been written: cached textures in it
// are read afresh after the next InvalidateTextures.
void NoteMemoryFlushed(const void* start, std::size_t len);
// Drops the cached copies of textures whose memory was flushed since untiling.
void InvalidateTextures();
// Empties the cache completely.
void ResetTextureCache();
// Whether `bytes` bytes at a and b are the same, in vector steps (the browser
// build's C library compares a byte at a time): the cache's check of flushed
// memory, and the comparison of row logs.
bool SameBytes(const void* a, const void* b, std::size_t bytes);

// ---- Pixel arithmetic ----------------------------------------------------

// round(x / 255) for any x >= 0 (halves cannot occur: 255 is odd).
constexpr uint32_t Div255(uint32_t x) {
  return (x + 127) / 255;
}

constexpr uint32_t Channel(uint32_t pixel, int c) {
  return (pixel >> (8 * c)) & 0xFF;
}

constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

// Texture coordinates in 16.16 fixed point, in texel units with the texel
// centres on whole numbers (u = s * width - 0.5).
constexpr int32_t kFixedOne = 1 << 16;

// Bilinear weights use the top 6 bits of the fraction (64 steps a texel, which
// the vector path multiplies as bytes); the vertical pairs are blended first and
// rounded to 8 bits, then the horizontal pair.
constexpr int kWeightBits = 6;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

constexpr uint32_t WeightOf(int32_t fixed) {
  return static_cast<uint32_t>(fixed >> (16 - kWeightBits)) & (kWeightOne - 1);
}

// A fixed-point coordinate on a side of `texels` limited to where bilinear
// samples read: from one texel before the first (whose blend gives the edge
// texel) to the last.
constexpr int32_t ClampBilinear(int32_t fixed, int texels) {
  const int32_t last = (texels - 1) * kFixedOne;
  return fixed < -kFixedOne ? -kFixedOne : (fixed > last ? last : fixed);
}

inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  return (a * (kWeightOne - f) + b * f + kWeightOne / 2) >> kWeightBits;
}

// The texel at fixed-point (u, v), clamped to the texture's edges.
inline uint32_t SampleNearest(const Texture& tex, int32_t u, int32_t v) {
  int32_t x = (u + kFixedOne / 2) >> 16;
  int32_t y = (v + kFixedOne / 2) >> 16;
  x = x < 0 ? 0 : (x >= tex.width ? tex.width - 1 : x);
  y = y < 0 ? 0 : (y >= tex.height ? tex.height - 1 : y);
  return tex.origin[y * tex.pitch + x];
}

// The four texels around fixed-point (u, v) blended; outside the texture the
// edge texels repeat.
inline uint32_t SampleBilinear(const Texture& tex, int32_t u, int32_t v) {
  u = ClampBilinear(u, tex.width);
  v = ClampBilinear(v, tex.height);
  const int32_t x = u >> 16;
  const int32_t y = v >> 16;
  const uint32_t fu = WeightOf(u);
  const uint32_t fv = WeightOf(v);
  const uint32_t* row0 = tex.origin + y * tex.pitch + x;
  const uint32_t* row1 = row0 + tex.pitch;
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const uint32_t left = Lerp(Channel(row0[0], c), Channel(row1[0], c), fv);
    const uint32_t right = Lerp(Channel(row0[1], c), Channel(row1[1], c), fv);
    out |= Lerp(left, right, fu) << (8 * c);
  }
  return out;
}

// Texel times vertex colour, channel by channel.
inline uint32_t Modulate(uint32_t texel, uint32_t colour) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    out |= Div255(Channel(texel, c) * Channel(colour, c)) << (8 * c);
  }
  return out;
}

// Normal blending: colour src * a + dst * (1 - a); alpha a + dst_a * (1 - a).
inline uint32_t BlendNormal(uint32_t src, uint32_t dst) {
  const uint32_t a = Channel(src, 3);
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    out |= Div255(Channel(src, c) * a + Channel(dst, c) * (255 - a)) << (8 * c);
  }
  return out | Div255(255 * a + Channel(dst, 3) * (255 - a)) << 24;
}

// Additive blending: colour dst + src * a; alpha dst_a + a; both saturate at 255.
inline uint32_t BlendAdd(uint32_t src, uint32_t dst) {
  const uint32_t a = Channel(src, 3);
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t sum = Channel(dst, c) + Div255(Channel(src, c) * a);
    out |= (sum > 255 ? 255 : sum) << (8 * c);
  }
  const uint32_t alpha = Channel(dst, 3) + a;
  return out | (alpha > 255 ? 255 : alpha) << 24;
}

// ---- Span kernels --------------------------------------------------------

enum class BlendKind { Replace, Normal, Add };

// One run of pixels on a row with a constant vertex colour, the modulate stage,
// colour and alpha writes on and no depth test to make: the common case of
// every sprite. The texture coordinates of pixel i are (u + i * du, v + i * dv).
struct Span {
  uint32_t* dst = nullptr;
  int count = 0;
  int32_t u = 0, v = 0, du = 0, dv = 0;
  uint32_t colour = 0xFFFFFFFF;
  bool isBilinear = true;
  uint8_t unused[3] = {}; // named, so that equal spans have equal bytes (logs compare as bytes)
  BlendKind blend = BlendKind::Normal;
};
static_assert(std::has_unique_object_representations_v<Span>, "a span's bytes must tell it apart");

// ---- Logged drawing (gx.cpp) --------------------------------------------

// Draws now what was logged to draw from the texture (any texture when null):
// called before its texels change or go.
void SettleDrawingsFrom(const Texture* tex);
// The framebuffer at fb was just made: nothing that display copies put there
// earlier is in it.
void ForgetFramebuffer(const void* fb);

// Shades and writes one span; the vector and scalar paths give identical pixels.
void DrawSpan(const Texture& tex, const Span& span);
// Whether DrawSpan would leave every pixel of the span as it is, known without
// looking at them: a blend (not a replace) along one texture row pair whose two
// rows are clear. False for any other span, whatever it draws.
bool IsSpanClear(const Texture& tex, const Span& span);
// The portable one-pixel-at-a-time path, the reference for DrawSpan.
void DrawSpanScalar(const Texture& tex, const Span& span);

} // namespace host::gx
