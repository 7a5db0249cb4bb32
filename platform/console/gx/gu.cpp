// Matrix helpers of the graphics library on the host: 3 x 4 affine position
// matrices (row-major, applied to column vectors (x, y, z, 1)) and the 4 x 4
// orthographic projection in the graphics processor's clip convention (depth
// -1 at the near plane, 0 at the far plane). Plain float arithmetic, no state.
#include "ogc/gu.h"

#include <cmath>

void guOrtho(Mtx44 mt, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
  const f32 invWidth = 1.0f / (r - l);
  const f32 invHeight = 1.0f / (t - b);
  const f32 invDepth = 1.0f / (f - n);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      mt[row][col] = 0.0f;
    }
  }
  mt[0][0] = 2.0f * invWidth;
  mt[0][3] = -(r + l) * invWidth;
  mt[1][1] = 2.0f * invHeight;
  mt[1][3] = -(t + b) * invHeight;
  mt[2][2] = -invDepth;
  mt[2][3] = -f * invDepth;
  mt[3][3] = 1.0f;
}

void ps_guMtxIdentity(Mtx mt) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      mt[row][col] = row == col ? 1.0f : 0.0f;
    }
  }
}

void ps_guMtxTransApply(Mtx src, Mtx dst, f32 xT, f32 yT, f32 zT) {
  const f32 add[3] = {xT, yT, zT};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      dst[row][col] = src[row][col];
    }
    dst[row][3] = src[row][3] + add[row];
  }
}

void ps_guMtxRotRad(Mtx mt, char axis, f32 rad) {
  const f32 s = std::sin(rad);
  const f32 c = std::cos(rad);
  ps_guMtxIdentity(mt);
  switch (axis) {
  case 'x':
  case 'X':
    mt[1][1] = c;
    mt[1][2] = -s;
    mt[2][1] = s;
    mt[2][2] = c;
    break;
  case 'y':
  case 'Y':
    mt[0][0] = c;
    mt[0][2] = s;
    mt[2][0] = -s;
    mt[2][2] = c;
    break;
  case 'z':
  case 'Z':
    mt[0][0] = c;
    mt[0][1] = -s;
    mt[1][0] = s;
    mt[1][1] = c;
    break;
  default:
    // An unknown axis leaves the identity: no rotation rather than garbage.
    break;
  }
}

void ps_guMtxConcat(Mtx a, Mtx b, Mtx ab) {
  // Work on a copy so that ab may alias a or b.
  f32 out[3][4] = {};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      f32 sum = a[row][0] * b[0][col] + a[row][1] * b[1][col] + a[row][2] * b[2][col];
      if (col == 3) {
        sum += a[row][3];
      }
      out[row][col] = sum;
    }
  }
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      ab[row][col] = out[row][col];
    }
  }
}
