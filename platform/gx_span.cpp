// Span kernels of the software graphics processor: sample, modulate and blend
// one run of pixels on a row. The scalar path is the reference; DrawSpan may
// take a vector path that must give the very same pixels. Depends on
// gx_internal.h only.
#include "gx_internal.h"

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

void DrawSpan(const Texture& tex, const Span& span) {
  DrawSpanScalar(tex, span);
}

} // namespace host::gx
