// The levels' navigation bakes: content/nav/N.nav holds the tile layers of level N's first
// navigation mesh, so that a first visit of the level loads them instead of building them.
//
//   kale-check --bake [--content DIR]   makes every level's bake again (./x bake)
//
// A whole-tree check builds each level's mesh at run time and compares it with its bake, so a
// level whose boxes moved, or a build that changed, shows as one stale line per level.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "apps/check/checker.h"

namespace kale::check {

// The levels of a tree: every levels/N.json with a number N, in order.
std::vector<int> LevelNumbers(const std::filesystem::path& content);

// Writes content/nav/N.nav for every level and removes the bakes of levels that are gone; one
// line per file to `out`. Returns 0, or 1 when a level could not be baked (said on `err`).
int BakeLevels(const std::filesystem::path& content, std::ostream& out, std::ostream& err);

// One problem per level whose bake is missing or is not what the build makes now. A tree
// without a nav/ folder has no bakes to check: its levels are built at run time.
std::vector<Problem> CheckBakes(const std::filesystem::path& content);

}  // namespace kale::check
