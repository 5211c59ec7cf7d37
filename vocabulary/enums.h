// The game's shared vocabulary: teams and states, tags, animation parameters, the stored
// settings key and the scene and resource names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace kale {

// A builder's team (and a weapon bearer's).
enum class MidMan : int32_t { Player = 0, Green = 1, Yellow = 2, Purple = 3 };
// A soldier's own team.
enum class Cornerman : int32_t { Player = 0, Green = 1, Yellow = 2, Purple = 3 };
enum class GameState : int32_t { None = 0, Start = 1, Win = 2, Lose = 3, Fall = 4 };
enum class PlayState : int32_t {
  none = 0,
  Collect = 1,
  BackToBase = 2,
  GoToCollect = 3,
  FillBase = 4,
  CollectHP = 5,
  GoToCollectHP = 6,
};
// Which team a soldier attacks; two soldiers with the same value are friends.
enum class FightWhom : int32_t { Blue = 0, Green = 1, Yellow = 2, Purple = 3, None = 4 };
enum class SpawnPoints : int32_t { Blue = 0, Green = 1, Yellow = 2, Purple = 3 };
enum class SpawnPointType : int32_t { Melee = 0, Ranged = 1 };
enum class CreepType : int32_t { Melee = 0, Ranged = 1 };
enum class WhoKilledWho : int32_t { None = 0, PurpleKilledYellow = 1, YellowKilledPurple = 2 };
enum class WhoAttaksWho : int32_t { None = 0, PurpleAttacksGreen = 1 };

// The unit's own component: no fields, no behaviour.
class Enums : public Component {};

namespace tags {
inline constexpr std::string_view kBlue = "blue";
inline constexpr std::string_view kGreen = "green";
inline constexpr std::string_view kBlueDiamond = "blueDiamond";
inline constexpr std::string_view kGreenDiamond = "greenDiamond";
inline constexpr std::string_view kMyTower = "myTower";
inline constexpr std::string_view kUntagged = "Untagged";
inline constexpr std::string_view kZemin = "zemin";
inline constexpr std::string_view kEngel = "engel";
inline constexpr std::string_view kMelee = "melee";
inline constexpr std::string_view kRanged = "ranged";
}  // namespace tags

// Declares every tag above in the engine's tag list (idempotent; also run at start-up).
void DeclareGameTags();

namespace anim {
// Builder bools.
inline constexpr std::string_view kWalk = "walk";
inline constexpr std::string_view kIdle = "idle";
inline constexpr std::string_view kChop = "chop";
inline constexpr std::string_view kFall = "fall";
// End poses, builder and soldier triggers.
inline constexpr std::string_view kVictory = "v";
inline constexpr std::string_view kDefeat = "d";
// Soldier bools.
inline constexpr std::string_view kRun = "r";
inline constexpr std::string_view kAttack = "a";
inline constexpr std::string_view kSoldierIdle = "i";
// Label and flash triggers.
inline constexpr std::string_view kScale = "scale";
inline constexpr std::string_view kColor = "color";
// The trigger that reveals brick icon `index`: "b0", "b1", ...
std::string BrickIcon(int index);
}  // namespace anim

// The stored-settings key of the level to play; absent means 1.
inline constexpr const char* kLevelKey = "level";
// The app scene, reloaded at the end of every match.
inline constexpr std::string_view kAppScene = "1";
// Level templates are resources named by their number: "1" to "4".
std::string LevelResourceName(int level);

}  // namespace kale
