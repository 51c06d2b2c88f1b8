/*
 * Provides 4×4 transforms for layers, with builders, concatenation and conversion to and from the
 * 2-D affine form. Points are row vectors multiplied from the left, so translation sits in the
 * fourth row and the left factor of a product acts first. The scale, translate and rotate helpers
 * put the new step on the left, so it acts before the existing transform.
 */
#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <cmath>

/// A 4×4 transform applied to row vectors (x, y, z, 1), as the platform's layers use it.
struct CATransform3D {
  // The row-by-row order matters: CATransform3DConcat returns its result by position, and
  // lerpTransform walks the sixteen numbers from m11 onwards.
  CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
  constexpr bool operator==(const CATransform3D&) const = default;
};

inline constexpr CATransform3D CATransform3DIdentity{};

// Compares exactly, without tolerance, so a rotation by a full turn may fail the test through
// rounding.
inline bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3DIdentity; }

/// `a` first, then `b`.
inline CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) {
  const CGFloat A[4][4] = {{a.m11, a.m12, a.m13, a.m14},
                           {a.m21, a.m22, a.m23, a.m24},
                           {a.m31, a.m32, a.m33, a.m34},
                           {a.m41, a.m42, a.m43, a.m44}};
  const CGFloat B[4][4] = {{b.m11, b.m12, b.m13, b.m14},
                           {b.m21, b.m22, b.m23, b.m24},
                           {b.m31, b.m32, b.m33, b.m34},
                           {b.m41, b.m42, b.m43, b.m44}};
  // Must start at zero because the loop below adds into it.
  CGFloat R[4][4] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) R[i][j] += A[i][k] * B[k][j];
  return {R[0][0], R[0][1], R[0][2], R[0][3], R[1][0], R[1][1], R[1][2], R[1][3],
          R[2][0], R[2][1], R[2][2], R[2][3], R[3][0], R[3][1], R[3][2], R[3][3]};
}

inline CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz) {
  CATransform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}
inline CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz) {
  CATransform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}
/// Rotation about the axis (x, y, z); only the z axis (the one the screens use) is exact here,
/// other axes use the general Rodrigues form.
inline CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
  CGFloat len = std::sqrt(x * x + y * y + z * z);
  // An axis of length zero has no direction, and dividing by it would fill the matrix with NaN.
  if (len == 0) return CATransform3DIdentity;
  x /= len;
  y /= len;
  z /= len;
  // A quarter turn about z gives c = 0 and s = 1, up to rounding, so m12 = 1 and m21 = -1, and the
  // point (1, 0) goes to (0, 1).
  CGFloat c = std::cos(angle), s = std::sin(angle), t1 = 1 - c;
  CATransform3D t;
  t.m11 = t1 * x * x + c;
  t.m12 = t1 * x * y + s * z;
  t.m13 = t1 * x * z - s * y;
  t.m21 = t1 * x * y - s * z;
  t.m22 = t1 * y * y + c;
  t.m23 = t1 * y * z + s * x;
  t.m31 = t1 * x * z + s * y;
  t.m32 = t1 * y * z - s * x;
  t.m33 = t1 * z * z + c;
  return t;
}
inline CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz) {
  return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}
inline CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz) {
  // Translating a scale of 2 by 10 stores m41 = 20, because the shift happens first and is then
  // scaled.
  return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}
inline CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
  return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}
inline CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& a) {
  CATransform3D t;
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}
inline bool CATransform3DIsAffine(const CATransform3D& t) {
  // Exact tests again: a z scale other than 1 or a z translation already makes the transform
  // non-affine, even though it leaves x and y alone.
  return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 && t.m34 == 0 &&
         t.m43 == 0 && t.m44 == 1;
}
/// The 2-D part, which is all that drawing uses.
inline CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t) {
  // Drops depth and perspective without notice; check CATransform3DIsAffine first where that
  // matters. For a matrix from CATransform3DMakeAffineTransform it gives back the original six
  // numbers.
  return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}
