// Authored values outside what the game can play with: lives, counts, sizes and scales that
// must be positive, and whole content trees that lack a file the game always loads.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "apps/check/checker.h"
#include "apps/check/rules.h"

namespace kale {
class GameObject;
}

namespace kale::check {

// A number field (or each part of a vector field) that must lie in [min, max], or above min
// when `aboveMin`.
struct RangeRule {
  std::string_view type;
  std::string_view field;
  double min;
  bool aboveMin;
  double max;
  std::string_view why;
};
const std::vector<RangeRule>& RangeRules();

// Every range rule on `root` and its descendants, and every object's scale, which must be
// above 0 on each axis.
void CheckRanges(const GameObject& root, Findings& findings);

// The files every game loads: the app scene and levels 1 to 5. One problem per missing file.
std::vector<Problem> CheckTree(const std::filesystem::path& content);

}  // namespace kale::check
