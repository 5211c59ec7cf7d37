// What content must hold for soldiers, their weapons and launchers, and the bases they fight
// over, beyond single references: the teams' tags and a base's life.
#include <sstream>

#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "combat/rocket.h"
#include "combat/weapon.h"
#include "engine/field_traits.h"
#include "engine/validation.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {

// The tag the enemy finds a soldier of this team by; empty for the teams without soldiers.
std::string_view SoldierTag(Cornerman team) {
  return team == Cornerman::Player ? tags::kBlue : team == Cornerman::Green ? tags::kGreen : "";
}

std::string TeamName(Cornerman team) {
  return FieldTraits<Cornerman>::Print(team);
}

std::string TeamName(MidMan team) {
  return FieldTraits<MidMan>::Print(team);
}

// The teams are numbered alike in both enumerations.
bool SameTeam(Cornerman soldier, MidMan bearer) {
  return int(soldier) == int(bearer);
}

}  // namespace

void CheckSoldier(const CornermanManager& s, Validation& v) {
  const GameObject& self = s.gameObject();
  std::string_view tag = SoldierTag(s.cornerman);
  if (!tag.empty() && self.tag() != tag)
    v.At(self, "",
         "a " + TeamName(s.cornerman) + " soldier tagged " + Quoted(self.tag()) +
             "; the enemy finds it by " + Quoted(tag));
}

void CheckWeapon(const Weapon& w, Validation& v) {
  const CornermanManager* soldier = w.cornerman.TryGet();
  if (w.ranged || !soldier) return;
  if (!SoldierTag(soldier->cornerman).empty() && !SameTeam(soldier->cornerman, w.midMan))
    v.At(w.gameObject(), "Weapon.midMan",
         "is " + TeamName(w.midMan) + " but its soldier is a " + TeamName(soldier->cornerman) +
             " soldier; its blows would never hurt the enemy base");
}

void CheckLauncher(const Rocket& r, Validation& v) {
  std::string error;
  const GameObject* root = v.Root(r, r.rocketPrefab, error);
  const Weapon* w = root ? root->GetComponent<Weapon>() : nullptr;
  if (!w) return;
  if (!w->ranged)
    v.At(r.gameObject(), "Rocket.rocketPrefab",
         "the rocket's Weapon is not ranged; it would strike bases as a blade does");
  if (const CornermanManager* soldier = r.cornerman.TryGet())
    if (!SoldierTag(soldier->cornerman).empty() && !SameTeam(soldier->cornerman, w->midMan))
      v.At(r.gameObject(), "Rocket.rocketPrefab",
           "the rocket's Weapon.midMan is " + TeamName(w->midMan) + " but it is fired by a " +
               TeamName(soldier->cornerman) + " soldier; it would never hurt the enemy base");
}

// A base past its full life overfills its bar.
void CheckBaseLife(const Nexus& n, Validation& v) {
  if (n.life <= n.baseLife) return;
  auto plain = [](double x) {
    std::ostringstream out;
    out << x;
    return out.str();
  };
  v.At(n.gameObject(), "Nexus.life",
       "is " + plain(n.life) + ", more than its full life Nexus.baseLife " + plain(n.baseLife) +
           "; the base's bar cannot show it");
}

}  // namespace kale
