// Layout of UI objects. Screen UI coordinates have their origin at the top-left corner and y
// growing downwards, as touches and mouse positions do; anchors and pivots follow suit: (0, 0)
// is the top-left corner of the parent's rect, (1, 1) its bottom-right.
//
// A UIRect places its object in the rect of its parent: its anchors pick a point or a span of
// the parent's rect, `sizeDelta` is added to that span (with equal anchors it is the size), and
// `anchoredPosition` moves the object's pivot from the anchors' point under it. An object under a
// canvas without a UIRect spans its parent's rect. The node's local scale (x, y) scales an object
// and everything under it about its pivot; node positions and rotations play no part in layout.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace kale {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;

  // Includes the top and left edges, excludes the bottom and right ones, so that two buttons
  // side by side never both take a press on their shared edge.
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  bool operator==(const ScreenRect&) const = default;
};

class UIRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  // The rect of this object inside `parent`, both in the parent's units.
  ScreenRect Place(const ScreenRect& parent) const;
  // The pivot's point inside a rect placed by Place.
  Vec2 PivotPoint(const ScreenRect& placed) const {
    return {placed.x + pivot.x * placed.width, placed.y + pivot.y * placed.height};
  }
};

// Where a UI object lies: its rect in canvas units, and the map from those units to the
// canvas's output (pixels on a screen canvas): out = unit * scale + offset, per axis.
struct UIFrame {
  ScreenRect rect;
  Vec2 scale{1, 1};
  Vec2 offset;

  Vec2 Map(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
  // The rect mapped to output units (with a positive size, whatever the signs of the scale).
  ScreenRect Output() const;
  // The frame of a child object of this one.
  UIFrame Child(const GameObject& child) const;
};

}  // namespace kale
