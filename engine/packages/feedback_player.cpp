/*
 * Plays a scale punch over several frames, then calls a named operation. Play stores the target
 * and its rest scale, OnFrame scales from that rest value, and PutBack restores it and ends the
 * play. PutBack comes before Complete, so the completion finds the target at rest.
 */
#include "engine/packages/feedback_player.h"

#include <cmath>

#include "engine/audio/audio_world.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale {

void FeedbackPlayer::Play() {
  if (playing_) {
    PutBack();
    Complete();
  }
  punched_ = scaleTarget;
  // Read after a running play has been put back; otherwise a half-punched scale would become the
  // new rest.
  if (GameObject* target = punched_.TryGet()) rest_ = target->node().localScale();
  elapsed_ = 0;
  playing_ = true;
  if (sound) {
    Vec3 at = node().position();
    world().GetService<AudioWorld>().Play(sound, 1, &at);
  }
}

void FeedbackPlayer::Stop() {
  PutBack();
}

void FeedbackPlayer::OnDisable() {
  PutBack();
}

void FeedbackPlayer::OnFrame() {
  if (!playing_) return;
  elapsed_ += world().time().deltaTime;
  // As a double, 0.2f is slightly above 0.2, so ten frames of 0.02 s would just miss it without
  // the tolerance. A duration of 0 also ends here, before the division by it below.
  if (elapsed_ >= double(duration) - 1e-6) {
    PutBack();
    Complete();
    return;
  }
  if (GameObject* target = punched_.TryGet()) {
    // Up and back in one smooth arch: the peak halfway through.
    float factor = 1 + (amount - 1) * std::sin(kPi * float(elapsed_) / duration);
    // Scales the rest value, not the current one, so frames do not compound. With the defaults,
    // 0.05 s gives 1 + 0.2 * sin(45°), about 1.14.
    target->node().SetLocalScale(rest_ * factor);
  }
}

void FeedbackPlayer::PutBack() {
  // When idle this must not write: rest_ would be left from an earlier play.
  if (!playing_) return;
  playing_ = false;
  if (GameObject* target = punched_.TryGet()) target->node().SetLocalScale(rest_);
  punched_ = ObjectRef();
}

void FeedbackPlayer::Complete() {
  if (completeOperation.empty()) return;
  // A broken completion is this player's failure, not that of whoever called Play.
  world().Guard(*this, "completion", [&] {
    GameObject& target = completeTarget.Get();
    std::string_view op = completeOperation;
    const TypeInfo* type = nullptr;
    // "AIManager.DisableTowerBricks" splits into the type and the operation; without a dot, every
    // component of the target is tried.
    if (size_t dot = op.find('.'); dot != std::string_view::npos) {
      type = Registry::Get().Find(op.substr(0, dot));
      op = op.substr(dot + 1);
      if (!type) op = {};  // an unknown type receives nothing
    }
    bool received = false;
    // Goes by index and reads the size each round, because an operation may add components and so
    // move the list.
    for (size_t i = 0; i < target.components().size() && !op.empty(); ++i) {
      Component& c = *target.components()[i];
      if (type && !type->Accepts(c.type())) continue;
      // RespondTo stands first so that an earlier success does not short-circuit the call to later
      // components.
      received = c.RespondTo(op) || received;
    }
    if (!received && !reportedNoReceiver_) {
      // Never cleared, so a player that repeats logs this only once.
      reportedNoReceiver_ = true;
      LogError("feedback player of \"", gameObject().Path(), "\": no component of \"",
               target.Path(), "\" registers \"", completeOperation, "\"");
    }
  });
}

void CheckFeedbackPlayer(const FeedbackPlayer& f, Validation& v) {
  if (f.completeOperation.empty()) return;
  if (!f.completeTarget)
    v.At(f.gameObject(), "FeedbackPlayer.completeTarget",
         "left empty; the end of every play calls " + Quoted(f.completeOperation) + " on it");
  else if (!AnswersCall(*f.completeTarget, f.completeOperation, true))
    v.At(f.gameObject(), "FeedbackPlayer.completeOperation",
         Quoted(f.completeOperation) + " reaches no component of " +
             Quoted(f.completeTarget->Path()));
}

KALE_COMPONENT(FeedbackPlayer)
    .field("duration", &FeedbackPlayer::duration)
    .field("amount", &FeedbackPlayer::amount)
    .field("scaleTarget", &FeedbackPlayer::scaleTarget)
    .field("completeTarget", &FeedbackPlayer::completeTarget)
    .field("completeOperation", &FeedbackPlayer::completeOperation)
    .field("sound", &FeedbackPlayer::sound)
    .operation("Play", &FeedbackPlayer::Play)
    .operation("Stop", &FeedbackPlayer::Stop)
    .validate(CheckFeedbackPlayer);

}  // namespace kale
