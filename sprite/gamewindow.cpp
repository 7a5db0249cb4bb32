// The game window: brings up video and the fixed 2D drawing state, and presents
// one frame per Flush by double buffering. Depends on the console's video,
// graphics and system calls; main thread only.
#include "gamewindow.h"

#include <cstdlib>
#include <cstring>

namespace wsp {

namespace {
constexpr u32 kFifoSize = 0x100000;
// The drawing area that every mode shows whole: x 0..639, y -37..510.
constexpr f32 kViewTop = -37.0f;
constexpr f32 kViewBottom = 510.0f;
constexpr f32 kViewLeft = 0.0f;
constexpr f32 kViewRight = 639.0f;
constexpr f32 kViewNear = 0.0f;
constexpr f32 kViewFar = 300.0f;
} // namespace

u32 GameWindow::_width = 0;
u32 GameWindow::_height = 0;
bool GameWindow::_initialized = false;
Image* GameWindow::_lastimage = nullptr;
bool GameWindow::_lastimagebilinear = false;

GameWindow::GameWindow() : _frameBuffer{nullptr, nullptr}, _fb(0), _first(true), _rmode(nullptr), _gp_fifo(nullptr) {}

GameWindow::~GameWindow() {
  StopVideo();
}

bool GameWindow::IsInitialized() {
  return _initialized;
}
u32 GameWindow::GetWidth() {
  return _width;
}
u32 GameWindow::GetHeight() {
  return _height;
}

void GameWindow::InitVideo() {
  if (_initialized) {
    return;
  }
  VIDEO_Init();
  _rmode = VIDEO_GetPreferredMode(nullptr);
  if (_rmode == nullptr) {
    exit(0);
  }
  _frameBuffer[0] = MEM_K0_TO_K1(SYS_AllocateFramebuffer(_rmode));
  _frameBuffer[1] = MEM_K0_TO_K1(SYS_AllocateFramebuffer(_rmode));
  if (_frameBuffer[0] == nullptr || _frameBuffer[1] == nullptr) {
    exit(0);
  }

  VIDEO_Configure(_rmode);
  VIDEO_SetNextFramebuffer(_frameBuffer[_fb]);
  VIDEO_Flush();
  VIDEO_WaitVSync();
  if (_rmode->viTVMode & VI_NON_INTERLACE) {
    VIDEO_WaitVSync();
  }
  _fb ^= 1;

  // Without a command FIFO nothing can be drawn: as fatal as a missing framebuffer.
  _gp_fifo = aligned_alloc(32, kFifoSize);
  if (_gp_fifo == nullptr) {
    exit(0);
  }
  memset(_gp_fifo, 0, kFifoSize);
  GX_Init(_gp_fifo, kFifoSize);

  GX_SetCopyClear(GXColor{0, 0, 0, 0}, 0x00FFFFFF);
  const f32 yscale = GX_GetYScaleFactor(_rmode->efbHeight, _rmode->xfbHeight);
  const u32 xfbLines = GX_SetDispCopyYScale(yscale);
  GX_SetViewport(0, 0, _rmode->fbWidth, _rmode->efbHeight, 0, 1);
  GX_SetScissor(0, 0, _rmode->fbWidth, _rmode->efbHeight);
  GX_SetDispCopySrc(0, 0, _rmode->fbWidth, _rmode->efbHeight);
  GX_SetDispCopyDst(_rmode->fbWidth, static_cast<u16>(xfbLines));
  GX_SetCopyFilter(_rmode->aa, _rmode->sample_pattern, GX_TRUE, _rmode->vfilter);
  _width = _rmode->fbWidth;
  _height = _rmode->efbHeight;
  GX_SetFieldMode(_rmode->field_rendering, (_rmode->viHeight == 2 * _rmode->xfbHeight) ? GX_ENABLE : GX_DISABLE);
  GX_SetPixelFmt(_rmode->aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  GX_SetCullMode(GX_CULL_NONE);
  GX_CopyDisp(_frameBuffer[0], GX_TRUE);
  GX_SetDispCopyGamma(GX_GM_1_0);

  // One vertex format for every quad: position, colour, texture coordinate.
  GX_ClearVtxDesc();
  GX_SetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_SetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GX_SetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_SetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GX_SetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GX_SetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

  // No lighting: the vertex colour passes through and multiplies the texel.
  GX_SetNumChans(1);
  GX_SetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHTNULL, GX_DF_NONE, GX_AF_NONE);
  GX_SetNumTexGens(1);
  GX_SetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GX_SetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GX_SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_InvalidateTexAll();

  Mtx model;
  ps_guMtxIdentity(model);
  ps_guMtxTransApply(model, model, 0.0f, 0.0f, -5.0f);
  GX_LoadPosMtxImm(model, GX_PNMTX0);

  Mtx44 projection;
  guOrtho(projection, kViewTop, kViewBottom, kViewLeft, kViewRight, kViewNear, kViewFar);
  GX_LoadProjectionMtx(projection, GX_ORTHOGRAPHIC);
  GX_SetViewport(0, 0, _rmode->fbWidth, _rmode->efbHeight, 0, 1);

  // Normal alpha blending; additive quads switch away and back.
  GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GX_SetAlphaUpdate(GX_TRUE);
  GX_SetScissorBoxOffset(0, 0);
  GX_SetScissor(0, 0, _width, _height);
  _initialized = true;
}

void GameWindow::SetBackground(GXColor bgColor) {
  if (!_initialized) {
    return;
  }
  GX_SetCopyClear(bgColor, 0x00FFFFFF);
}

void GameWindow::Flush() {
  // The framebuffers are gone once video is stopped; there is nothing to show.
  if (!_initialized || _frameBuffer[_fb] == nullptr) {
    return;
  }
  // Every quad lies at one depth, so LEQUAL lets a later draw cover an earlier one.
  GX_SetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GX_SetColorUpdate(GX_TRUE);
  GX_CopyDisp(_frameBuffer[_fb], GX_TRUE);
  GX_DrawDone();

  VIDEO_SetNextFramebuffer(_frameBuffer[_fb]);
  if (_first) {
    _first = false;
    VIDEO_SetBlack(FALSE);
  }
  VIDEO_Flush();
  VIDEO_WaitVSync();
  _fb ^= 1;

  // Canvases re-painted by the processor must be read afresh next frame.
  GX_InvalidateTexAll();
}

void GameWindow::StopVideo() {
  if (!_initialized) {
    return;
  }
  GX_AbortFrame();
  GX_Flush();
  for (void*& frameBuffer : _frameBuffer) {
    free(MEM_K1_TO_K0(frameBuffer));
    frameBuffer = nullptr;
  }
  free(_gp_fifo);
  _gp_fifo = nullptr;
  _initialized = false;
  // The texture that was bound last may not outlive video.
  _lastimage = nullptr;
}

} // namespace wsp
