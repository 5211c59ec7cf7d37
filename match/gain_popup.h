#pragma once

#include <string>

#include "engine/component.h"
#include "engine/render/color.h"
#include "engine/ui/ui_rect.h"

namespace kale {

class AIManager;
class Kale;
class Text;

enum class GainSource {
  Soldiers,  // the soldiers the builder's side has made: a castle's batch
  BaseLife,  // the life of the builder's base: a heal from the HP tower
};

// A "+N" that rises and fades whenever a count of a builder's side goes up: a heal over its
// object (the builder), new soldiers over the pad where they appeared, `overSpawn` above it.
// The builder is `builder`, or the builder of `castle` when that is set. What rises within one
// showing adds to the number shown, so a batch of soldiers made over a few frames reads as one.
class GainPopup : public Component {
 public:
  Ref<AIManager> builder;
  Ref<Kale> castle;
  GainSource source = GainSource::Soldiers;
  Ref<Text> label;          // its object is shown only while the popup plays
  float showFor = 1.4f;     // seconds
  float rise = 80;          // canvas units the label climbs while shown
  Vec3 overSpawn{0, 3, 0};  // soldiers: from the spawn point to where the popup shows
  float last = 0;           // the count at the last frame
  float shown = 0;          // the gain on the label
  float age = 0;            // seconds since the last gain

  void OnFirstFrame() override;
  void OnFrame() override;

  static std::string GainText(float gain);

 private:
  float Count() const;
  // Soldiers: moves the popup over the spawn point nearest the newest soldier of the side.
  void MoveOverSpawn();

  Vec2 start_;
  float alpha_ = 1;
  bool playing_ = false;
};

}  // namespace kale
