// Small helpers for driving the host graphics processor in tests: the engine's
// fixed state, textures made in the test and tiled here, quads, pixel reads.
#pragma once

#include "host/video.h"
#include <gccore.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace gxtest {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << "," << int{c.a} << ")";
}

// A texture in the RGBA8 tile layout: 4 x 4 tiles, 32 bytes of (a, r) pairs then
// 32 bytes of (g, b) pairs, written independently of the processor's reader.
struct TiledTexture {
  int width = 0, height = 0;
  std::unique_ptr<uint8_t, decltype(&std::free)> bytes{nullptr, &std::free};
  GXTexObj obj{};

  void Set(int x, int y, Rgba c) {
    const int tile = (y / 4) * (width / 4) + x / 4;
    const int i = 4 * (y % 4) + x % 4;
    uint8_t* t = bytes.get() + tile * 64;
    t[2 * i] = c.a;
    t[2 * i + 1] = c.r;
    t[32 + 2 * i] = c.g;
    t[32 + 2 * i + 1] = c.b;
  }
};

inline std::unique_ptr<TiledTexture> MakeTexture(int w, int h, const std::function<Rgba(int, int)>& pixel) {
  auto tex = std::make_unique<TiledTexture>();
  tex->width = w;
  tex->height = h;
  tex->bytes.reset(static_cast<uint8_t*>(std::aligned_alloc(32, static_cast<std::size_t>(w) * h * 4)));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      tex->Set(x, y, pixel(x, y));
    }
  }
  DCFlushRange(tex->bytes.get(), w * h * 4);
  return tex;
}

inline std::unique_ptr<TiledTexture> SolidTexture(Rgba c, int w = 4, int h = 4) {
  return MakeTexture(w, h, [c](int, int) { return c; });
}

// Binds the texture, bilinear unless isNearest.
inline void Bind(TiledTexture& tex, bool isNearest = false) {
  GX_InitTexObj(&tex.obj, tex.bytes.get(), tex.width, tex.height, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  if (isNearest) {
    GX_InitTexObjLOD(&tex.obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_DISABLE, GX_DISABLE, GX_ANISO_1);
  }
  GX_LoadTexObj(&tex.obj, GX_TEXMAP0);
}

// Drawing coordinates as the engine sets them (y -37 .. 510 over the 480 lines),
// or, with isScreenSpace, one unit a pixel from the top-left corner.
inline void SetProjection(bool isScreenSpace) {
  Mtx44 projection;
  if (isScreenSpace) {
    guOrtho(projection, 0, 480, 0, 640, 0, 300);
  } else {
    guOrtho(projection, -37, 510, 0, 639, 0, 300);
  }
  GX_LoadProjectionMtx(projection, GX_ORTHOGRAPHIC);
}

inline void SetPositionMatrix(f32 z = 0.0f) {
  Mtx model;
  ps_guMtxIdentity(model);
  ps_guMtxTransApply(model, model, 0.0f, 0.0f, z);
  GX_LoadPosMtxImm(model, GX_PNMTX0);
}

// The engine's fixed state, with a screen-space projection unless asked otherwise.
inline void InitEngineState(bool isScreenSpace = true) {
  static void* fifo = std::aligned_alloc(32, 0x100000);
  GX_Init(fifo, 0x100000);
  GX_SetCopyClear(GXColor{0, 0, 0, 0}, 0x00FFFFFF);
  GX_SetViewport(0, 0, 640, 480, 0, 1);
  GX_SetScissor(0, 0, 640, 480);
  GX_SetCullMode(GX_CULL_NONE);
  GX_ClearVtxDesc();
  GX_SetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_SetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GX_SetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_SetNumChans(1);
  GX_SetNumTexGens(1);
  GX_SetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GX_SetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GX_InvalidateTexAll();
  SetPositionMatrix();
  SetProjection(isScreenSpace);
  GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GX_SetAlphaUpdate(GX_TRUE);
  GX_SetColorUpdate(GX_TRUE);
  GX_SetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

struct QuadCoords {
  f32 s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

// An axis-aligned quad from (x0, y0) to (x1, y1), vertices in the engine's order.
inline void DrawQuad(f32 x0, f32 y0, f32 x1, f32 y1, Rgba colour = {255, 255, 255, 255}, QuadCoords tc = {}) {
  GX_Begin(GX_QUADS, GX_VTXFMT0, 4);
  const f32 xs[4] = {x0, x1, x1, x0};
  const f32 ys[4] = {y0, y0, y1, y1};
  const f32 ss[4] = {tc.s0, tc.s1, tc.s1, tc.s0};
  const f32 ts[4] = {tc.t0, tc.t0, tc.t1, tc.t1};
  for (int i = 0; i < 4; ++i) {
    GX_Position2f32(xs[i], ys[i]);
    GX_Color4u8(colour.r, colour.g, colour.b, colour.a);
    GX_TexCoord2f32(ss[i], ts[i]);
  }
  GX_End();
}

inline Rgba PixelOf(const uint8_t* pixels, int x, int y) {
  const uint8_t* p = pixels + (static_cast<std::size_t>(y) * 640 + x) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

inline Rgba Drawn(int x, int y) {
  return PixelOf(host::DrawingBuffer(), x, y);
}

// The bounding box and count of drawing-buffer pixels with non-zero alpha.
struct Coverage {
  int count = 0;
  int left = 640, top = 480, right = -1, bottom = -1;
};

inline Coverage CoverageOfDrawing() {
  Coverage c;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (Drawn(x, y).a != 0) {
        ++c.count;
        c.left = std::min(c.left, x);
        c.right = std::max(c.right, x);
        c.top = std::min(c.top, y);
        c.bottom = std::max(c.bottom, y);
      }
    }
  }
  return c;
}

} // namespace gxtest
