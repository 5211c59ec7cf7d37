#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/template.h"

namespace kale {

// Lays out copies of a hexagon template as a honeycomb of `gridWidth` columns and `gridHeight`
// rows around the world origin, as its own children named "Hexagon<column>|<row>". Rows step
// three quarters of a hexagon's height towards -z; odd rows sit half a width towards +x.
class Grid : public Component {
 public:
  Template hexPrefab;
  int gridWidth = 11;
  int gridHeight = 11;
  // A regular hexagon of circumradius 1 standing on a point: √3 across the flat sides, 2 from
  // point to point.
  float hexWidth = 1.732f;
  float hexHeight = 2;
  float gap = 0;  // extra spacing, as a fraction of the hexagon's size
  Vec3 startPos;  // world position of column 0, row 0

  void OnFirstFrame() override;
  // Builds the grid again. The spacing grows by the gap each time, so a second call lays a
  // second, wider set beside the first.
  void Create();

 private:
  void AddGap();
  void CalcStartPos();
  Vec3 CalcWorldPos(Vec2 gridPos) const;
  void CreateGrid();
};

}  // namespace kale
