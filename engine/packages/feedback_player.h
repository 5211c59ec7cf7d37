// A feedback player: a short scale punch on a target node, then a completion that calls an
// operation by name, so content can wire "the chop feedback ends -> AIManager.DisableTowerBricks".
//
// While it plays, the target's local scale rises from its rest value to `amount` times it and
// back, over `duration` game seconds; at the end the rest scale is put back exactly and the
// completion runs. Playing again while playing finishes the running play first (its target back
// to rest, its completion called) and starts over, so every play completes exactly once.
#pragma once

#include <string>

#include "engine/audio/sound.h"
#include "engine/component.h"

namespace kale {

class Validation;

class FeedbackPlayer : public Component {
 public:
  float duration = 0.2f;  // seconds of the punch
  float amount = 1.2f;    // peak scale factor
  ObjectRef scaleTarget;  // the node to punch; none plays the timing and completion only
  // On completion: `completeOperation` on the components of `completeTarget` that register it;
  // "Type.Operation" narrows it to components of that type. Empty: no completion call.
  ObjectRef completeTarget;
  std::string completeOperation;
  // Played, from the player's place, as each play starts. None: silent.
  Sound sound;

  void Play();
  // Ends a play at once: the target back to rest, no completion.
  void Stop();
  // Aims the next play (a running one keeps its target).
  void SetScaleTarget(ObjectRef target) { scaleTarget = target; }
  bool isPlaying() const { return playing_; }
  float elapsed() const { return float(elapsed_); }

  void OnFrame() override;
  void OnDisable() override;

 private:
  void PutBack();
  void Complete();

  bool playing_ = false;
  double elapsed_ = 0;  // summed frame lengths: a double, so 10 frames of 0.02 s make 0.2 s
  ObjectRef punched_;   // the node this play scales
  Vec3 rest_;
  bool reportedNoReceiver_ = false;
};

// The operation called at the end of every play reaches a component of its target.
void CheckFeedbackPlayer(const FeedbackPlayer& f, Validation& v);

}  // namespace kale
