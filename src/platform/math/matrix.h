/*
 * Builds and combines rotations and 4 x 4 transforms for column vectors, so in a product the
 * right-hand factor acts first. A Quaternion becomes a matrix through Rotate, TRS joins it with a
 * scale and a translation, and MultiplyPoint applies the result to a point. Default values are
 * identities, and the matrix builders rely on this by setting only the cells that differ.
 */
#pragma once

#include <array>
#include <cmath>

#include "platform/math/vector.h"

namespace vesk {

// Rotation as a unit quaternion.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr bool operator==(const Quaternion&) const = default;
  static constexpr Quaternion identity() { return {}; }
  // Rotation about the z axis, counter-clockwise in degrees (the only one 2-D edits need
  // often enough to name).
  static Quaternion AroundZ(float degrees) {
    // A quaternion holds the half angle: 90 degrees gives h = pi / 4, so z and w are both about
    // 0.7071.
    const float h = degrees * 0.5f * 3.14159265358979f / 180.0f;
    return {0, 0, std::sin(h), std::cos(h)};
  }
  // The product rotates by `o` first and then by this one; swapping the factors generally gives a
  // different rotation.
  constexpr Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
};

// Column-major 4 x 4 matrix, as GLSL expects it: m[column * 4 + row].
struct Matrix4x4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static constexpr Matrix4x4 identity() { return {}; }

  constexpr float& at(int row, int column) { return m[column * 4 + row]; }
  constexpr float at(int row, int column) const { return m[column * 4 + row]; }

  constexpr Matrix4x4 operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
        // Each of the 16 cells is overwritten, so the identity that `r` starts with does not leak
        // into the product.
        r.at(row, c) = s;
      }
    }
    return r;
  }
  constexpr bool operator==(const Matrix4x4&) const = default;

  // Divides by w so that projective matrices work too. With a bottom row of 0, 0, 0, 1, as the
  // builders here produce, w is 1 and the division changes nothing. The caller must avoid points
  // where w is 0.
  constexpr Vector3 MultiplyPoint(Vector3 p) const {
    const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    return Vector3{at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                   at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                   at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)} /
           w;
  }

  static constexpr Matrix4x4 Translate(Vector3 t) {
    Matrix4x4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  static constexpr Matrix4x4 Scale(Vector3 s) {
    Matrix4x4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }
  // Expects a unit quaternion: nothing is normalised here, and another length would distort the
  // result instead of purely rotating.
  static constexpr Matrix4x4 Rotate(Quaternion q) {
    Matrix4x4 r;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.at(0, 0) = 1 - 2 * (yy + zz);
    r.at(0, 1) = 2 * (xy - wz);
    r.at(0, 2) = 2 * (xz + wy);
    r.at(1, 0) = 2 * (xy + wz);
    r.at(1, 1) = 1 - 2 * (xx + zz);
    r.at(1, 2) = 2 * (yz - wx);
    r.at(2, 0) = 2 * (xz - wy);
    r.at(2, 1) = 2 * (yz + wx);
    r.at(2, 2) = 1 - 2 * (xx + yy);
    return r;
  }
  // Scales, then rotates, then translates. With s = 2 on each axis, 90 degrees about z and t = (5,
  // 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and finally (5, 2, 0).
  static constexpr Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s) {
    return Translate(t) * Rotate(q) * Scale(s);
  }
  // Maps the box [left, right] x [bottom, top] x [near, far] to clip space.
  static constexpr Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                                   float zFar) {
    // Each axis is scaled to a length of 2 and shifted to centre on 0: for left 0 and right 200, x
    // = 50 becomes 50 * 0.01 - 1 = -0.5. The view looks down negative z, so z = -zNear maps to -1
    // and z = -zFar to 1. Opposite bounds must differ, as their difference is the divisor.
    Matrix4x4 r;
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -2 / (zFar - zNear);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
  }
};

}  // namespace vesk
