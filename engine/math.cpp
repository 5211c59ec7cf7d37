/*
 * Steps vectors towards a target by bounded amounts, and builds, compares and takes apart
 * rotations. LookRotation makes three perpendicular axes and FromBasis turns them into a
 * quaternion. Euler and EulerAngles share one order of axes, so angles taken from a rotation build
 * that rotation again, up to rounding.
 */
#include "engine/math.h"

#include <algorithm>

namespace kale {

Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxStep) {
  Vec3 delta = to - from;
  float dist = delta.Length();
  // The zero test matters for a negative maxStep, where the division below would otherwise be by
  // zero.
  if (dist <= maxStep || dist == 0.0f) return to;
  return from + delta / dist * maxStep;
}

Vec3 RotateTowards(const Vec3& from, const Vec3& to, float maxRadians, float maxLength) {
  float fromLen = from.Length();
  float toLen = to.Length();
  // Length changes separately from direction: from 2 towards 5 with maxLength 1 gives 3.
  float newLen = fromLen + std::clamp(toLen - fromLen, -maxLength, maxLength);
  // A vector this short has no usable direction, so a straight step replaces the turn.
  if (fromLen < 1e-6f || toLen < 1e-6f) return MoveTowards(from, to, maxLength);
  Vec3 a = from / fromLen;
  Vec3 b = to / toLen;
  // Rounding can push the dot product just past 1, where acos gives NaN.
  float cosAngle = std::clamp(Dot(a, b), -1.0f, 1.0f);
  float angle = std::acos(cosAngle);
  if (angle <= maxRadians || angle < 1e-6f) return b * newLen;
  // Rotate a towards b within their common plane.
  Vec3 axis = Cross(a, b);
  if (axis.SqrLength() < 1e-12f) {
    // Opposite directions: any perpendicular plane will do.
    axis = Cross(a, std::abs(a.y) < 0.99f ? Vec3::Up() : Vec3::Right());
  }
  // Lies in the plane of a and b, at right angles to a on b's side, so the mix below turns a by
  // exactly maxRadians.
  Vec3 perp = Cross(axis.Normalized(), a).Normalized();
  Vec3 dir = a * std::cos(maxRadians) + perp * std::sin(maxRadians);
  return dir * newLen;
}

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
  Vec3 n = axis.Normalized();
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(const Vec3& d) {
  // Applied about z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(d.y, Vec3::Up()) * AngleAxis(d.x, Vec3::Right()) *
         AngleAxis(d.z, Vec3::Forward());
}

namespace {

Quat FromBasis(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis) {
  // Columns are the rotated axes.
  float m00 = xAxis.x, m01 = yAxis.x, m02 = zAxis.x;
  float m10 = xAxis.y, m11 = yAxis.y, m12 = zAxis.y;
  float m20 = xAxis.z, m21 = yAxis.z, m22 = zAxis.z;
  Quat q;
  float trace = m00 + m11 + m22;
  // Each branch divides by four times a component known to be large. A half turn about y has
  // diagonal -1, 1, -1, so w is 0 and the y branch runs with s = 4.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q.w = 0.25f * s;
    q.x = (m21 - m12) / s;
    q.y = (m02 - m20) / s;
    q.z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q.w = (m21 - m12) / s;
    q.x = 0.25f * s;
    q.y = (m01 + m10) / s;
    q.z = (m02 + m20) / s;
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q.w = (m02 - m20) / s;
    q.x = (m01 + m10) / s;
    q.y = 0.25f * s;
    q.z = (m12 + m21) / s;
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q.w = (m10 - m01) / s;
    q.x = (m02 + m20) / s;
    q.y = (m12 + m21) / s;
    q.z = 0.25f * s;
  }
  return q.Normalized();
}

float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  // fmod keeps the sign, so -90 becomes 270.
  if (d < 0) d += 360.0f;
  // A tiny negative angle plus 360 can round to 360 itself, which must read as 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 z = forward.Normalized();
  if (z.SqrLength() == 0) return Identity();
  Vec3 x = Cross(up, z);
  if (x.SqrLength() < 1e-10f) {
    // Looking straight along the up hint: pick any right axis.
    x = Cross(std::abs(z.x) < 0.9f ? Vec3::Right() : Vec3::Forward(), z);
    // Crossing again brings the axis back towards the one picked: looking straight up, (0, 0, 1)
    // becomes (1, 0, 0).
    x = Cross(z, x);
  }
  x = x.Normalized();
  Vec3 y = Cross(z, x);
  return FromBasis(x, y, z);
}

Vec3 Quat::EulerAngles() const {
  // Rotation matrix entries of R = Ry * Rx * Rz.
  float r00 = 1 - 2 * (y * y + z * z);
  float r02 = 2 * (x * z + y * w);
  float r10 = 2 * (x * y + z * w);
  float r11 = 1 - 2 * (x * x + z * z);
  float r12 = 2 * (y * z - x * w);
  float r20 = 2 * (x * z - y * w);
  float r22 = 1 - 2 * (x * x + y * y);
  float sx = std::clamp(-r12, -1.0f, 1.0f);
  float ex, ey, ez;
  // With x near 90 degrees either way, y and z turn about the same line, so z is set to 0 and y
  // takes the whole turn.
  if (std::abs(sx) > 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(-r20, r00);
    ez = 0;
  } else {
    ex = std::asin(sx);
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  }
  return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value.
  float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

}  // namespace kale
