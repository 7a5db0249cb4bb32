// Span kernels of the software graphics processor: sample, modulate and blend
// one run of pixels on a row. DrawSpanScalar is the reference; DrawSpan takes an
// AVX2 path when the processor has it (chosen at run time, so the build stays
// portable) that gives the very same pixels: all arithmetic is integer and in
// the same order. Setting PLINKHAVEN_GX_SCALAR in the environment forces the
// reference path. Depends on gx_internal.h only.
//
// The vector path's main case is a span along which the texture row does not
// change (every unrotated sprite): the two texture rows are blended vertically
// once into a scratch row, which the pixels then read with permutes instead of
// gathers. Pixels whose texels all lie in clear blocks are skipped.
#include "console/gx/gx_internal.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GX_HAVE_AVX2_PATH 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define GX_HAVE_WASM_PATH 1
#endif

namespace host::gx {

void DrawSpanScalar(const Texture& tex, const Span& span) {
  int32_t u = span.u;
  int32_t v = span.v;
  const bool isWhite = (span.colour & 0x00FFFFFFu) == 0x00FFFFFFu;
  const uint32_t alpha = Channel(span.colour, 3);
  for (int i = 0; i < span.count; ++i, u += span.du, v += span.dv) {
    const uint32_t texel = span.isBilinear ? SampleBilinear(tex, u, v) : SampleNearest(tex, u, v);
    uint32_t src = 0;
    if (isWhite) {
      // Modulating by 255 keeps a channel exactly.
      src = (texel & 0x00FFFFFFu) | Div255(Channel(texel, 3) * alpha) << 24;
    } else {
      src = Modulate(texel, span.colour);
    }
    uint32_t& dst = span.dst[i];
    switch (span.blend) {
    case BlendKind::Replace:
      dst = src;
      break;
    case BlendKind::Normal:
      if (src >= 0xFF000000u) {
        dst = src; // opaque: the blend gives the source exactly
      } else if (src >= 0x01000000u) {
        dst = BlendNormal(src, dst);
      }
      break;
    case BlendKind::Add:
      if (src >= 0x01000000u) {
        dst = BlendAdd(src, dst);
      }
      break;
    }
  }
}

bool IsSpanClear(const Texture& tex, const Span& span) {
  if (tex.rowMask == nullptr || span.blend == BlendKind::Replace || !span.isBilinear || span.dv != 0) {
    return false;
  }
  // The rows the bilinear samples read.
  const int y = ClampBilinear(span.v, tex.height) >> 16;
  return (tex.rowMask[y] | tex.rowMask[y + 1]) == 0;
}

#if defined(GX_HAVE_AVX2_PATH) || defined(GX_HAVE_WASM_PATH)
namespace {

// value limited to lo .. hi.
int32_t ClampFixed(int64_t value, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

// Bits of the 16-texel blocks that texel columns first..last (clamped) fall in.
inline __attribute__((always_inline)) uint64_t BlockBits(int first, int last, int width) {
  first = std::clamp(first, 0, width - 1) >> 4;
  last = std::clamp(last, 0, width - 1) >> 4;
  const uint64_t upTo = last >= 63 ? ~uint64_t{0} : (uint64_t{1} << (last + 1)) - 1;
  return upTo & ~((uint64_t{1} << first) - 1);
}

// Whether either end of texel columns first..last (clamped) lies in a marked
// block: enough for runs of at most 17 texels, which touch two blocks at most.
inline __attribute__((always_inline)) bool IsEitherEndMarked(uint64_t marks, int first, int last, int width) {
  const int firstBlock = std::max(first, 0) >> 4;
  const int lastBlock = std::min(last, width - 1) >> 4;
  return (((marks >> firstBlock) | (marks >> lastBlock)) & 1) != 0;
}

// The scalar part of a span's shading, the same for every vector width.
struct ShaderFlags {
  bool isWhiteOpaque = false;
  bool isSolid = false; // every pixel comes out opaque and replaces the frame
  BlendKind blend = BlendKind::Normal;
};

inline __attribute__((always_inline)) ShaderFlags MakeShaderFlags(const Texture& tex, const Span& span) {
  ShaderFlags flags;
  flags.isWhiteOpaque = span.colour == 0xFFFFFFFFu;
  flags.isSolid = flags.isWhiteOpaque && tex.isOpaque && span.blend != BlendKind::Add;
  flags.blend = span.blend;
  return flags;
}

// What a bilinear span along one texture row pair needs before any vector work:
// the two rows and their vertical weight, the 16-texel blocks worth reading, and
// the texel columns lo .. hi that its pixels read (blended vertically into a
// scratch row, which the pixels then read without gathers).
struct RowPairSetUp {
  int32_t maxU = 0;
  uint32_t fv = 0; // vertical weight, 0 on a texel row
  const uint32_t* row0 = nullptr;
  const uint32_t* row1 = nullptr;
  bool isSkipping = false;   // clear blocks may be skipped (not when replacing)
  uint64_t visible = 0;      // blocks of either row with a texel that is not clear
  uint64_t needed = 0;       // blocks to blend vertically: visible ones and their neighbours
  int lo = 0, hi = 0;        // texel columns read, lo >= -1 and hi <= width
  bool isNarrowStep = false; // at most one texel a pixel: neighbouring pixels read neighbouring texels
  bool isInside = false;     // both ends inside the texture's columns: no pixel between them clamps
};

inline __attribute__((always_inline)) RowPairSetUp SetUpRowPair(const Texture& tex, const Span& span) {
  RowPairSetUp rp;
  rp.maxU = (tex.width - 1) * kFixedOne;
  const int32_t v = ClampBilinear(span.v, tex.height);
  const int y = v >> 16;
  rp.fv = WeightOf(v);
  rp.row0 = tex.origin + static_cast<std::ptrdiff_t>(y) * tex.pitch;
  rp.row1 = rp.row0 + tex.pitch;
  rp.isSkipping = tex.rowMask && span.blend != BlendKind::Replace;
  rp.visible = rp.isSkipping ? tex.rowMask[y] | tex.rowMask[y + 1] : ~uint64_t{0};
  const int64_t uEnd = int64_t{span.u} + int64_t{span.du} * (span.count - 1);
  const int32_t uFirst = ClampFixed(span.u, -kFixedOne, rp.maxU);
  const int32_t uLast = ClampFixed(uEnd, -kFixedOne, rp.maxU);
  rp.lo = std::min(uFirst, uLast) >> 16;
  rp.hi = (std::max(uFirst, uLast) >> 16) + 1;
  rp.isNarrowStep = span.du >= -kFixedOne && span.du <= kFixedOne;
  rp.isInside = std::min<int64_t>(span.u, uEnd) >= -kFixedOne && std::max<int64_t>(span.u, uEnd) <= rp.maxU;
  // A pixel on a block edge reads both blocks.
  rp.needed =
      rp.isNarrowStep && rp.visible != ~uint64_t{0} ? rp.visible | rp.visible << 1 | rp.visible >> 1 : ~uint64_t{0};
  return rp;
}

// Room for the scratch row of columns texels and `slack` more for the vector
// accesses past its end; kept from span to span, so growing is rare. One for the
// program, as the graphics processor's state is (and the browser build has no
// thread-local storage).
inline uint32_t* ScratchRow(int columns, int slack) {
  static std::vector<uint32_t> scratch;
  const std::size_t size = static_cast<std::size_t>(columns) + static_cast<std::size_t>(slack);
  if (scratch.size() < size) {
    scratch.resize(size);
  }
  return scratch.data();
}

// Whether pixels reading texel columns first .. last show nothing: every block
// they touch is clear.
inline __attribute__((always_inline)) bool IsClearRun(const RowPairSetUp& rp, int first, int last, int width) {
  return rp.isNarrowStep ? !IsEitherEndMarked(rp.visible, first, last, width)
                         : (BlockBits(first, last, width) & rp.visible) == 0;
}

} // namespace
#endif

#ifdef GX_HAVE_AVX2_PATH
namespace {

#define GX_AVX2 __attribute__((target("avx2")))
#define GX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// round(x / 255) on 16-bit lanes, exact for x <= 255 * 255.
GX_AVX2 inline __m256i Div255x16(__m256i x) {
  const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Byte pairs (a, b) times byte weight pairs (one - f, f), summed, rounded and
// shifted down: (a (64 - f) + b f + 32) >> 6 on 16-bit lanes (mulhrs by 512
// rounds exactly so for the non-negative sums, at most 255 * 64).
GX_AVX2 inline __m256i LerpBytes(__m256i interleaved, __m256i weights) {
  return _mm256_mulhrs_epi16(_mm256_maddubs_epi16(interleaved, weights), _mm256_set1_epi16(1 << (15 - kWeightBits)));
}

// A value per pixel (32-bit lanes, below 2^16) spread over the pixel's four
// 16-bit channel lanes, matching the byte unpacks of the pixels.
GX_AVX2 inline void Spread(__m256i perPixel, __m256i& lo, __m256i& hi) {
  const __m256i twice = _mm256_or_si256(perPixel, _mm256_slli_epi32(perPixel, 16));
  lo = _mm256_unpacklo_epi32(twice, twice);
  hi = _mm256_unpackhi_epi32(twice, twice);
}

// Eight pixels a and b blended by a weight per pixel (0 .. 63).
GX_AVX2 inline __m256i LerpPixels(__m256i a, __m256i b, __m256i weight) {
  const __m256i pair =
      _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), weight), _mm256_slli_epi32(weight, 8));
  __m256i wLo, wHi;
  Spread(pair, wLo, wHi);
  const __m256i lo = LerpBytes(_mm256_unpacklo_epi8(a, b), wLo);
  const __m256i hi = LerpBytes(_mm256_unpackhi_epi8(a, b), wHi);
  return _mm256_packus_epi16(lo, hi);
}

// Eight pixels a and b blended by one weight pair (see WeightPair).
GX_AVX2 inline __m256i LerpPixelsUniform(__m256i a, __m256i b, __m256i weightPair) {
  const __m256i lo = LerpBytes(_mm256_unpacklo_epi8(a, b), weightPair);
  const __m256i hi = LerpBytes(_mm256_unpackhi_epi8(a, b), weightPair);
  return _mm256_packus_epi16(lo, hi);
}

// The byte pair (one - f, f) in every 16-bit lane.
GX_AVX2 inline __m256i WeightPair(uint32_t f) {
  return _mm256_set1_epi16(static_cast<short>((kWeightOne - f) | f << 8));
}

struct Shader : ShaderFlags {
  __m256i colourLo, colourHi; // vertex colour on 16-bit lanes
};

// Texel times vertex colour, then blended into the eight pixels at dst (the
// first `valid` of them).
GX_AVX2_INLINE void ShadeAndStore(const Shader& sh, __m256i src, uint32_t* dst, int valid) {
  if (sh.isSolid && valid >= 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), src);
    return;
  }
  const __m256i zero = _mm256_setzero_si256();
  if (!sh.isWhiteOpaque) {
    const __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(src, zero), sh.colourLo));
    const __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(src, zero), sh.colourHi));
    src = _mm256_packus_epi16(lo, hi);
  }
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const bool isFull = valid >= 8;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i storeMask = _mm256_cmpgt_epi32(_mm256_set1_epi32(valid), lanes);
  auto* out = reinterpret_cast<__m256i*>(dst);
  if (sh.blend == BlendKind::Replace) {
    if (isFull) {
      _mm256_storeu_si256(out, src);
    } else {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), storeMask, src);
    }
    return;
  }
  const __m256i alpha = _mm256_and_si256(src, alphaBits);
  if (_mm256_testz_si256(alpha, alphaBits)) {
    return; // all clear: both blends leave the frame
  }
  __m256i result;
  if (sh.blend == BlendKind::Normal && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBits)) == -1) {
    result = src; // all opaque
  } else {
    const __m256i frame =
        isFull ? _mm256_loadu_si256(out) : _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), storeMask);
    // The alpha channel blends like a colour channel whose source value is 255.
    const __m256i srcFull = _mm256_or_si256(src, alphaBits);
    __m256i aLo, aHi;
    Spread(_mm256_srli_epi32(src, 24), aLo, aHi);
    const __m256i sLo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(srcFull, zero), aLo);
    const __m256i sHi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(srcFull, zero), aHi);
    if (sh.blend == BlendKind::Normal) {
      const __m256i all = _mm256_set1_epi16(255);
      const __m256i dLo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(frame, zero), _mm256_sub_epi16(all, aLo));
      const __m256i dHi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(frame, zero), _mm256_sub_epi16(all, aHi));
      result = _mm256_packus_epi16(Div255x16(_mm256_add_epi16(sLo, dLo)), Div255x16(_mm256_add_epi16(sHi, dHi)));
    } else {
      result = _mm256_adds_epu8(frame, _mm256_packus_epi16(Div255x16(sLo), Div255x16(sHi)));
    }
  }
  if (isFull) {
    _mm256_storeu_si256(out, result);
  } else {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), storeMask, result);
  }
}

// The per-span constants of ShadeAndStore.
GX_AVX2 Shader MakeShader(const Texture& tex, const Span& span) {
  Shader sh;
  static_cast<ShaderFlags&>(sh) = MakeShaderFlags(tex, span);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(span.colour));
  sh.colourLo = _mm256_unpacklo_epi8(colour, _mm256_setzero_si256());
  sh.colourHi = _mm256_unpackhi_epi8(colour, _mm256_setzero_si256());
  return sh;
}

// Per-lane u (or v) of pixels i .. i + 7, repeating the last valid pixel's value
// in lanes past the span's end so that no lane reads outside the texture.
GX_AVX2 inline __m256i LaneCoords(int32_t start, int32_t step, int i, int valid) {
  const __m256i lanes = _mm256_min_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(valid - 1));
  const __m256i offsets = _mm256_mullo_epi32(_mm256_add_epi32(lanes, _mm256_set1_epi32(i)), _mm256_set1_epi32(step));
  return _mm256_add_epi32(_mm256_set1_epi32(start), offsets);
}

// The span with a constant texture row pair, bilinear.
GX_AVX2 void DrawRowBilinear(const Texture& tex, const Span& span) {
  const RowPairSetUp rp = SetUpRowPair(tex, span);
  if (rp.visible == 0) {
    return;
  }
  const int lo = rp.lo;
  // The scratch row: texels lo .. hi blended vertically, with slack for the
  // eight-wide reads past its end.
  const int columns = rp.hi - lo + 1;
  uint32_t* scratch = ScratchRow(columns, 16);
  // On a texel row the vertical blend is the row itself.
  const uint32_t* blended = rp.fv == 0 ? rp.row0 + lo : scratch;
  const __m256i weight = WeightPair(rp.fv);
  for (int c = 0; rp.fv != 0 && c < columns; c += 8) {
    const int texel = lo + c;
    if (rp.needed != ~uint64_t{0} && !IsEitherEndMarked(rp.needed, texel, texel + 7, tex.width)) {
      continue;
    }
    // Reads up to 7 texels past hi: still inside the padded rows or the next row.
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rp.row0 + texel));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rp.row1 + texel));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch + c), LerpPixelsUniform(a, b, weight));
  }

  const Shader sh = MakeShader(tex, span);
  const __m256i minU = _mm256_set1_epi32(-kFixedOne);
  const __m256i maxUv = _mm256_set1_epi32(rp.maxU);
  const __m256i fracMask = _mm256_set1_epi32(kWeightOne - 1);
  __m256i uRun = LaneCoords(span.u, span.du, 0, 8);
  const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(span.du) * 8u));
  for (int i = 0; i < span.count; i += 8, uRun = _mm256_add_epi32(uRun, uStep)) {
    const int valid = std::min(8, span.count - i);
    const __m256i lanes = valid == 8 ? uRun : LaneCoords(span.u, span.du, i, valid);
    const __m256i u = _mm256_min_epi32(_mm256_max_epi32(lanes, minU), maxUv);
    const __m256i column = _mm256_srai_epi32(u, 16);
    // Coordinates are monotone along the span: the end lanes bound the texels read.
    const int columnA = _mm256_cvtsi256_si32(column);
    const int columnB = _mm256_extract_epi32(column, 7);
    const int first = std::min(columnA, columnB);
    const int last = std::max(columnA, columnB) + 1;
    if (rp.isSkipping && IsClearRun(rp, first, last, tex.width)) {
      continue;
    }
    const __m256i index = _mm256_sub_epi32(column, _mm256_set1_epi32(lo));
    const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u, 16 - kWeightBits), fracMask);
    __m256i left, right;
    if (rp.isNarrowStep) {
      const int base = first - lo;
      const __m256i perm = _mm256_sub_epi32(index, _mm256_set1_epi32(base));
      left = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(blended + base)), perm);
      right =
          _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(blended + base + 1)), perm);
    } else {
      left = _mm256_i32gather_epi32(reinterpret_cast<const int*>(blended), index, 4);
      right = _mm256_i32gather_epi32(reinterpret_cast<const int*>(blended + 1), index, 4);
    }
    ShadeAndStore(sh, LerpPixels(left, right, fu), span.dst + i, valid);
  }
}

// Any span: four gathers a pixel (bilinear) or one (nearest).
GX_AVX2 void DrawGathered(const Texture& tex, const Span& span) {
  const Shader sh = MakeShader(tex, span);
  const __m256i fracMask = _mm256_set1_epi32(kWeightOne - 1);
  const __m256i pitch = _mm256_set1_epi32(tex.pitch);
  const auto* origin = reinterpret_cast<const int*>(tex.origin);
  for (int i = 0; i < span.count; i += 8) {
    const int valid = std::min(8, span.count - i);
    __m256i u = LaneCoords(span.u, span.du, i, valid);
    __m256i v = LaneCoords(span.v, span.dv, i, valid);
    __m256i src;
    if (span.isBilinear) {
      u = _mm256_min_epi32(_mm256_max_epi32(u, _mm256_set1_epi32(-kFixedOne)),
                           _mm256_set1_epi32((tex.width - 1) * kFixedOne));
      v = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(-kFixedOne)),
                           _mm256_set1_epi32((tex.height - 1) * kFixedOne));
      const __m256i offset =
          _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(v, 16), pitch), _mm256_srai_epi32(u, 16));
      const __m256i t00 = _mm256_i32gather_epi32(origin, offset, 4);
      const __m256i t10 = _mm256_i32gather_epi32(origin + 1, offset, 4);
      const __m256i t01 = _mm256_i32gather_epi32(origin + tex.pitch, offset, 4);
      const __m256i t11 = _mm256_i32gather_epi32(origin + tex.pitch + 1, offset, 4);
      const __m256i fv = _mm256_and_si256(_mm256_srli_epi32(v, 16 - kWeightBits), fracMask);
      const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u, 16 - kWeightBits), fracMask);
      src = LerpPixels(LerpPixels(t00, t01, fv), LerpPixels(t10, t11, fv), fu);
    } else {
      const __m256i half = _mm256_set1_epi32(kFixedOne / 2);
      const __m256i zero = _mm256_setzero_si256();
      const __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(u, half), 16), zero),
                                         _mm256_set1_epi32(tex.width - 1));
      const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(v, half), 16), zero),
                                         _mm256_set1_epi32(tex.height - 1));
      src = _mm256_i32gather_epi32(origin, _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), x), 4);
    }
    ShadeAndStore(sh, src, span.dst + i, valid);
  }
}

// The vector path: the scratch-row kernel where it applies, gathers elsewhere.
GX_AVX2 void DrawSpanAvx2(const Texture& tex, const Span& span) {
  if (span.isBilinear && span.dv == 0) {
    DrawRowBilinear(tex, span);
  } else {
    DrawGathered(tex, span);
  }
}

// Decided once: the processor has AVX2 and the reference path is not forced.
bool IsAvx2Usable() {
  static const bool isUsable = __builtin_cpu_supports("avx2") && std::getenv("PLINKHAVEN_GX_SCALAR") == nullptr;
  return isUsable;
}

} // namespace

void DrawSpan(const Texture& tex, const Span& span) {
  if (span.count <= 0) {
    return;
  }
  if (IsAvx2Usable()) {
    DrawSpanAvx2(tex, span);
  } else {
    DrawSpanScalar(tex, span);
  }
}

#elif defined(GX_HAVE_WASM_PATH)
namespace {

// WebAssembly's 128-bit vectors: four pixels at a time, the same integer
// arithmetic as the reference path. The main case only (a span with a constant
// texture row pair, bilinear: every unrotated sprite and background); the rest
// takes the reference path.

// round(x / 255) on 16-bit lanes, exact for x <= 255 * 255.
inline v128_t Div255x8(v128_t x) {
  const v128_t t = wasm_i16x8_add(x, wasm_i16x8_splat(128));
  return wasm_u16x8_shr(wasm_i16x8_add(t, wasm_u16x8_shr(t, 8)), 8);
}

// A value per pixel (32-bit lanes, below 2^16) spread over the pixel's four
// 16-bit channel lanes: pixels 0 and 1 (low), 2 and 3 (high), as the byte
// widenings of the pixels lie.
inline v128_t SpreadLow(v128_t perPixel) {
  return wasm_i8x16_shuffle(perPixel, perPixel, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
}
inline v128_t SpreadHigh(v128_t perPixel) {
  return wasm_i8x16_shuffle(perPixel, perPixel, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
}

// Four pixels a and b blended by one weight f (0 .. 63), as LerpPixels.
inline v128_t LerpPixelsUniform(v128_t a, v128_t b, uint32_t f) {
  const v128_t scaled = wasm_i16x8_splat(static_cast<int16_t>(f << (15 - kWeightBits)));
  const v128_t aLo = wasm_u16x8_extend_low_u8x16(a), aHi = wasm_u16x8_extend_high_u8x16(a);
  const v128_t lo =
      wasm_i16x8_add(aLo, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(wasm_u16x8_extend_low_u8x16(b), aLo), scaled));
  const v128_t hi =
      wasm_i16x8_add(aHi, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(wasm_u16x8_extend_high_u8x16(b), aHi), scaled));
  return wasm_u8x16_narrow_i16x8(lo, hi);
}

// Four pixels a and b blended by a weight per pixel (0 .. 63). The reference's
// (a (64 - f) + b f + 32) >> 6 is a + (((b - a) f + 32) >> 6), and the rounding
// multiply gives that last term exactly as ((b - a) (f << 9) + 2^14) >> 15, with
// one multiply a lane instead of two and no saturation (|b - a| <= 255).
inline v128_t LerpPixels(v128_t a, v128_t b, v128_t weight) {
  const v128_t scaled = wasm_i32x4_shl(weight, 15 - kWeightBits);
  const v128_t aLo = wasm_u16x8_extend_low_u8x16(a), aHi = wasm_u16x8_extend_high_u8x16(a);
  const v128_t lo = wasm_i16x8_add(
      aLo, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(wasm_u16x8_extend_low_u8x16(b), aLo), SpreadLow(scaled)));
  const v128_t hi = wasm_i16x8_add(
      aHi, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(wasm_u16x8_extend_high_u8x16(b), aHi), SpreadHigh(scaled)));
  return wasm_u8x16_narrow_i16x8(lo, hi);
}

struct Shader : ShaderFlags {
  v128_t colourLo, colourHi; // vertex colour on 16-bit lanes
};

Shader MakeShader(const Texture& tex, const Span& span) {
  Shader sh;
  static_cast<ShaderFlags&>(sh) = MakeShaderFlags(tex, span);
  const v128_t colour = wasm_i32x4_splat(static_cast<int32_t>(span.colour));
  sh.colourLo = wasm_u16x8_extend_low_u8x16(colour);
  sh.colourHi = wasm_u16x8_extend_high_u8x16(colour);
  return sh;
}

// Texel times vertex colour, then blended into the four pixels at dst (the
// first `valid` of them).
inline void ShadeAndStore(const Shader& sh, v128_t src, uint32_t* dst, int valid) {
  const bool isFull = valid >= 4;
  if (sh.isSolid && isFull) {
    wasm_v128_store(dst, src);
    return;
  }
  if (!sh.isWhiteOpaque) {
    const v128_t lo = Div255x8(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(src), sh.colourLo));
    const v128_t hi = Div255x8(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(src), sh.colourHi));
    src = wasm_u8x16_narrow_i16x8(lo, hi);
  }
  // The pixels past a short span's end are neither read nor written.
  alignas(16) uint32_t part[4] = {};
  const auto store = [&](v128_t pixels) {
    if (isFull) {
      wasm_v128_store(dst, pixels);
    } else {
      wasm_v128_store(part, pixels);
      std::copy_n(part, valid, dst);
    }
  };
  if (sh.blend == BlendKind::Replace) {
    store(src);
    return;
  }
  const v128_t alphaBits = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
  const v128_t alpha = wasm_v128_and(src, alphaBits);
  if (!wasm_v128_any_true(alpha)) {
    return; // all clear: both blends leave the frame
  }
  if (sh.blend == BlendKind::Normal && wasm_i32x4_all_true(wasm_i32x4_eq(alpha, alphaBits))) {
    store(src); // all opaque
    return;
  }
  v128_t frame;
  if (isFull) {
    frame = wasm_v128_load(dst);
  } else {
    std::copy_n(dst, valid, part);
    frame = wasm_v128_load(part);
  }
  // The alpha channel blends like a colour channel whose source value is 255.
  const v128_t srcFull = wasm_v128_or(src, alphaBits);
  const v128_t a = wasm_u32x4_shr(src, 24);
  const v128_t aLo = SpreadLow(a), aHi = SpreadHigh(a);
  const v128_t sLo = wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(srcFull), aLo);
  const v128_t sHi = wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(srcFull), aHi);
  if (sh.blend == BlendKind::Normal) {
    const v128_t all = wasm_i16x8_splat(255);
    const v128_t dLo = wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(frame), wasm_i16x8_sub(all, aLo));
    const v128_t dHi = wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(frame), wasm_i16x8_sub(all, aHi));
    store(wasm_u8x16_narrow_i16x8(Div255x8(wasm_i16x8_add(sLo, dLo)), Div255x8(wasm_i16x8_add(sHi, dHi))));
  } else {
    store(wasm_u8x16_add_sat(frame, wasm_u8x16_narrow_i16x8(Div255x8(sLo), Div255x8(sHi))));
  }
}

// Per-lane u of pixels i .. i + 3, repeating the last valid pixel's value in
// lanes past the span's end so that no lane reads outside the texture.
inline v128_t LaneCoords(int32_t start, int32_t step, int i, int valid) {
  const v128_t lanes = wasm_i32x4_min(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat(valid - 1));
  const v128_t offsets = wasm_i32x4_mul(wasm_i32x4_add(lanes, wasm_i32x4_splat(i)), wasm_i32x4_splat(step));
  return wasm_i32x4_add(wasm_i32x4_splat(start), offsets);
}

// Texels lo .. hi of the row pair blended vertically: on a texel row the row
// itself, otherwise a scratch row (with slack for the four-wide writes past its end).
const uint32_t* BlendVertically(const Texture& tex, const RowPairSetUp& rp) {
  if (rp.fv == 0) {
    return rp.row0 + rp.lo;
  }
  const int columns = rp.hi - rp.lo + 1;
  uint32_t* scratch = ScratchRow(columns, 8);
  for (int c = 0; c < columns; c += 4) {
    const int texel = rp.lo + c;
    if (rp.needed != ~uint64_t{0} && !IsEitherEndMarked(rp.needed, texel, texel + 3, tex.width)) {
      continue;
    }
    // Reads up to 3 texels past hi: still inside the padded rows or the next row.
    const v128_t a = wasm_v128_load(rp.row0 + texel);
    const v128_t b = wasm_v128_load(rp.row1 + texel);
    wasm_v128_store(scratch + c, LerpPixelsUniform(a, b, rp.fv));
  }
  return scratch;
}

// Four pixels' texels from the vertically blended row (`blended` holds texel
// columns lo on), blended horizontally: `u` is their clamped coordinates and
// `column` its texel columns, of which the end lanes' are column0 and column3.
inline __attribute__((always_inline)) v128_t SampleQuad(const RowPairSetUp& rp, const uint32_t* blended, v128_t u,
                                                        v128_t column, int column0, int column3) {
  const int lo = rp.lo;
  v128_t left, right;
  if (rp.isNarrowStep && column3 - column0 == 3) {
    // Steps of at most one texel that add up to three are steps of one: the
    // pixels read four neighbouring texels in order, as loaded.
    left = wasm_v128_load(blended + (column0 - lo));
    right = wasm_v128_load(blended + (column0 - lo) + 1);
  } else if (rp.isNarrowStep) {
    // The four pixels read at most five neighbouring texels: two loads, picked apart.
    const int first = std::min(column0, column3);
    const int base = first - lo;
    // Each lane's texel offset (0 .. 3) times four, in all four of its bytes, plus
    // the byte's place in the texel.
    const v128_t offset = wasm_i32x4_shl(wasm_i32x4_sub(column, wasm_i32x4_splat(first)), 2);
    const v128_t bytes =
        wasm_i8x16_add(wasm_i8x16_shuffle(offset, offset, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12),
                       wasm_i32x4_splat(0x03020100));
    left = wasm_i8x16_swizzle(wasm_v128_load(blended + base), bytes);
    right = wasm_i8x16_swizzle(wasm_v128_load(blended + base + 1), bytes);
  } else {
    const uint32_t* at = blended - lo;
    const int column1 = wasm_i32x4_extract_lane(column, 1);
    const int column2 = wasm_i32x4_extract_lane(column, 2);
    left = wasm_i32x4_make(static_cast<int32_t>(at[column0]), static_cast<int32_t>(at[column1]),
                           static_cast<int32_t>(at[column2]), static_cast<int32_t>(at[column3]));
    right = wasm_i32x4_make(static_cast<int32_t>(at[column0 + 1]), static_cast<int32_t>(at[column1 + 1]),
                            static_cast<int32_t>(at[column2 + 1]), static_cast<int32_t>(at[column3 + 1]));
  }
  const v128_t fu = wasm_v128_and(wasm_u32x4_shr(u, 16 - kWeightBits), wasm_i32x4_splat(kWeightOne - 1));
  return LerpPixels(left, right, fu);
}

// The span with a constant texture row pair, bilinear: the two rows blended
// vertically once into a scratch row, then the pixels' horizontal blends.
void DrawRowBilinear(const Texture& tex, const Span& span) {
  const RowPairSetUp rp = SetUpRowPair(tex, span);
  if (rp.visible == 0) {
    return;
  }
  const uint32_t* blended = BlendVertically(tex, rp);
  const Shader sh = MakeShader(tex, span);
  const v128_t minU = wasm_i32x4_splat(-kFixedOne);
  const v128_t maxUv = wasm_i32x4_splat(rp.maxU);
  // No pixel's coordinate needs clamping when the span's ends lie inside.
  const auto clamped = [&](v128_t lanes) {
    return rp.isInside ? lanes : wasm_i32x4_min(wasm_i32x4_max(lanes, minU), maxUv);
  };
  v128_t uRun = LaneCoords(span.u, span.du, 0, 4);
  const v128_t uStep = wasm_i32x4_splat(static_cast<int32_t>(static_cast<uint32_t>(span.du) * 4u));
  // Nothing to skip when every block the span reads has a visible texel.
  const bool isSkipping = rp.isSkipping && (BlockBits(rp.lo, rp.hi, tex.width) & ~rp.visible) != 0;
  int i = 0;
  // Eight pixels a turn, two quads, while eight remain: the work that is not
  // vector work (the look at the blocks read, the loop) is then done half as often.
  for (; i + 8 <= span.count; i += 8) {
    const v128_t uA = clamped(uRun);
    uRun = wasm_i32x4_add(uRun, uStep);
    const v128_t uB = clamped(uRun);
    uRun = wasm_i32x4_add(uRun, uStep);
    const v128_t columnA = wasm_i32x4_shr(uA, 16);
    const v128_t columnB = wasm_i32x4_shr(uB, 16);
    const int a0 = wasm_i32x4_extract_lane(columnA, 0);
    const int a3 = wasm_i32x4_extract_lane(columnA, 3);
    const int b0 = wasm_i32x4_extract_lane(columnB, 0);
    const int b3 = wasm_i32x4_extract_lane(columnB, 3);
    // Coordinates are monotone along the span: the end lanes bound the texels read
    // (at most nine neighbouring ones, when the steps are narrow).
    if (isSkipping && IsClearRun(rp, std::min(a0, b3), std::max(a0, b3) + 1, tex.width)) {
      continue;
    }
    ShadeAndStore(sh, SampleQuad(rp, blended, uA, columnA, a0, a3), span.dst + i, 4);
    ShadeAndStore(sh, SampleQuad(rp, blended, uB, columnB, b0, b3), span.dst + i + 4, 4);
  }
  for (; i < span.count; i += 4, uRun = wasm_i32x4_add(uRun, uStep)) {
    const int valid = std::min(4, span.count - i);
    const v128_t u = clamped(valid == 4 ? uRun : LaneCoords(span.u, span.du, i, valid));
    const v128_t column = wasm_i32x4_shr(u, 16);
    const int column0 = wasm_i32x4_extract_lane(column, 0);
    const int column3 = wasm_i32x4_extract_lane(column, 3);
    if (isSkipping && IsClearRun(rp, std::min(column0, column3), std::max(column0, column3) + 1, tex.width)) {
      continue;
    }
    ShadeAndStore(sh, SampleQuad(rp, blended, u, column, column0, column3), span.dst + i, valid);
  }
}

} // namespace

void DrawSpan(const Texture& tex, const Span& span) {
  if (span.count <= 0) {
    return;
  }
  if (span.isBilinear && span.dv == 0) {
    DrawRowBilinear(tex, span);
  } else {
    DrawSpanScalar(tex, span);
  }
}

#else

void DrawSpan(const Texture& tex, const Span& span) {
  DrawSpanScalar(tex, span);
}

#endif

} // namespace host::gx
