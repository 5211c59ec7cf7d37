#pragma once

#include <string>

#include "engine/component.h"

namespace kale {

class Text;

// Names the level being played on a text ("LEVEL 2"): the level the app scene's loader copied
// in, read at the label's first frame. A victory stores the next level before the end sequence
// starts; the label keeps the one that was played.
class LevelLabel : public Component {
 public:
  Ref<Text> text;
  int shownLevel = 0;

  void OnFirstFrame() override;

  static std::string Title(int level);
};

}  // namespace kale
