/*
 * Turns rectangles, rings, discs, glyphs and triangles into one growing list of triangle vertices
 * for the UI shader. Shapes reduce to four corners that Quad splits in two, while triangles go
 * straight to Make. Make applies the current transform as each vertex is added, so a later change
 * of transform leaves earlier shapes where they were. Vertices keep call order.
 */
#include "engine/window/ui_batch.h"

#include <algorithm>

namespace kale {

namespace {

// Clamps before the cast, since an out-of-range float has no defined byte value, and rounds to
// nearest: 0.5 becomes 128.
uint8_t Byte(float v) {
  return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Shapes are drawn a unit larger than they are, so their smoothed edge is not cut off.
constexpr float kEdgePad = 1.0f;

}  // namespace

// Only the position is transformed; local and halfSize stay in the shape's own units, matching the
// radius or thickness in params.
UIVertex UIBatch::Make(Vec3 position, Vec2 uv, Color color, Vec2 local, Vec2 halfSize,
                       const float (&params)[4]) const {
  Vec3 p = transform_.TransformPoint(position);
  return {{p.x, p.y, p.z},
          {uv.x, uv.y},
          {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)},
          {local.x, local.y, halfSize.x, halfSize.y},
          {params[0], params[1], params[2], params[3]}};
}

void UIBatch::Quad(const Corner (&c)[4], Color color, Vec2 halfSize, const float (&params)[4]) {
  UIVertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = Make({c[i].at.x, c[i].at.y, 0}, c[i].uv, color, c[i].local, halfSize, params);
  // The corners must run around the outline, because both triangles share the diagonal from 0 to
  // 2.
  vertices_.insert(vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

void UIBatch::FilledRect(const ScreenRect& r, Color color, float radius, FillMethod method,
                         float fill) {
  if (color.a <= 0 || r.width <= 0 || r.height <= 0 || fill <= 0) return;
  Vec2 half{r.width / 2, r.height / 2};
  Vec2 centre{r.x + half.x, r.y + half.y};
  // Limits the radius to half the shorter side: a 100 by 20 rect asked for 50 gets 10.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  // The shown part of the rect, padded on the sides where the shape's own edge is.
  float x0 = r.x - kEdgePad, x1 = r.x + r.width + kEdgePad;
  float y0 = r.y - kEdgePad, y1 = r.y + r.height + kEdgePad;
  UIShape shape = UIShape::RoundedRect;
  // A partial fill moves one edge inwards without padding, so the cut is straight: x 10, width 200
  // and fill 0.25 end at 60. Vertical keeps the high-y end. Radial keeps the whole quad and lets
  // the shader cut by angle. Centre and half size still describe the full rect, so its rounded
  // corners stay put.
  if (fill < 1) {
    if (method == FillMethod::Horizontal) x1 = r.x + r.width * fill;
    if (method == FillMethod::Vertical) y0 = r.y + r.height * (1 - fill);
    if (method == FillMethod::Radial) shape = UIShape::RadialFill;
  }
  float params[4] = {radius, float(int(shape)), fill, 0};
  auto corner = [&](float x, float y) { return Corner{{x, y}, {x - centre.x, y - centre.y}, {}}; };
  Corner corners[4] = {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
  Quad(corners, color, half, params);
}

void UIBatch::RoundedRect(const ScreenRect& rect, Color color, float radius) {
  FilledRect(rect, color, radius, FillMethod::Horizontal, 1);
}

void UIBatch::Ring(Vec2 c, float radius, float thickness, Color color) {
  if (color.a <= 0) return;
  // The radius is the outer edge and the thickness grows inwards: 50 and 10 cover distances 40 to
  // 50.
  float e = radius + kEdgePad;
  float params[4] = {thickness, float(int(UIShape::Ring)), 0, 0};
  auto corner = [&](float dx, float dy) { return Corner{{c.x + dx, c.y + dy}, {dx, dy}, {}}; };
  Corner corners[4] = {corner(-e, -e), corner(e, -e), corner(e, e), corner(-e, e)};
  Quad(corners, color, {radius, radius}, params);
}

void UIBatch::Disc(Vec2 centre, float radius, Color color) {
  RoundedRect({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, color, radius);
}

void UIBatch::Glyphs(const std::vector<GlyphQuad>& glyphs, Color color, float dilate, float soften,
                     Vec2 offset) {
  if (color.a <= 0) return;
  float params[4] = {0, float(int(UIShape::Glyph)), dilate, soften};
  for (const GlyphQuad& g : glyphs) {
    float x0 = g.x0 + offset.x, x1 = g.x1 + offset.x, y0 = g.y0 + offset.y, y1 = g.y1 + offset.y;
    Corner corners[4] = {{{x0, y0}, {}, {g.u0, g.v0}},
                         {{x1, y0}, {}, {g.u1, g.v0}},
                         {{x1, y1}, {}, {g.u1, g.v1}},
                         {{x0, y1}, {}, {g.u0, g.v1}}};
    Quad(corners, color, {}, params);
  }
}

void UIBatch::Triangle(const Vec3 (&points)[3], const Color (&colors)[3]) {
  float params[4] = {0, float(int(UIShape::Plain)), 0, 0};
  // The points are used as given, so the transform is set to identity around Make and must be
  // restored before returning, or later shapes would lose theirs.
  Matrix4 keep = transform_;
  transform_ = Matrix4::Identity();
  for (int i = 0; i < 3; ++i)
    vertices_.push_back(Make(points[i], {}, colors[i], {}, {}, params));
  transform_ = keep;
}

}  // namespace kale
