// Sprite: frame grid, texture coordinates, transforms and drawing as one quad.
//
// The frame and coordinate rules are plain arithmetic on the fields; only Draw
// talks to the graphics processor, relying on the vertex format and texture
// stage that GameWindow::InitVideo sets. Collision tests are in collision.cpp.
#include "sprite.h"

namespace wsp {

namespace {
// pi / 180 in single precision: one unit of rotation per degree, applied twice.
constexpr f32 kDegreesToRadians = 0.017453292f;
// Every frame edge is pulled in by this much of a texel. Bilinear sampling can
// still blend up to an eighth of the neighbouring frame's edge texel into the
// edge pixels at some sub-pixel positions (3/8 in from the edge is 1/8 from the
// edge texel's centre).
constexpr f32 kTexelInset = 0.375f;
} // namespace

Sprite::Sprite()
    : _rotation(0.0f), _stretchWidth(1.0f), _stretchHeight(1.0f), _alpha(255), _image(nullptr), _trans(TRANS_NONE),
      _colRect(new Rectangle{0.0f, 0.0f, 0.0f, 0.0f}), _frame(0), _frameRawCount(0), _frameSeq(nullptr),
      _frameSeqLength(0), _frameSeqPos(0), _txCoords{0.0f, 0.0f, 0.0f, 0.0f}, _refPixelX(0.0f), _refPixelY(0.0f),
      _refWidth(0.0f), _refHeight(0.0f), _positioning(REFPIXEL_POS_TOPLEFT) {}

Sprite::~Sprite() {
  delete _colRect;
  _colRect = nullptr;
  delete[] _frameSeq;
  _frameSeq = nullptr;
}

void Sprite::SetImage(Image* image, u32 frameWidth, u32 frameHeight) {
  if (image == nullptr || !image->IsInitialized()) {
    return;
  }
  const u32 imageWidth = image->GetWidth();
  const u32 imageHeight = image->GetHeight();
  // A picture of the same size and grid only swaps the picture: the animation goes on.
  if (_image != nullptr && _image->GetWidth() == imageWidth && _image->GetHeight() == imageHeight &&
      (frameWidth == 0 || frameWidth == _width) && (frameHeight == 0 || frameHeight == _height)) {
    _image = image;
    return;
  }
  if (frameWidth == 0 && frameHeight == 0) {
    frameWidth = imageWidth;
    frameHeight = imageHeight;
  }
  if (frameWidth == 0 || imageWidth % frameWidth != 0 || frameHeight == 0 || imageHeight % frameHeight != 0) {
    frameWidth = imageWidth;
    frameHeight = imageHeight;
  }
  _width = frameWidth;
  _height = frameHeight;
  *_colRect = Rectangle{0.0f, 0.0f, static_cast<f32>(frameWidth), static_cast<f32>(frameHeight)};
  _frame = 0;
  _frameRawCount = (imageWidth / _width) * (imageHeight / _height);

  delete[] _frameSeq;
  _frameSeqLength = _frameRawCount;
  _frameSeq = new u32[_frameSeqLength];
  for (u32 i = 0; i < _frameSeqLength; ++i) {
    _frameSeq[i] = i;
  }
  _frameSeqPos = 0;

  _refPixelX = _refWidth = static_cast<f32>(_width) * 0.5f;
  _refPixelY = _refHeight = static_cast<f32>(_height) * 0.5f;
  _positioning = REFPIXEL_POS_TOPLEFT;
  _image = image;
  _CalcFrame();
}

void Sprite::_CalcFrame() {
  if (_width == 0 || _image == nullptr || !_image->IsInitialized() || _image->GetWidth() == 0) {
    return;
  }
  const u32 imageWidth = _image->GetWidth();
  const u32 columns = imageWidth / _width;
  const f32 w = static_cast<f32>(imageWidth);
  const f32 h = static_cast<f32>(_image->GetHeight());
  const f32 fw = static_cast<f32>(_width);
  const f32 fh = static_cast<f32>(_height);
  const f32 frameX = static_cast<f32>((_frame % columns) * _width);
  const f32 frameY = static_cast<f32>((_frame / columns) * _height);
  _txCoords[0] = frameX / w + kTexelInset / w;
  _txCoords[1] = frameY / h + kTexelInset / h;
  _txCoords[2] = (fw + frameX) / w + (-kTexelInset) / w;
  _txCoords[3] = (fh + frameY) / h + (-kTexelInset) / h;
}

void Sprite::SetTransform(u8 transform) {
  _trans = transform;
}

void Sprite::SetRotation(f32 rotation) {
  _rotation = rotation;
}

void Sprite::SetStretchWidth(f32 stretchWidth) {
  _stretchWidth = stretchWidth;
}

void Sprite::SetStretchHeight(f32 stretchHeight) {
  _stretchHeight = stretchHeight;
}

void Sprite::SetZoom(f32 zoom) {
  _stretchWidth = zoom;
  _stretchHeight = zoom;
}

void Sprite::SetTransparency(u8 alpha) {
  _alpha = alpha;
}

void Sprite::SetRefPixelPosition(f32 x, f32 y) {
  SetRefPixelX(x);
  SetRefPixelY(y);
}

void Sprite::SetRefPixelX(f32 x) {
  _refPixelX = x;
  _refWidth = static_cast<f32>(_width) - x;
}

void Sprite::SetRefPixelY(f32 y) {
  _refPixelY = y;
  _refHeight = static_cast<f32>(_height) - y;
}

void Sprite::SetRefPixelPositioning(REFPIXEL_POSITIONING positioning) {
  _positioning = positioning;
}

void Sprite::DefineCollisionRectangle(f32 x, f32 y, f32 width, f32 height) {
  if (width < 0.0f || height < 0.0f) {
    return;
  }
  *_colRect = Rectangle{x, y, width, height};
}

void Sprite::SetFrame(u32 frame) {
  if (frame >= _frameRawCount) {
    return;
  }
  _frame = frame;
  _CalcFrame();
}

void Sprite::SetFrameSequence(const u32* sequence, u32 length) {
  if (sequence == nullptr || length == 0 || _frameRawCount == 0) {
    return;
  }
  for (u32 i = 0; i < length; ++i) {
    if (sequence[i] >= _frameRawCount) {
      return;
    }
  }
  u32* copy = new u32[length];
  for (u32 i = 0; i < length; ++i) {
    copy[i] = sequence[i];
  }
  delete[] _frameSeq;
  _frameSeq = copy;
  _frameSeqLength = length;
  _frameSeqPos = 0;
  _frame = _frameSeq[0];
  _CalcFrame();
}

void Sprite::NextFrame() {
  // Without a picture there is no sequence to look into.
  if (_frameSeq == nullptr) {
    _frame = 0;
    return;
  }
  _frameSeqPos += 1;
  if (_frameSeqPos == _frameSeqLength) {
    _frameSeqPos = 0;
  }
  _frame = _frameSeq[_frameSeqPos];
  _CalcFrame();
}

void Sprite::PrevFrame() {
  if (_frameSeq == nullptr) {
    _frame = 0;
    return;
  }
  if (_frameSeqPos == 0) {
    _frameSeqPos = _frameSeqLength;
  }
  _frameSeqPos -= 1;
  _frame = _frameSeq[_frameSeqPos];
  _CalcFrame();
}

void Sprite::Draw(f32 offsetX, f32 offsetY) const {
  // An emptied picture has no pixel store left to sample, so it shows nothing.
  if (_image == nullptr || !_image->IsInitialized() || !IsVisible() || _alpha == 0 || _stretchWidth == 0.0f ||
      _stretchHeight == 0.0f || _width == 0 || _height == 0) {
    return;
  }
  const bool isAdditive = (_trans & TRANS_ADDITIVE_BLENDING) != 0;
  if (isAdditive) {
    GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
  }
  _image->BindTexture((_trans & TRANS_BILINEAR_OFF) == 0);

  // T x rot x rot: the quad turns about the reference pixel by twice the
  // rotation, then moves to the position.
  Mtx model;
  Mtx rot;
  ps_guMtxIdentity(model);
  ps_guMtxRotRad(rot, 'z', _rotation * kDegreesToRadians);
  ps_guMtxConcat(model, rot, model);
  f32 tx = GetX() + offsetX;
  f32 ty = GetY() + offsetY;
  if (_positioning == REFPIXEL_POS_TOPLEFT) {
    tx = GetX() + _refPixelX + offsetX;
    ty = GetY() + _refPixelY + offsetY;
  }
  ps_guMtxTransApply(model, model, tx, ty, 0.0f);
  ps_guMtxConcat(model, rot, model);
  GX_LoadPosMtxImm(model, GX_PNMTX0);

  const f32 left = -_stretchWidth * _refPixelX;
  const f32 top = -_stretchHeight * _refPixelY;
  const f32 right = _stretchWidth * _refWidth;
  const f32 bottom = _stretchHeight * _refHeight;
  const bool isMirrored = (_trans & TRANS_MIRROR) != 0;
  const f32 uLeft = isMirrored ? _txCoords[2] : _txCoords[0];
  const f32 uRight = isMirrored ? _txCoords[0] : _txCoords[2];
  const f32 vTop = _txCoords[1];
  const f32 vBottom = _txCoords[3];

  GX_Begin(GX_QUADS, GX_VTXFMT0, 4);
  GX_Position2f32(left, top);
  GX_Color4u8(255, 255, 255, _alpha);
  GX_TexCoord2f32(uLeft, vTop);
  GX_Position2f32(right, top);
  GX_Color4u8(255, 255, 255, _alpha);
  GX_TexCoord2f32(uRight, vTop);
  GX_Position2f32(right, bottom);
  GX_Color4u8(255, 255, 255, _alpha);
  GX_TexCoord2f32(uRight, vBottom);
  GX_Position2f32(left, bottom);
  GX_Color4u8(255, 255, 255, _alpha);
  GX_TexCoord2f32(uLeft, vBottom);
  GX_End();

  if (isAdditive) {
    GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  }
}

} // namespace wsp
