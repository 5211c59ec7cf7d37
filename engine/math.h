// World maths: metres, y up, left-handed (x right, y up, z forward).
// Rotations are unit quaternions; Euler angles are degrees applied about z, then x, then y.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kale {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  // Exact comparison; use ApproxEqual for the game's "same position" rule.
  constexpr bool operator==(const Vec3&) const = default;

  // Axis 0 is x, 1 is y, 2 (or any other) is z.
  constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }

  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(SqrLength()); }
  // A vector already of unit length comes back as it is: dividing by exactly one changes no bit.
  Vec3 Normalized() const {
    float len = Length();
    if (len == 1.0f) return *this;
    return len > 1e-5f ? *this / len : Vec3{};
  }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
  return v * s;
}
constexpr float Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 Scale(const Vec3& a, const Vec3& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// Per axis, as std::min, std::max and std::abs give them.
constexpr Vec3 Min(const Vec3& a, const Vec3& b) {
  return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}
constexpr Vec3 Max(const Vec3& a, const Vec3& b) {
  return {a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z};
}
inline Vec3 Abs(const Vec3& v) {
  return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}
inline float Distance(const Vec3& a, const Vec3& b) {
  return (a - b).Length();
}
constexpr float SqrDistance(const Vec3& a, const Vec3& b) {
  return (a - b).SqrLength();
}
// Two positions count as the same when their squared distance is below 1e-10.
constexpr bool ApproxEqual(const Vec3& a, const Vec3& b) {
  return SqrDistance(a, b) < 1e-10f;
}
// Moves `from` towards `to` by at most `maxStep`, never past it.
Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxStep);
// Turns `from` towards `to` by at most `maxRadians`, changing its length by at most `maxLength`.
Vec3 RotateTowards(const Vec3& from, const Vec3& to, float maxRadians, float maxLength);

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  static Quat AngleAxis(float degrees, const Vec3& axis);
  // Degrees about z, then x, then y.
  static Quat Euler(const Vec3& degrees);
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
  // Forward along `forward`, with `up` as the up hint.
  static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());

  // Defined below, in the header: every node's placement goes through them.
  Quat operator*(const Quat& o) const;
  Vec3 operator*(const Vec3& v) const;
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const;
  // Euler angles in degrees, each in [0, 360).
  Vec3 EulerAngles() const;
  bool operator==(const Quat&) const = default;
};

inline Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vec3 Quat::operator*(const Vec3& v) const {
  Vec3 u{x, y, z};
  Vec3 t = Cross(u, v) * 2.0f;
  return v + t * w + Cross(u, t);
}

// Most turns handed on are of unit length already (to the bit), and come back as they are:
// dividing by exactly one changes no bit.
inline Quat Quat::Normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len == 1.0f) return *this;
  if (len < 1e-12f) return Identity();
  return {x / len, y / len, z / len, w / len};
}

// Equal to the bit, a zero's sign included (where == takes -0 for +0): what a placement handed on
// would be either way.
inline bool SameBits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}
inline bool SameBits(const Quat& a, const Quat& b) {
  return SameBits(Vec3{a.x, a.y, a.z}, Vec3{b.x, b.y, b.z}) &&
         std::bit_cast<uint32_t>(a.w) == std::bit_cast<uint32_t>(b.w);
}

// Angle between two rotations, in degrees.
float Angle(const Quat& a, const Quat& b);

}  // namespace kale
