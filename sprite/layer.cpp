// Layer: position, size and visibility shared by everything drawn on screen.
#include "layer.h"

namespace wsp {

Layer::Layer() : _height(0), _width(0), _x(0.0f), _y(0.0f), _visible(true) {}

Layer::~Layer() = default;

void Layer::SetPosition(f32 x, f32 y) {
  _x = x;
  _y = y;
}

void Layer::SetX(f32 x) {
  _x = x;
}

void Layer::SetY(f32 y) {
  _y = y;
}

void Layer::Move(f32 deltaX, f32 deltaY) {
  _x += deltaX;
  _y += deltaY;
}

void Layer::SetVisible(bool visible) {
  _visible = visible;
}

void Layer::Draw(f32 offsetX, f32 offsetY) const {}

} // namespace wsp
