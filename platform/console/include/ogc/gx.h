// The graphics processor of the host console: a deterministic software
// implementation of the state that the sprite engine sets.
//
// Supported: one vertex format (position x y f32, colour RGBA8, texture s t f32,
// sent directly), one position matrix, an orthographic projection, viewport and
// scissor, texture map 0 with RGBA8 tiled textures, clamp wrapping, nearest or
// bilinear filtering, the modulate stage, normal and additive blending, the depth
// test, the display copy with clear, and the texture cache. Quads are drawn as
// two triangles with pixel centres at +0.5 and a top-left fill rule. State not
// listed here is accepted and ignored; an unsupported texture (another format, a
// null image, a side above 1024) or primitive draws nothing. The drawing buffer
// is 640 x 480 RGBA8. Single-threaded; call only between VIDEO_Init and the end
// of the program.
//
// Texture cache: a texture is read from memory at its first use and drawn from
// the cached copy from then on. As on the console, bytes the processor writes
// into texture memory reach the graphics processor only once written back with
// DCFlushRange, and are read at the texture's next use once GX_InvalidateTexAll
// has also been called since it was cached (before or after the write-back).
//
// Arithmetic (deterministic, the same on every host): texture coordinates in
// 1/65536 texel, bilinear weights in 1/64 (vertical pair first, each step
// rounded to 8 bits); modulate and blending round x / 255 to nearest. Normal blending
// gives colour src * a + dst * (1 - a) and alpha a + dst_a * (1 - a); additive
// gives colour dst + src * a and alpha dst_a + a, saturating at 255. With
// GX_SetAlphaUpdate(GX_FALSE) the drawing buffer's alpha is kept. The display
// copy writes framebuffers opaque (alpha 255).
#pragma once

#include "ogc/gctypes.h"
#include "ogc/gu.h"

struct GXColor {
  u8 r;
  u8 g;
  u8 b;
  u8 a;
};

// Texture object: a description of one texture, filled by GX_InitTexObj*.
struct GXTexObj {
  void* image;
  u16 width;
  u16 height;
  u8 format;
  u8 wrapS;
  u8 wrapT;
  u8 mipmap;
  u8 minFilter;
  u8 magFilter;
};

#define GX_FALSE 0
#define GX_TRUE 1
#define GX_DISABLE 0
#define GX_ENABLE 1

// Pixel formats of the drawing buffer and depth compression.
#define GX_PF_RGB8_Z24 0
#define GX_PF_RGBA6_Z24 1
#define GX_PF_RGB565_Z16 2
#define GX_ZC_LINEAR 0

#define GX_CULL_NONE 0
#define GX_CULL_FRONT 1
#define GX_CULL_BACK 2
#define GX_CULL_ALL 3

#define GX_GM_1_0 0
#define GX_GM_1_7 1
#define GX_GM_2_2 2

// Vertex attributes, their description types and formats.
#define GX_VA_PTNMTXIDX 0
#define GX_VA_POS 9
#define GX_VA_NRM 10
#define GX_VA_CLR0 11
#define GX_VA_CLR1 12
#define GX_VA_TEX0 13
#define GX_NONE 0
#define GX_DIRECT 1
#define GX_INDEX8 2
#define GX_INDEX16 3
#define GX_VTXFMT0 0
#define GX_POS_XY 0
#define GX_POS_XYZ 1
#define GX_TEX_S 0
#define GX_TEX_ST 1
#define GX_CLR_RGB 0
#define GX_CLR_RGBA 1
#define GX_U8 0
#define GX_S8 1
#define GX_U16 2
#define GX_S16 3
#define GX_F32 4
#define GX_RGB565 0
#define GX_RGB8 1
#define GX_RGBX8 2
#define GX_RGBA4 3
#define GX_RGBA6 4
#define GX_RGBA8 5

// Colour channels, lighting and texture coordinate generation.
#define GX_COLOR0 0
#define GX_ALPHA0 2
#define GX_COLOR0A0 4
#define GX_COLORNULL 0xff
#define GX_SRC_REG 0
#define GX_SRC_VTX 1
#define GX_LIGHTNULL 0
#define GX_DF_NONE 0
#define GX_AF_NONE 2
#define GX_TEXCOORD0 0
#define GX_TEXCOORDNULL 0xff
#define GX_TEXMAP0 0
#define GX_TEXMAP_NULL 0xff
#define GX_TG_MTX2x4 1
#define GX_TG_TEX0 4
#define GX_IDENTITY 60
#define GX_TEVSTAGE0 0
#define GX_MODULATE 0
#define GX_DECAL 1
#define GX_BLEND 2
#define GX_REPLACE 3
#define GX_PASSCLR 4

// Matrices.
#define GX_PNMTX0 0
#define GX_PERSPECTIVE 0
#define GX_ORTHOGRAPHIC 1

// Blending and depth.
#define GX_BM_NONE 0
#define GX_BM_BLEND 1
#define GX_BM_LOGIC 2
#define GX_BM_SUBTRACT 3
#define GX_BL_ZERO 0
#define GX_BL_ONE 1
#define GX_BL_SRCCLR 2
#define GX_BL_INVSRCCLR 3
#define GX_BL_SRCALPHA 4
#define GX_BL_INVSRCALPHA 5
#define GX_BL_DSTALPHA 6
#define GX_BL_INVDSTALPHA 7
#define GX_LO_CLEAR 0
#define GX_NEVER 0
#define GX_LESS 1
#define GX_EQUAL 2
#define GX_LEQUAL 3
#define GX_GREATER 4
#define GX_NEQUAL 5
#define GX_GEQUAL 6
#define GX_ALWAYS 7

// Primitives.
#define GX_QUADS 0x80
#define GX_TRIANGLES 0x90

// Textures.
#define GX_TF_RGBA8 0x6
#define GX_CLAMP 0
#define GX_REPEAT 1
#define GX_MIRROR 2
#define GX_NEAR 0
#define GX_LINEAR 1
#define GX_ANISO_1 0

void GX_Init(void* base, u32 size);
void GX_SetCopyClear(GXColor color, u32 zvalue);
f32 GX_GetYScaleFactor(u16 efbHeight, u16 xfbHeight);
// Returns the number of framebuffer lines that the display copy produces.
u32 GX_SetDispCopyYScale(f32 yscale);
void GX_SetViewport(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ);
void GX_SetScissor(u32 xOrigin, u32 yOrigin, u32 wd, u32 ht);
void GX_SetScissorBoxOffset(s32 xoffset, s32 yoffset);
void GX_SetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht);
void GX_SetDispCopyDst(u16 wd, u16 ht);
void GX_SetCopyFilter(u8 aa, u8 sample_pattern[12][2], u8 vf, u8 vfilter[7]);
void GX_SetFieldMode(u8 field_mode, u8 half_aspect_ratio);
void GX_SetPixelFmt(u8 pix_fmt, u8 z_fmt);
void GX_SetCullMode(u8 mode);
// Copies the drawing buffer into the framebuffer fb; with clear, then resets the
// drawing buffer to the copy-clear colour and depth.
void GX_CopyDisp(void* dest, u8 clear);
void GX_SetDispCopyGamma(u8 gamma);
void GX_ClearVtxDesc();
void GX_SetVtxDesc(u8 attr, u8 type);
void GX_SetVtxAttrFmt(u8 vtxfmt, u32 vtxattr, u32 comptype, u32 compsize, u32 frac);
void GX_SetNumChans(u8 num);
void GX_SetChanCtrl(s32 channel, u8 enable, u8 ambsrc, u8 matsrc, u8 litmask, u8 diff_fn, u8 attn_fn);
void GX_SetNumTexGens(u32 nr);
void GX_SetTevOp(u8 tevstage, u8 mode);
void GX_SetTevOrder(u8 tevstage, u8 texcoord, u32 texmap, u8 color);
void GX_SetTexCoordGen(u16 texcoord, u32 tgen_typ, u32 tgen_src, u32 mtxsrc);
// Empties the texture cache: textures are read afresh from memory at their next use.
void GX_InvalidateTexAll();
void GX_LoadPosMtxImm(Mtx mt, u32 pnidx);
void GX_LoadProjectionMtx(Mtx44 mt, u8 type);
void GX_SetBlendMode(u8 type, u8 src_fact, u8 dst_fact, u8 op);
void GX_SetAlphaUpdate(u8 enable);
void GX_SetColorUpdate(u8 enable);
void GX_SetZMode(u8 enable, u8 func, u8 update_enable);
void GX_DrawDone();
void GX_AbortFrame();
void GX_Flush();
// Describes a texture with bilinear filtering; width and height are 16-bit.
void GX_InitTexObj(GXTexObj* obj, void* img_ptr, u16 wd, u16 ht, u8 fmt, u8 wrap_s, u8 wrap_t, u8 mipmap);
void GX_InitTexObjLOD(GXTexObj* obj, u8 minfilt, u8 magfilt, f32 minlod, f32 maxlod, f32 lodbias, u8 biasclamp,
                      u8 edgelod, u8 maxaniso);
void GX_LoadTexObj(GXTexObj* obj, u8 mapid);
void GX_Begin(u8 primitive, u8 vtxfmt, u16 vtxcnt);
void GX_Position2f32(f32 x, f32 y);
void GX_Color4u8(u8 r, u8 g, u8 b, u8 a);
void GX_TexCoord2f32(f32 s, f32 t);
void GX_End();
