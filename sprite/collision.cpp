// Sprite collision: the fast test on axis-aligned collision rectangles that every
// hit test of the game uses, and the complete test on the sprites' turned and
// stretched frame boxes. Pure arithmetic in single precision; no platform calls.
#include <cmath>
#include <utility>

#include "sprite.h"

namespace wsp {

namespace {
constexpr f64 kPi = 3.141592653589793;

// A rotation value in radians of the doubled on-screen angle, as Draw shows it.
f32 ShownAngle(f32 rotation) {
  return static_cast<f32>(rotation * kPi / 90.0);
}

// Integer half of a frame side, as float: a 33 wide frame has a half of 16.
f32 HalfSide(u32 side) {
  return static_cast<f32>(side / 2);
}
} // namespace

bool Sprite::CollidesWith(const Rectangle* rect, f32 x, f32 y) const {
  if (rect == nullptr) {
    return false;
  }
  const Rectangle& c = *_colRect;
  const f32 ownX = GetX();
  const f32 ownY = GetY();
  // Rectangles that only share an edge do not collide.
  if (c.y + ownY + c.height <= y + rect->y) {
    return false;
  }
  if (c.y + ownY >= y + rect->y + rect->height) {
    return false;
  }
  if (c.x + ownX + c.width <= x + rect->x) {
    return false;
  }
  if (c.x + ownX >= x + rect->x + rect->width) {
    return false;
  }
  return true;
}

bool Sprite::CollidesWith(const Sprite* sprite, bool complete) const {
  if (sprite == nullptr) {
    return false;
  }
  if (!complete) {
    return CollidesWith(sprite->GetCollisionRectangle(), sprite->GetX(), sprite->GetY());
  }

  // A is this sprite, B the other; B's turned axes are the frame of reference.
  const f32 angle1 = GetRotation();
  const f32 angle2 = ShownAngle(sprite->GetRotation());

  f32 cxA = GetX() + HalfSide(GetWidth());
  f32 cyA = GetY() + HalfSide(GetHeight());
  f32 cxB = sprite->GetX() + HalfSide(sprite->GetWidth());
  f32 cyB = sprite->GetY() + HalfSide(sprite->GetHeight());
  if (_positioning == REFPIXEL_POS_PIXEL) {
    cxA -= GetRefPixelX();
    cyA -= GetRefPixelY();
    cxB -= sprite->GetRefPixelX();
    cyB -= sprite->GetRefPixelY();
  }
  const f32 deltaX = cxB - cxA;
  const f32 deltaY = cyB - cyA;

  const f32 hwA = HalfSide(GetWidth()) * GetStretchWidth();
  const f32 hhA = HalfSide(GetHeight()) * GetStretchHeight();
  const f32 hwB = HalfSide(sprite->GetWidth()) * sprite->GetStretchWidth();
  const f32 hhB = HalfSide(sprite->GetHeight()) * sprite->GetStretchHeight();

  const f32 a = ShownAngle(angle1) - angle2;

  // B's centre seen from A's centre, in B's axes.
  const f32 cosa = std::cos(angle2);
  const f32 sina = std::sin(angle2);
  const f32 x = deltaX * cosa + deltaY * sina;
  const f32 y = deltaY * cosa - deltaX * sina;

  // A's corners in B's axes; afterwards A spans p1 to -p1 along B's x axis.
  const f32 c = std::cos(a);
  const f32 s = std::sin(a);
  f32 p1 = -hhA * s - hwA * c;
  f32 p2 = -hhA * s + hwA * c;
  f32 q1 = hhA * c - hwA * s;
  f32 q2 = hhA * c + hwA * s;
  if (s * c < 0.0f) {
    std::swap(p1, p2);
    std::swap(q1, q2);
  }
  if (s < 0.0f) {
    p1 = -p1;
    q1 = -q1;
  }

  const f32 right = hwB + x;
  const f32 left = x - hwB;
  if (right < p1 || -left < p1) {
    return false;
  }

  // A's extent along B's y axis inside the strip from left to right.
  f32 vertical1 = q2;
  f32 vertical2 = -q2;
  if (s * c != 0.0f) {
    const f32 e1 = left - p2;
    const f32 e2 = right - p2;
    if (e1 * e2 > 0.0f) {
      if (e1 < 0.0f) {
        vertical1 = q2 + (q2 - q1) * e2 / (p2 - p1);
      } else {
        vertical1 = q2 + (q2 + q1) * e1 / (p2 + p1);
      }
    }
    const f32 g1 = left + p2;
    const f32 g2 = right + p2;
    if (g1 * g2 > 0.0f) {
      if (g1 < 0.0f) {
        vertical2 = (-q2 - q1) * g2 / (-p2 - p1) - q2;
      } else {
        vertical2 = (q1 - q2) * g1 / (p1 - p2) - q2;
      }
    }
  }

  const f32 lo = y - hhB;
  const f32 hi = hhB + y;
  if (vertical1 < lo && vertical2 < lo) {
    return false;
  }
  if (vertical1 <= hi) {
    return true;
  }
  return vertical2 <= hi;
}

} // namespace wsp
