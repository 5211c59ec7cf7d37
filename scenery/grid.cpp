/*
 * Builds a honeycomb once, at the first frame, in three steps that share the size and start
 * fields. The sizes are widened by the gap first, the corner is worked out from them, and the
 * copies are then placed relative to that corner.
 */
#include "scenery/grid.h"

#include <cmath>
#include <string>

#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void Grid::OnFirstFrame() {
  Create();
}

// The order matters: CalcStartPos and CalcWorldPos both need the widened sizes.
void Grid::Create() {
  AddGap();
  CalcStartPos();
  CreateGrid();
}

void Grid::AddGap() {
  hexWidth += hexWidth * gap;
  hexHeight += hexHeight * gap;
}

void Grid::CalcStartPos() {
  // Integer halves, truncated towards zero as the row and column counts are.
  float offset = (gridHeight / 2) % 2 != 0 ? hexWidth * 0.5f : 0;
  // Puts the middle hexagon on the origin. With the default 11 by 11 and no gap, the middle row 5
  // is odd, so x starts at -0.866 - 1.732 * 5 = -9.526 and z at 7.5; column 5 of row 5 then comes
  // to (0, 0, 0).
  startPos = {-offset - hexWidth * float(gridWidth / 2), 0,
              hexHeight * 0.75f * float(gridHeight / 2)};
}

Vec3 Grid::CalcWorldPos(Vec2 gridPos) const {
  float offset = std::fmod(gridPos.y, 2.0f) != 0 ? hexWidth * 0.5f : 0;
  return {startPos.x + hexWidth * gridPos.x + offset, 0,
          startPos.z - hexHeight * gridPos.y * 0.75f};
}

void Grid::CreateGrid() {
  for (int y = 0; y < gridHeight; ++y) {
    for (int x = 0; x < gridWidth; ++x) {
      GameObject& hex = *world().Copy(hexPrefab);
      hex.node().SetPosition(CalcWorldPos({float(x), float(y)}));
      hex.node().SetParent(&gameObject(), true);
      hex.SetName("Hexagon" + std::to_string(x) + "|" + std::to_string(y));
    }
  }
}

KALE_COMPONENT(Grid)
    .field("hexPrefab", &Grid::hexPrefab)
    .field("gridWidth", &Grid::gridWidth)
    .field("gridHeight", &Grid::gridHeight)
    .field("hexWidth", &Grid::hexWidth)
    .field("hexHeight", &Grid::hexHeight)
    .field("gap", &Grid::gap)
    .field("startPos", &Grid::startPos)
    .operation("Create", &Grid::Create);

}  // namespace kale
