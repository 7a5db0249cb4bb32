// Layer: the base of everything placed and drawn on screen; a position, a size
// and a visibility flag. Positions are drawing coordinates (x right, y down).
// Depends on the console types only.
#pragma once

#include <gccore.h>

namespace wsp {

class Layer {
public:
  // At (0, 0), 0 by 0, visible.
  Layer();
  // Nothing to release.
  virtual ~Layer();

  // Size in pixels; for a sprite the frame size, 0 before it has a picture.
  u32 GetHeight() const { return _height; }
  u32 GetWidth() const { return _width; }
  // Position in drawing coordinates.
  f32 GetX() const { return _x; }
  f32 GetY() const { return _y; }
  // Whether Draw shows the layer.
  bool IsVisible() const { return _visible; }

  // Moves the layer to (x, y); the setters change one coordinate only.
  void SetPosition(f32 x, f32 y);
  void SetX(f32 x);
  void SetY(f32 y);
  // Adds the deltas to the position.
  void Move(f32 deltaX, f32 deltaY);
  // A hidden layer draws nothing.
  void SetVisible(bool visible);

  // Draws the layer shifted by the offset; a plain layer draws nothing.
  virtual void Draw(f32 offsetX, f32 offsetY) const;

protected:
  u32 _height;
  u32 _width;

private:
  f32 _x;
  f32 _y;
  bool _visible;
};

} // namespace wsp
