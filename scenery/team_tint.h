#pragma once

#include "engine/component.h"

namespace kale {

class MeshRenderer;

// Colours every text under its object (inactive ones too) in a team's colour: that of the
// material of `source`, read at the first frame, after the level has coloured its team. Each
// text keeps its own alpha. One prefab then serves every team's labels and popups.
class TeamTint : public Component {
 public:
  Ref<MeshRenderer> source;

  void OnFirstFrame() override;
};

}  // namespace kale
