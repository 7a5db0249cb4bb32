// Matrix helpers of the graphics library: 3 x 4 position matrices applied to
// column vectors (x, y, z, 1), and 4 x 4 projection matrices.
#pragma once

#include "ogc/gctypes.h"

using Mtx = f32[3][4];
using Mtx44 = f32[4][4];
using MtxP = f32 (*)[4];

void guOrtho(Mtx44 mt, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
void ps_guMtxIdentity(Mtx mt);
// dst = src with (xT, yT, zT) added to its last column.
void ps_guMtxTransApply(Mtx src, Mtx dst, f32 xT, f32 yT, f32 zT);
// Rotation by rad radians about axis 'x', 'y' or 'z' (either case).
void ps_guMtxRotRad(Mtx mt, char axis, f32 rad);
// ab = a x b; ab may alias a or b.
void ps_guMtxConcat(Mtx a, Mtx b, Mtx ab);
