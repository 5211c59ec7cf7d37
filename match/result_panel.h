#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/fraction.h"

namespace kale {

class CanvasGroup;
class GameManager;
class Text;

// What the end of a match says beside its banner: which level was won or lost and what comes
// next ("LEVEL 2 COMPLETE" over "LEVEL 3 NEXT", "LEVEL 2 FAILED" over "TRY AGAIN"). It shows
// its panel in the frame the app scene's loader sees an end flag, dims the match HUD, hides what
// speaks to a match in play (`hides`: the drag hint) and takes the inset cameras (a level's
// small map) off the screen. As the loader does, it reads a defeat
// when both flags are set.
class ResultPanel : public Component {
 public:
  Ref<GameManager> manager;
  ObjectRef panel;  // shown at the end
  Ref<Text> title;
  Ref<Text> next;
  Ref<CanvasGroup> hud;  // faded to hudAlpha at the end
  Fraction hudAlpha = 0.3f;
  std::vector<ObjectRef> hides;  // switched off at the end
  int playedLevel = 0;
  bool shown = false;

  void OnFirstFrame() override;
  void OnFrame() override;

  static std::string TitleText(int level, bool victory);
  static std::string NextText(int level, bool victory);

 private:
  void Show(bool victory);

  // Both endings' lines, written on the first frame so that the end's frame only hands them over.
  std::string endTexts_[2][2];  // [victory][title, next]
};

}  // namespace kale
