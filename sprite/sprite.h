// Sprite: a rectangular picture cut from an Image, optionally one frame of a grid
// of equal frames, drawn as one textured quad with rotation, stretch,
// transparency, mirroring, nearest filtering and additive blending as options;
// plus the two collision tests (collision rectangles, and turned boxes).
//
// A sprite shows its picture turned by twice its rotation value in degrees about
// its reference pixel (the frame centre unless moved). It never owns its image,
// which must outlive every Draw. Depends on Image, Layer and the console's
// graphics calls. Main thread only.
#pragma once

#include <gccore.h>

#include "image.h"
#include "layer.h"

namespace wsp {

// A rectangle in drawing units; for a collision rectangle x and y are offsets
// from the sprite's position.
struct Rectangle {
  f32 x;
  f32 y;
  f32 width;
  f32 height;
};

// Transform flags, combined with bitwise or.
enum TRANSFORM {
  TRANS_NONE = 0,
  TRANS_MIRROR = 1,           // mirrored left to right
  TRANS_BILINEAR_OFF = 2,     // nearest-texel sampling
  TRANS_ADDITIVE_BLENDING = 4 // added to the frame instead of alpha-blended
};

// What the layer position of a sprite denotes.
enum REFPIXEL_POSITIONING {
  REFPIXEL_POS_TOPLEFT = 0, // the top-left corner of the unscaled, unturned frame
  REFPIXEL_POS_PIXEL = 1    // the screen position of the reference pixel
};

class Sprite : public Layer {
public:
  // No picture: draws nothing until SetImage succeeds.
  Sprite();
  // Frees the collision rectangle and the frame sequence, never the image.
  virtual ~Sprite();

  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  // Shows `image` cut into frames of the given size (0 by 0: the whole image; a
  // size that does not divide the image: the whole image). A null or empty image
  // is ignored. An image of the current image's size with the current or a 0
  // frame size only swaps the picture, keeping frame and sequence.
  void SetImage(Image* image, u32 frameWidth = 0, u32 frameHeight = 0);
  // The picture shown, or null before the first successful SetImage.
  const Image* GetImage() const { return _image; }

  // Replaces the whole set of TRANSFORM flags.
  void SetTransform(u8 transform);
  // The TRANSFORM flags in force.
  u8 GetTransform() const { return _trans; }
  // Shown turned by twice `rotation` degrees, clockwise on screen.
  void SetRotation(f32 rotation);
  // The rotation value as set (half the angle shown).
  f32 GetRotation() const { return _rotation; }
  // Scale factors about the reference pixel; SetZoom sets both.
  void SetStretchWidth(f32 stretchWidth);
  void SetStretchHeight(f32 stretchHeight);
  f32 GetStretchWidth() const { return _stretchWidth; }
  f32 GetStretchHeight() const { return _stretchHeight; }
  void SetZoom(f32 zoom);
  // The horizontal factor, which equals the vertical one after SetZoom.
  f32 GetZoom() const { return _stretchWidth; }
  // 0 invisible to 255 opaque; scales the picture's own alpha.
  void SetTransparency(u8 alpha);
  // The opacity as set; 255 for a new sprite.
  u8 GetTransparency() const { return _alpha; }

  // The reference pixel, from the frame's top-left corner; it may lie outside the
  // frame. The extents to the right and below follow so that they add up to the
  // frame size.
  void SetRefPixelPosition(f32 x, f32 y);
  void SetRefPixelX(f32 x);
  void SetRefPixelY(f32 y);
  f32 GetRefPixelX() const { return _refPixelX; }
  f32 GetRefPixelY() const { return _refPixelY; }
  // Whether the position denotes the frame's top-left corner or the reference
  // pixel itself; SetImage goes back to the top-left corner.
  void SetRefPixelPositioning(REFPIXEL_POSITIONING positioning);
  REFPIXEL_POSITIONING GetRefPixelPositioning() const { return _positioning; }

  // Replaces the collision rectangle (offsets from the position); SetImage resets
  // it to the whole frame. A negative width or height is refused.
  void DefineCollisionRectangle(f32 x, f32 y, f32 width, f32 height);
  // Never null; owned by the sprite and valid while it lives.
  const Rectangle* GetCollisionRectangle() const { return _colRect; }

  // The raw frame shown (index into the frame grid, row by row).
  u32 GetFrame() const { return _frame; }
  // Shows raw frame `frame` if it exists; the sequence position is kept.
  void SetFrame(u32 frame);
  // Replaces the frame sequence with a copy of `sequence` and shows its first
  // entry; refused without an image, when empty, or when an entry is not a frame.
  void SetFrameSequence(const u32* sequence, u32 length);
  // Position in, and length of, the frame sequence (0 before the first picture).
  u32 GetFrameSequencePos() const { return _frameSeqPos; }
  u32 GetFrameSequenceLength() const { return _frameSeqLength; }
  // Number of frames in the grid (0 before the first picture).
  u32 GetRawFrameCount() const { return _frameRawCount; }
  // Step through the frame sequence with wrap-around in both directions.
  void NextFrame();
  void PrevFrame();

  // Draws the current frame with the offset added to the position; nothing
  // without a loaded image, when hidden, transparent or stretched to zero.
  void Draw(f32 offsetX, f32 offsetY) const override;

  // Whether the collision rectangle overlaps `rect` placed at (x, y); touching
  // edges do not count; false for null.
  bool CollidesWith(const Rectangle* rect, f32 x, f32 y) const;
  // With `complete` false the rectangle test against `sprite`'s collision
  // rectangle; with true, whether the two turned, stretched frame boxes overlap
  // (touching counts). False for null.
  bool CollidesWith(const Sprite* sprite, bool complete = false) const;

private:
  // Recomputes the texture coordinates of _frame.
  void _CalcFrame();

  f32 _rotation;
  f32 _stretchWidth;
  f32 _stretchHeight;
  u8 _alpha;
  Image* _image;
  u8 _trans;
  Rectangle* _colRect;
  u32 _frame;
  u32 _frameRawCount;
  u32* _frameSeq;
  u32 _frameSeqLength;
  u32 _frameSeqPos;
  f32 _txCoords[4];
  f32 _refPixelX;
  f32 _refPixelY;
  f32 _refWidth;
  f32 _refHeight;
  REFPIXEL_POSITIONING _positioning;

  // Lets the engine's own tests read the texture coordinates.
  friend struct SpriteInspector;
};

} // namespace wsp
