#include "engine/window/primitive_meshes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kale {

namespace {

constexpr int kRoundSlices = 28;

class Builder {
 public:
  uint16_t Vertex(Vec3 position, Vec3 normal) {
    data_.vertices.push_back({position, normal.Normalized()});
    return uint16_t(data_.vertices.size() - 1);
  }
  // Winds the triangle to face `outward`; triangles without area (a lathe's poles) are dropped.
  void Triangle(uint16_t a, uint16_t b, uint16_t c, Vec3 outward) {
    const Vec3& pa = data_.vertices[a].position;
    Vec3 n = Cross(data_.vertices[b].position - pa, data_.vertices[c].position - pa);
    if (n.SqrLength() < 1e-12f) return;
    if (Dot(n, outward) < 0) std::swap(b, c);
    data_.indices.insert(data_.indices.end(), {a, b, c});
  }
  void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, Vec3 outward) {
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
  }
  // A flat face with its own vertices.
  void FlatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
    Quad(Vertex(a, normal), Vertex(b, normal), Vertex(c, normal), Vertex(d, normal), normal);
  }
  // A flat polygon around `centre` (a cap), facing `normal`.
  void Fan(Vec3 centre, const std::vector<Vec3>& ring, Vec3 normal) {
    uint16_t mid = Vertex(centre, normal);
    uint16_t first = uint16_t(data_.vertices.size());
    for (const Vec3& p : ring)
      Vertex(p, normal);
    for (size_t i = 0; i < ring.size(); ++i)
      Triangle(mid, uint16_t(first + i), uint16_t(first + (i + 1) % ring.size()), normal);
  }

  // A surface of revolution about y through profile points (radius, height, normal's radial
  // and vertical parts), from top to bottom.
  struct ProfilePoint {
    float radius, y, normalRadial, normalY;
  };
  void Lathe(const std::vector<ProfilePoint>& profile, int slices) {
    uint16_t first = uint16_t(data_.vertices.size());
    for (const ProfilePoint& p : profile) {
      for (int j = 0; j <= slices; ++j) {
        float angle = 2 * kPi * float(j) / float(slices);
        float c = std::cos(angle), s = std::sin(angle);
        Vertex({p.radius * c, p.y, p.radius * s},
               {p.normalRadial * c, p.normalY, p.normalRadial * s});
      }
    }
    int row = slices + 1;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
      for (int j = 0; j < slices; ++j) {
        auto at = [&](size_t ring, int k) { return uint16_t(first + ring * row + k); };
        uint16_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
        Vec3 outward = data_.vertices[a].normal + data_.vertices[b].normal +
                       data_.vertices[c].normal + data_.vertices[d].normal;
        Quad(a, b, c, d, outward);
      }
    }
  }

  MeshData Take() { return std::move(data_); }

 private:
  MeshData data_;
};

std::vector<Vec3> Ring(int corners, float radius, float y) {
  std::vector<Vec3> ring;
  for (int i = 0; i < corners; ++i) {
    float angle = 2 * kPi * float(i) / float(corners);
    ring.push_back({radius * std::cos(angle), y, radius * std::sin(angle)});
  }
  return ring;
}

MeshData Box() {
  Builder b;
  const Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f;
    for (float side : {1.0f, -1.0f}) {
      Vec3 n = axes[axis] * side;
      Vec3 c = n * 0.5f;
      b.FlatQuad(c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
  return b.Take();
}

// An ellipsoid of radius 0.5 about y, `halfHeight` tall above and below `centreY`, sampled
// from its pole (`top` true: the upper half) to its equator.
void HalfEllipsoid(std::vector<Builder::ProfilePoint>& out, float centreY, float halfHeight,
                   bool top, int steps) {
  const float a = 0.5f;
  for (int i = 0; i <= steps; ++i) {
    float t = float(top ? i : steps - i) / float(steps);  // 0 at the pole, 1 at the equator
    float theta = t * kPi / 2;
    float r = a * std::sin(theta);
    float dy = halfHeight * std::cos(theta) * (top ? 1.0f : -1.0f);
    // The gradient of x^2/a^2 + y^2/b^2 is the normal.
    out.push_back({r, centreY + dy, r / (a * a), dy / (halfHeight * halfHeight)});
  }
}

MeshData Sphere() {
  Builder b;
  std::vector<Builder::ProfilePoint> profile;
  HalfEllipsoid(profile, 0, 0.5f, true, 9);
  HalfEllipsoid(profile, 0, 0.5f, false, 9);
  profile.erase(profile.begin() + 10);  // the equator once
  b.Lathe(profile, kRoundSlices);
  return b.Take();
}

// A pill in the unit cube: rounded caps a quarter of its height each.
MeshData Capsule() {
  Builder b;
  std::vector<Builder::ProfilePoint> profile;
  HalfEllipsoid(profile, 0.25f, 0.25f, true, 7);
  HalfEllipsoid(profile, -0.25f, 0.25f, false, 7);
  b.Lathe(profile, kRoundSlices);
  return b.Take();
}

MeshData Cylinder() {
  Builder b;
  b.Lathe({{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}, kRoundSlices);
  b.Fan({0, 0.5f, 0}, Ring(kRoundSlices, 0.5f, 0.5f), Vec3::Up());
  b.Fan({0, -0.5f, 0}, Ring(kRoundSlices, 0.5f, -0.5f), -Vec3::Up());
  return b.Take();
}

MeshData HexPrism() {
  Builder b;
  std::vector<Vec3> top = Ring(6, 0.5f, 0.5f), bottom = Ring(6, 0.5f, -0.5f);
  for (int i = 0; i < 6; ++i) {
    int k = (i + 1) % 6;
    Vec3 n = (top[i] + top[k]) * 0.5f;
    n.y = 0;
    b.FlatQuad(top[i], top[k], bottom[k], bottom[i], n);
  }
  b.Fan({0, 0.5f, 0}, top, Vec3::Up());
  b.Fan({0, -0.5f, 0}, bottom, -Vec3::Up());
  return b.Take();
}

MeshData Plane() {
  Builder b;
  b.FlatQuad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, Vec3::Up());
  return b.Take();
}

MeshData Quad() {
  Builder b;
  b.FlatQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0},
             -Vec3::Forward());
  return b.Take();
}

// A boulder: a ball of uneven bumps, cut flat underneath and flat-shaded so its facets catch
// the light, stretched to fill the unit cube. The bumps are fixed, so every rock is the same
// shape; a level turns and scales its rocks to tell them apart.
MeshData Rock() {
  constexpr int kRings = 5, kSlices = 8;
  constexpr float kFloor = -0.3f;  // the cut underneath, before stretching
  auto bump = [](int ring, int slice) {
    float h = std::sin(float(ring * 17 + slice * 31 + 7) * 12.9898f) * 43758.5453f;
    return 0.78f + 0.22f * (h - std::floor(h));
  };
  // The points: one at the top, rings from the top down, one at the bottom.
  std::vector<Vec3> points;
  points.push_back({0, 0.5f * bump(0, 0), 0});
  for (int i = 1; i < kRings; ++i) {
    float theta = kPi * float(i) / float(kRings);
    for (int j = 0; j < kSlices; ++j) {
      // Each ring is turned half a slice from the one above, so the facets do not line up.
      float phi = 2 * kPi * (float(j) + 0.5f * float(i % 2)) / float(kSlices);
      float r = 0.5f * bump(i, j);
      points.push_back({r * std::sin(theta) * std::cos(phi), std::max(kFloor, r * std::cos(theta)),
                        r * std::sin(theta) * std::sin(phi)});
    }
  }
  points.push_back({0, kFloor, 0});
  Vec3 lo{1, 1, 1}, hi{-1, -1, -1};
  for (const Vec3& p : points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  for (Vec3& p : points)
    p = {(p.x - lo.x) / (hi.x - lo.x) - 0.5f, (p.y - lo.y) / (hi.y - lo.y) - 0.5f,
         (p.z - lo.z) / (hi.z - lo.z) - 0.5f};

  Builder b;
  auto facet = [&](int ia, int ib, int ic) {
    const Vec3 &pa = points[size_t(ia)], &pb = points[size_t(ib)], &pc = points[size_t(ic)];
    Vec3 outward = pa + pb + pc;
    Vec3 n = Cross(pb - pa, pc - pa);
    if (Dot(n, outward) < 0) n = n * -1.0f;
    if (n.SqrLength() < 1e-12f) return;
    b.Triangle(b.Vertex(pa, n), b.Vertex(pb, n), b.Vertex(pc, n), outward);
  };
  auto at = [&](int ring, int slice) { return 1 + (ring - 1) * kSlices + (slice % kSlices); };
  const int bottom = int(points.size()) - 1;
  for (int j = 0; j < kSlices; ++j) {
    facet(0, at(1, j), at(1, j + 1));
    facet(bottom, at(kRings - 1, j + 1), at(kRings - 1, j));
  }
  for (int i = 1; i + 1 < kRings; ++i)
    for (int j = 0; j < kSlices; ++j) {
      // Odd rings sit half a slice round: their quads lean the other way.
      int a = at(i, j), c = at(i + 1, j + (i % 2));
      facet(a, at(i + 1, j + (i % 2) + kSlices - 1), c);
      facet(a, c, at(i, j + 1));
    }
  return b.Take();
}

}  // namespace

MeshData BuildPrimitive(PrimitiveMesh mesh) {
  switch (mesh) {
    case PrimitiveMesh::Box:
      return Box();
    case PrimitiveMesh::Sphere:
      return Sphere();
    case PrimitiveMesh::Capsule:
      return Capsule();
    case PrimitiveMesh::Cylinder:
      return Cylinder();
    case PrimitiveMesh::HexPrism:
      return HexPrism();
    case PrimitiveMesh::Plane:
      return Plane();
    case PrimitiveMesh::Quad:
      return Quad();
    case PrimitiveMesh::Rock:
      return Rock();
  }
  return Box();
}

}  // namespace kale
