/*
 * Takes the level number from the scene's loader once, at the label's first frame, and writes it
 * as a title on the text; nothing here refreshes it afterwards.
 */
#include "match/level_label.h"

#include "engine/registry.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/game_manager.h"

namespace kale {

void LevelLabel::OnFirstFrame() {
  shownLevel = Require(world().FindObjectOfType<GameManager>()).currentLevel;
  text->SetText(Title(shownLevel));
}

std::string LevelLabel::Title(int level) {
  return "LEVEL " + std::to_string(level);
}

KALE_COMPONENT(LevelLabel)
    .field("text", &LevelLabel::text)
    .field("shownLevel", &LevelLabel::shownLevel);

}  // namespace kale
