/*
 * Keeps a clock tied to the match state and offers reload operations that a scene can call by
 * name. The clock adds up frame times while the state is Start and falls back to 0 in any other
 * state, so a finished match leaves no old reading. startTimer is switched by its two operations
 * but does not gate the clock.
 */
#include "match/tester.h"

#include "engine/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "vocabulary/enums.h"

namespace kale {

void tester::OnFrame() {
  // The search runs only while the reference is empty, so a manager set in the content is kept.
  if (!manager) manager = world().FindObjectOfType<MyGameManager>();
  if (manager->gameState == GameState::Start)
    time += world().time().deltaTime;
  else
    time = 0;
}

void tester::Reset() {
  world().settings().EraseAll();
  world().LoadScene(kAppScene);
}

void tester::SetLevel() {
  world().settings().Save();
  world().LoadScene(kAppScene);
}

KALE_COMPONENT(tester)
    .field("reset", &tester::reset)
    .field("speedB", &tester::speedB)
    .field("horB", &tester::horB)
    .field("levelButton", &tester::levelButton)
    .field("horIn", &tester::horIn)
    .field("speedIn", &tester::speedIn)
    .field("tapIn", &tester::tapIn)
    .field("levelInp", &tester::levelInp)
    .field("timeText", &tester::timeText)
    .field("time", &tester::time)
    .field("startTimer", &tester::startTimer)
    .field("manager", &tester::manager)
    .operation("TimerOn", &tester::TimerOn)
    .operation("TimerOff", &tester::TimerOff)
    .operation("Reset", &tester::Reset)
    .operation("SetLevel", &tester::SetLevel)
    .operation("SetSpeed", &tester::SetSpeed)
    .operation("SetHorSpeed", &tester::SetHorSpeed)
    .operation("Tap", &tester::Tap);

}  // namespace kale
