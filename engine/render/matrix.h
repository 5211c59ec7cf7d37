// 4x4 matrices for the window: column-major (m[column * 4 + row]), acting on column vectors, so
// they upload to GL as they are. Header-only, so the UI's world canvases can use them too.
#pragma once

#include <cmath>

#include "engine/math.h"
#include "engine/object.h"

namespace kale {

struct Matrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4 Identity() { return {}; }

  // Translation, then rotation, then scale, as a node places its object.
  static Matrix4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Matrix4 r;
    Vec3 axes[3] = {rotation * Vec3::Right(), rotation * Vec3::Up(), rotation * Vec3::Forward()};
    float s[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c) {
      r.at(0, c) = axes[c].x * s[c];
      r.at(1, c) = axes[c].y * s[c];
      r.at(2, c) = axes[c].z * s[c];
    }
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
  }

  // World to camera space for a camera at `position` turned by `rotation`: camera space keeps
  // the world's handedness, with the camera's forward along +z.
  static Matrix4 View(const Vec3& position, const Quat& rotation) {
    Quat inverse = rotation.Inverse();
    return TRS(inverse * -position, inverse, Vec3::One());
  }

  // Camera space (+z forward) to GL clip space, depth from -1 at `nearClip` to 1 at `farClip`.
  static Matrix4 Perspective(float fieldOfViewDegrees, float aspect, float nearClip,
                             float farClip) {
    Matrix4 r;
    float f = 1.0f / std::tan(fieldOfViewDegrees * kDegToRad * 0.5f);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (farClip + nearClip) / (farClip - nearClip);
    r.at(2, 3) = -2.0f * farClip * nearClip / (farClip - nearClip);
    r.at(3, 2) = 1;
    r.at(3, 3) = 0;
    return r;
  }

  // Camera space to GL clip space without perspective: `halfHeight` metres above and below the
  // view's centre line, depth as Perspective's.
  static Matrix4 Orthographic(float halfHeight, float aspect, float nearClip, float farClip) {
    Matrix4 r;
    r.at(0, 0) = 1.0f / (halfHeight * aspect);
    r.at(1, 1) = 1.0f / halfHeight;
    r.at(2, 2) = 2.0f / (farClip - nearClip);
    r.at(2, 3) = -(farClip + nearClip) / (farClip - nearClip);
    return r;
  }

  float& at(int row, int column) { return m[column * 4 + row]; }
  float at(int row, int column) const { return m[column * 4 + row]; }

  Matrix4 operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float sum = 0;
        for (int k = 0; k < 4; ++k)
          sum += at(row, k) * o.at(k, col);
        r.at(row, col) = sum;
      }
    return r;
  }

  // The point (w = 1), divided by the resulting w.
  Vec3 TransformPoint(const Vec3& p) const {
    float out[4];
    for (int row = 0; row < 4; ++row)
      out[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
    float w = out[3] != 0 ? out[3] : 1;
    return {out[0] / w, out[1] / w, out[2] / w};
  }
  Vec3 Translation() const { return {m[12], m[13], m[14]}; }
};

// The node's world matrix, composed from the local placements up the hierarchy (exact also under
// rotated, non-uniformly scaled parents).
inline Matrix4 WorldMatrix(const Node& node) {
  Matrix4 local = Matrix4::TRS(node.localPosition(), node.localRotation(), node.localScale());
  GameObject* parent = node.parent();
  return parent ? WorldMatrix(parent->node()) * local : local;
}

}  // namespace kale
