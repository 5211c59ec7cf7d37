/*
 * Waits for the loader's win or lose flag, then puts the closing lines on screen once. The first
 * frame fixes the level number and builds the lines for both endings; later frames poll the flags
 * until one is set, and Show hands over the chosen pair and rearranges the screen.
 */
#include "match/result_panel.h"

#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/game_manager.h"

namespace kale {

void ResultPanel::OnFirstFrame() {
  // The loader has copied the level in by now; a victory advances its number before the end
  // sequence, so the level played is kept from here.
  playedLevel = manager->currentLevel;
  for (bool victory : {false, true}) {
    endTexts_[victory][0] = TitleText(playedLevel, victory);
    endTexts_[victory][1] = NextText(playedLevel, victory);
  }
}

void ResultPanel::OnFrame() {
  if (shown) return;
  GameManager& m = *manager;
  if (m.lose || m.win) Show(/*victory=*/!m.lose);
}

// Must run only once, since the moves below give the stored lines away; `shown`, set first and
// tested in OnFrame, sees to that.
void ResultPanel::Show(bool victory) {
  shown = true;
  title->SetText(std::move(endTexts_[victory][0]));
  next->SetText(std::move(endTexts_[victory][1]));
  panel->SetActive(true);
  if (hud) hud->alpha = hudAlpha;
  // Empty entries are skipped. The local `shown` hides the member of that name, which is already
  // set.
  for (const ObjectRef& o : hides)
    if (GameObject* shown = o.TryGet()) shown->SetActive(false);
  for (const auto& o : world().objects())
    if (Camera* c = o->GetComponent<Camera>(); c && c->enabled() && c->isInset())
      c->SetEnabled(false);
}

std::string ResultPanel::TitleText(int level, bool victory) {
  return "LEVEL " + std::to_string(level) + (victory ? " COMPLETE" : " FAILED");
}

// The loader supplies the next number, so the order of levels is decided in one place.
std::string ResultPanel::NextText(int level, bool victory) {
  if (!victory) return "TRY AGAIN";
  return "LEVEL " + std::to_string(GameManager::NextLevel(level)) + " NEXT";
}

KALE_COMPONENT(ResultPanel)
    .field("manager", &ResultPanel::manager)
    .field("panel", &ResultPanel::panel)
    .field("title", &ResultPanel::title)
    .field("next", &ResultPanel::next)
    .field("hud", &ResultPanel::hud)
    .field("hudAlpha", &ResultPanel::hudAlpha)
    .field("hides", &ResultPanel::hides)
    .field("playedLevel", &ResultPanel::playedLevel)
    .field("shown", &ResultPanel::shown);

}  // namespace kale
