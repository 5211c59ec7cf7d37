// The builders' numbers, shared by both builder kinds (AIManager and the spare AIYedek).
#pragma once

#include <cstddef>

namespace kale::tuning {

// A tower comes down after three counted strikes, five of its bricks going with each.
inline constexpr int kCountedStrikes = 3;
inline constexpr int kTowerLife = 3;
inline constexpr int kBricksPerStrike = 5;
// A strike's bricks go from the tower this many game seconds apart, and the bricks of a group
// coming onto the back appear this far apart.
inline constexpr float kBrickInterval = 0.025f;
inline constexpr float kRevealInterval = 0.1f;

// The back holds 27 brick groups: a full load.
inline constexpr int kFullLoad = 27;
// A tower's worth: three groups. An attacked base calls a computer-driven builder home once it
// carries this much; an obstacle drops a load this large; every this many groups the icons show
// a count; the spare builder makes a pass of soldiers for every this many it delivers.
inline constexpr int kTowerLoad = 3;
// With four towers' worth on its back a computer-driven builder goes home whatever the draw.
inline constexpr int kHomeLoad = 12;

// With this many towers or fewer left standing, the fallen ones grow back after a wait.
inline constexpr size_t kRegrowthThreshold = 3;
inline constexpr float kRegrowWait = 1;
// The icons of a strike fade by this much a frame.
inline constexpr float kFadeStep = 0.1f;
// The navigation agent's radius on a walk to a tower or the HP tower.
inline constexpr float kAgentRadius = 0.5f;

// A walk starts after a short random pause, in game seconds: to a tower, home, and either walk
// of the spare builder.
inline constexpr float kTowerPauseFrom = 0.75f, kTowerPauseTo = 1.0f;
inline constexpr float kHomePauseFrom = 0.0f, kHomePauseTo = 1.0f;
inline constexpr float kSparePauseFrom = 0.0f, kSparePauseTo = 1.0f;
// At home the back empties a brick at a time this many game seconds apart (the spare builder
// takes twice as long).
inline constexpr float kUnloadInterval = 0.05f;
inline constexpr float kSpareUnloadInterval = 0.1f;

// The HP tower heals its taker's base by this much, up to the base's full life.
inline constexpr float kHPHeal = 20;
// Squared reach within which the player's builder starts to chop.
inline constexpr float kReachSquared = 3;
// Below this height the player's builder has fallen off the map for good.
inline constexpr float kFallenHeight = -5;
// Purple's soldiers from the spare builder's second spawn point grow stronger with each of the
// first three.
inline constexpr int kMostLifeBonus = 3;

}  // namespace kale::tuning
