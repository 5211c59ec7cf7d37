// A soldier's weapon volume, or a rocket's: touching the enemy base takes its life, knocks the
// newest brick off the enemy castle and, when the life is gone, ends the match.
#pragma once

#include "engine/component.h"
#include "vocabulary/enums.h"

namespace kale {

class Validation;

class CornermanManager;
class Rocket;
class Nexus;
class Image;

class Weapon : public Component {
 public:
  MidMan midMan = MidMan::Player;
  ObjectRef rocketParticle;
  ObjectRef particle;
  Ref<CornermanManager> cornerman;
  Ref<kale::Rocket> rocket;
  bool ranged = false;
  ObjectRef brick;

  void OnTriggerEnter(const Contact& contact) override;
  // A rocket that touched a base: hidden now, the shot released and the rocket gone later.
  Routine RangedDelay();

  // True once this rocket has touched a base and waits to release its soldier's shot.
  bool releasingShot() const { return releasing_; }

 private:
  struct BaseHit {
    Nexus& base;
    GameObject& hitVolume;
    Ref<Image> fill;
    Ref<Image> flash;
    GameState result;
  };
  void HitBase(const BaseHit& hit);
  void RocketHit(const BaseHit& hit);
  void MeleeHit(const BaseHit& hit);
  void BaseFalls(const BaseHit& hit);
  // False when the newest brick had already been knocked off and destroyed: that blow is spent.
  bool KnockOffBrick();

  bool releasing_ = false;
};

// A blade serves its own soldier's team (combat_checks.cpp).
void CheckWeapon(const Weapon& w, Validation& v);

}  // namespace kale
