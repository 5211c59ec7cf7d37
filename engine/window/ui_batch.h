// Vertices for everything flat the window draws: UI images and texts, immediate labels, the
// joystick ring, weapon trails. Shapes are drawn by one shader from distance functions (rounded
// rects, rings, glyph distance fields), so a whole layer of UI is one draw call.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/matrix.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"
#include "engine/window/font_atlas.h"

namespace kale {

// What the fragment shader does with a vertex's box and parameters.
enum class UIShape { RoundedRect = 0, Glyph = 1, Ring = 2, RadialFill = 3, Plain = 4 };

struct UIVertex {
  float position[3];
  float uv[2];
  uint8_t color[4];
  float box[4];     // the point relative to the shape's centre, and the shape's half size
  float params[4];  // corner radius (or ring thickness), shape, fill or glyph dilation, softness
};

class UIBatch {
 public:
  // Positions given to the shapes below are in layout units (pixels on screen, canvas units on
  // a world canvas); the transform takes them to output space (x, y, 0) -> world.
  void SetTransform(const Matrix4& transform) { transform_ = transform; }

  void RoundedRect(const ScreenRect& rect, Color color, float radius);
  // An image filled in part, as UI images fill: horizontal from the left, vertical from the
  // bottom, radial clockwise from the top.
  void FilledRect(const ScreenRect& rect, Color color, float radius, FillMethod method, float fill);
  void Ring(Vec2 centre, float radius, float thickness, Color color);
  void Disc(Vec2 centre, float radius, Color color);
  // Glyphs from FontAtlas::Layout; `dilate` fattens them (in distance-field units), `soften`
  // blurs their edge, `offset` moves them (shadows).
  void Glyphs(const std::vector<GlyphQuad>& glyphs, Color color, float dilate = 0, float soften = 0,
              Vec2 offset = {});
  // A flat-coloured triangle in output space (weapon trails).
  void Triangle(const Vec3 (&points)[3], const Color (&colors)[3]);

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  bool empty() const { return vertices_.empty(); }
  void Clear() { vertices_.clear(); }

 private:
  struct Corner {
    Vec2 at;     // layout units
    Vec2 local;  // from the shape's centre
    Vec2 uv;
  };
  void Quad(const Corner (&corners)[4], Color color, Vec2 halfSize, const float (&params)[4]);
  UIVertex Make(Vec3 position, Vec2 uv, Color color, Vec2 local, Vec2 halfSize,
                const float (&params)[4]) const;

  Matrix4 transform_;
  std::vector<UIVertex> vertices_;
};

}  // namespace kale
