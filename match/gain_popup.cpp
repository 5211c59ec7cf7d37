/*
 * Compares a count with its value one frame earlier and plays a label for each increase. Count
 * supplies the number, OnFrame adds gains together and drives the label's height and alpha from
 * `age`, and MoveOverSpawn places the popup for soldiers. OnFirstFrame has to run first, since it
 * records the starting count, position and alpha that OnFrame works from.
 */
#include "match/gain_popup.h"

#include <cmath>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "combat/nexus.h"
#include "engine/animation/animator.h"
#include "engine/registry.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace kale {

namespace {
// Nothing reads the constant; initialising it runs DeclareEnum, which ties the two names to their
// values.
[[maybe_unused]] const bool kSources = DeclareEnum<GainSource>(
    "source", {{"soldiers", GainSource::Soldiers}, {"baseLife", GainSource::BaseLife}});
}  // namespace

float GainPopup::Count() const {
  const AIManager& b = castle ? *castle->aIManager : *builder;
  // Every soldier a builder's side makes takes the next number, whoever makes it.
  return source == GainSource::Soldiers ? float(b.cornermenID) : b.myNexus->life;
}

void GainPopup::OnFirstFrame() {
  // Starting from the present count keeps soldiers or life that already exist from showing as a
  // gain.
  last = Count();
  Text& text = *label;
  start_ = Require(text.gameObject().GetComponent<UIRect>()).anchoredPosition;
  alpha_ = text.color.a;
  text.gameObject().SetActive(false);
}

void GainPopup::OnFrame() {
  float now = Count();
  float gain = now - last;
  // Follows drops too, so life going 50, 40, 45 shows +5 on the last step.
  last = now;
  Text& text = *label;
  GameObject& shownObject = text.gameObject();
  UIRect& rect = Require(shownObject.GetComponent<UIRect>());
  if (gain > 0) {
    shown = playing_ ? shown + gain : gain;
    age = 0;
    playing_ = true;
    text.SetText(GainText(shown));
    if (source == GainSource::Soldiers) MoveOverSpawn();
    shownObject.SetActive(true);
    if (Animator* pop = shownObject.GetComponent<Animator>()) pop->SetTrigger("scale");
  } else if (playing_) {
    age += world().time().deltaTime;
  }
  if (!playing_) return;
  // Leaving here keeps `t` below 1 and avoids dividing by a `showFor` of 0.
  if (age >= showFor) {
    playing_ = false;
    shown = 0;
    shownObject.SetActive(false);
    return;
  }
  float t = age / showFor;
  rect.anchoredPosition = {start_.x, start_.y - rise * t};  // UI y grows downwards
  // Full for the first half, then fading out.
  text.color.a = alpha_ * std::min(1.0f, 2 * (1 - t));
}

void GainPopup::MoveOverSpawn() {
  const AIManager& b = castle ? *castle->aIManager : *builder;
  const GameObject* newest = b.creeps.empty() ? nullptr : b.creeps.back().TryGet();
  const GameObject* spawn = b.spawnPointMelee.TryGet();
  if (newest && b.spawnPointRanged) {
    Vec3 at = newest->node().position();
    const GameObject& ranged = *b.spawnPointRanged;
    // The melee point stands unless it is missing or the ranged one is strictly nearer, so a tie
    // stays with melee.
    if (!spawn ||
        SqrDistance(ranged.node().position(), at) < SqrDistance(spawn->node().position(), at))
      spawn = &ranged;
  }
  if (spawn) node().SetPosition(spawn->node().position() + overSpawn);
}

std::string GainPopup::GainText(float gain) {
  // Rounds to the nearest whole number: 2.6 reads "+3".
  return "+" + std::to_string(int(std::lround(gain)));
}

KALE_COMPONENT(GainPopup)
    .field("builder", &GainPopup::builder)
    .field("castle", &GainPopup::castle)
    .field("source", &GainPopup::source)
    .field("label", &GainPopup::label)
    .field("showFor", &GainPopup::showFor)
    .field("rise", &GainPopup::rise)
    .field("overSpawn", &GainPopup::overSpawn)
    .field("last", &GainPopup::last)
    .field("shown", &GainPopup::shown)
    .field("age", &GainPopup::age);

}  // namespace kale
