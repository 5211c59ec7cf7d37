/*
 * Registers the game's vocabulary with the engine before main runs, through constants whose
 * initialisers are evaluated for their side effects. Within this file they run from top to bottom:
 * tags first, then the content resolver, then the enum names. The two small functions at the end
 * turn numbers into the strings used for animation triggers and level resources, and the level
 * names are made to pass the resolver's check.
 */
#include "vocabulary/enums.h"

#include <algorithm>

#include "engine/content.h"
#include "engine/registry.h"
#include "engine/tags.h"

namespace kale {

// The list is kept by hand: a tag constant added to the header is not known to the engine until it
// is added here too.
void DeclareGameTags() {
  DeclareTags({tags::kBlue, tags::kGreen, tags::kBlueDiamond, tags::kGreenDiamond, tags::kMyTower,
               tags::kUntagged, tags::kZemin, tags::kEngel, tags::kMelee, tags::kRanged});
}

namespace {
// Tags must exist before any content is read.
[[maybe_unused]] const bool kTagsDeclared = (DeclareGameTags(), true);

// The app scene is content/scenes/1.json; resource "N" (decimal, no leading zero) is the level
// template content/levels/N.json.
[[maybe_unused]] const bool kResolverSet =
    (SetContentResolver(ContentResolver{
         std::string(kAppScene),
         [](const std::filesystem::path& root, std::string_view name) {
           // Only the app scene has a file; another name yields an empty path. The file name is a
           // literal, so changing kAppScene alone does not change which file is read.
           return name == kAppScene ? root / "scenes" / "1.json" : std::filesystem::path();
         },
         [](std::string_view name) {
           // The empty check must come first, since name[0] is read next. "4" and "12" pass, while
           // "0", "04" and "a1" do not.
           bool isLevel =
               !name.empty() && name[0] != '0' &&
               std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
           // Gives a name relative to the content root without an extension, "4" becoming
           // "levels/4"; an empty string means the name is not a level.
           return isLevel ? "levels/" + std::string(name) : std::string();
         }}),
     true);

// Chained with && to give one constant, so a declaration that returned false would stop the ones
// after it from running. The quoted names are what content is matched against and are separate
// from the C++ identifiers: renaming an enumerator leaves its string as it was, and a new
// enumerator needs its own pair here.
[[maybe_unused]] const bool kEnumsDeclared =
    DeclareEnum<MidMan>("MidMan", {{"Player", MidMan::Player},
                                   {"Green", MidMan::Green},
                                   {"Yellow", MidMan::Yellow},
                                   {"Purple", MidMan::Purple}}) &&
    DeclareEnum<Cornerman>("Cornerman", {{"Player", Cornerman::Player},
                                         {"Green", Cornerman::Green},
                                         {"Yellow", Cornerman::Yellow},
                                         {"Purple", Cornerman::Purple}}) &&
    DeclareEnum<GameState>("GameState", {{"None", GameState::None},
                                         {"Start", GameState::Start},
                                         {"Win", GameState::Win},
                                         {"Lose", GameState::Lose},
                                         {"Fall", GameState::Fall}}) &&
    DeclareEnum<PlayState>("PlayState", {{"none", PlayState::none},
                                         {"Collect", PlayState::Collect},
                                         {"BackToBase", PlayState::BackToBase},
                                         {"GoToCollect", PlayState::GoToCollect},
                                         {"FillBase", PlayState::FillBase},
                                         {"CollectHP", PlayState::CollectHP},
                                         {"GoToCollectHP", PlayState::GoToCollectHP}}) &&
    DeclareEnum<FightWhom>("FightWhom", {{"Blue", FightWhom::Blue},
                                         {"Green", FightWhom::Green},
                                         {"Yellow", FightWhom::Yellow},
                                         {"Purple", FightWhom::Purple},
                                         {"None", FightWhom::None}}) &&
    DeclareEnum<SpawnPoints>("SpawnPoints", {{"Blue", SpawnPoints::Blue},
                                             {"Green", SpawnPoints::Green},
                                             {"Yellow", SpawnPoints::Yellow},
                                             {"Purple", SpawnPoints::Purple}}) &&
    DeclareEnum<SpawnPointType>(
        "SpawnPointType", {{"Melee", SpawnPointType::Melee}, {"Ranged", SpawnPointType::Ranged}}) &&
    DeclareEnum<CreepType>("CreepType",
                           {{"Melee", CreepType::Melee}, {"Ranged", CreepType::Ranged}}) &&
    DeclareEnum<WhoKilledWho>("WhoKilledWho",
                              {{"None", WhoKilledWho::None},
                               {"PurpleKilledYellow", WhoKilledWho::PurpleKilledYellow},
                               {"YellowKilledPurple", WhoKilledWho::YellowKilledPurple}}) &&
    DeclareEnum<WhoAttaksWho>(
        "WhoAttaksWho",
        {{"None", WhoAttaksWho::None}, {"PurpleAttacksGreen", WhoAttaksWho::PurpleAttacksGreen}});
}  // namespace

KALE_COMPONENT(Enums);

// The index is not range-checked; 0 gives "b0", and the caller must pass one that has a matching
// trigger.
std::string anim::BrickIcon(int index) {
  return "b" + std::to_string(index);
}

// Any number is converted, but the resolver above takes only positive ones: 0 becomes "0" and -1
// becomes "-1", and both are turned down as levels.
std::string LevelResourceName(int level) {
  return std::to_string(level);
}

}  // namespace kale
