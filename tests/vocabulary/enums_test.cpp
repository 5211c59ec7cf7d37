// The shared vocabulary is a contract with authored content: numbers, names and tags are fixed.
#include <gtest/gtest.h>

#include "engine/field_traits.h"
#include "engine/tags.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

// Returns the name and number pairs registered for E at start-up. The lookup result is used at
// once, so E must have been declared.
template <class E>
std::vector<std::pair<std::string, int>> Declared() {
  return FindEnumInfo(std::type_index(typeid(E)))->values;
}

using Values = std::vector<std::pair<std::string, int>>;

// Whole lists are compared, so a renamed, renumbered, reordered, added or dropped entry fails.
// Spelling and case count too: PlayState has "none" where GameState has "None", and value 0 is
// "Player" in MidMan but "Blue" in FightWhom.
TEST(Enums, EveryEnumerationHasItsNamesAndNumbers) {
  EXPECT_EQ(Declared<MidMan>(),
            (Values{{"Player", 0}, {"Green", 1}, {"Yellow", 2}, {"Purple", 3}}));
  EXPECT_EQ(Declared<Cornerman>(),
            (Values{{"Player", 0}, {"Green", 1}, {"Yellow", 2}, {"Purple", 3}}));
  EXPECT_EQ(Declared<GameState>(),
            (Values{{"None", 0}, {"Start", 1}, {"Win", 2}, {"Lose", 3}, {"Fall", 4}}));
  EXPECT_EQ(Declared<PlayState>(), (Values{{"none", 0},
                                           {"Collect", 1},
                                           {"BackToBase", 2},
                                           {"GoToCollect", 3},
                                           {"FillBase", 4},
                                           {"CollectHP", 5},
                                           {"GoToCollectHP", 6}}));
  EXPECT_EQ(Declared<FightWhom>(),
            (Values{{"Blue", 0}, {"Green", 1}, {"Yellow", 2}, {"Purple", 3}, {"None", 4}}));
  EXPECT_EQ(Declared<SpawnPoints>(),
            (Values{{"Blue", 0}, {"Green", 1}, {"Yellow", 2}, {"Purple", 3}}));
  EXPECT_EQ(Declared<SpawnPointType>(), (Values{{"Melee", 0}, {"Ranged", 1}}));
  EXPECT_EQ(Declared<CreepType>(), (Values{{"Melee", 0}, {"Ranged", 1}}));
  EXPECT_EQ(Declared<WhoKilledWho>(),
            (Values{{"None", 0}, {"PurpleKilledYellow", 1}, {"YellowKilledPurple", 2}}));
  EXPECT_EQ(Declared<WhoAttaksWho>(), (Values{{"None", 0}, {"PurpleAttacksGreen", 1}}));
  // Checked when compiling: these enums keep their four-byte int32_t base.
  static_assert(sizeof(MidMan) == 4 && sizeof(GameState) == 4 && sizeof(PlayState) == 4);
}

// The names are written out instead of taken from the tags constants, so changing a constant's
// text fails here. Nothing in the test declares them; that happens during static initialisation in
// vocabulary/enums.cpp. A negative index means the tag is unknown.
TEST(Enums, EveryTagTheGameUsesIsDeclared) {
  for (std::string_view tag : {"blue", "green", "blueDiamond", "greenDiamond", "myTower",
                               "Untagged", "zemin", "engel", "melee", "ranged"})
    EXPECT_GE(FindTag(tag), 0) << tag;
  EXPECT_LT(FindTag("Blue"), 0);  // exact, case-sensitive
}

// Numbers are written without padding, so index 26 gives "b26" and level 4 gives "4", the form the
// content resolver accepts.
TEST(Enums, BrickIconTriggersAndLevelNamesAreDecimal) {
  EXPECT_EQ(anim::BrickIcon(0), "b0");
  EXPECT_EQ(anim::BrickIcon(26), "b26");
  EXPECT_EQ(LevelResourceName(4), "4");
}

}  // namespace
}  // namespace kale
