// Base capture between the purple and yellow sides: each kill moves the roads' meeting point
// 2.5 towards the loser's base, and the loser's base falls when its road has no length left.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "builder/ai_manager.h"
#include "engine/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {
namespace {

// Two roads meeting at z = 0: purple's from its base at -PURPLE, yellow's to its base at
// +YELLOW. A road is a node whose local x (its length) is turned onto world +z.
constexpr const char* kRoadsScene = R"({"objects": [{"name": "Map", "children": [
  {"id": "py", "name": "PurpleToYellowRoad", "position": [0, 0, PURPLE_MID],
   "rotation": [0, 270, 0], "scale": [PURPLE, 0.1, 3]},
  {"id": "yp", "name": "YellowToPurpleRoad", "position": [0, 0, YELLOW_MID],
   "rotation": [0, 270, 0], "scale": [YELLOW, 0.1, 3]},
  {"id": "purpleBase", "name": "PurpleBase", "position": [0, 0, PURPLE_BASE], "components": [
    {"type": "MeshRenderer", "mesh": "hexprism", "material": "basePurple"}]},
  {"id": "yellowBase", "name": "YellowBase", "position": [0, 0, YELLOW_BASE], "components": [
    {"type": "MeshRenderer", "mesh": "hexprism", "material": "baseYellow"}]},
  {"id": "purple", "name": "PurpleBuilder", "components": [
    {"type": "AIManager", "midMan": "Purple", "SimpleTrail": "@purple"},
    {"type": "WeaponTrail"}, {"type": "NavAgent", "enabled": false}]},
  {"id": "yellow", "name": "YellowBuilder", "components": [
    {"type": "AIManager", "midMan": "Yellow", "SimpleTrail": "@yellow"},
    {"type": "WeaponTrail"}, {"type": "NavAgent", "enabled": false}]},
  {"name": "Match", "components": [{"type": "MyGameManager",
    "purpleToYellowRoad": "@py", "yellowToPurpleRoad": "@yp",
    "purpleBase": "@purpleBase", "yellowBase": "@yellowBase",
    "purpleBaseMat": "basePurple", "yellowBaseMat": "baseYellow",
    "purpleAIManager": "@purple", "yellowAIManager": "@yellow"}]}
]}]})";

// Fills the six placeholders of kRoadsScene so that both roads meet at z = 0. For lengths 5 and 4,
// purple's road is centred at -2.5 and spans -5 to 0, yellow's is centred at 2 and spans 0 to 4,
// and the bases stand 2 beyond the far ends, at -7 and 6.
std::string RoadsScene(float purpleLength, float yellowLength) {
  std::string text = kRoadsScene;
  // Longer names first, so "PURPLE" does not eat the start of "PURPLE_MID".
  const std::pair<const char*, float> values[] = {
      {"PURPLE_MID", -purpleLength / 2},  {"YELLOW_MID", yellowLength / 2},
      {"PURPLE_BASE", -purpleLength - 2}, {"YELLOW_BASE", yellowLength + 2},
      {"PURPLE", purpleLength},           {"YELLOW", yellowLength}};
  // The search starts over from the front after a replacement. It ends because std::to_string
  // writes a number, which cannot contain a placeholder name.
  for (const auto& [name, value] : values)
    for (size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, std::string_view(name).size(), std::to_string(value));
  return text;
}

// A fresh world holding one copy of the scene, with helpers that read it back through the match
// manager. The tests call SetRoads directly instead of ticking the world, so a kill is exactly one
// step.
class Roads {
 public:
  Roads(float purpleLength, float yellowLength) {
    auto loaded = world.content().LoadText(RoadsScene(purpleLength, yellowLength), "roads.json");
    // A fatal assertion returns from its function, which a constructor does not allow, so a load
    // error is recorded as a non-fatal failure with the loader's text.
    if (!loaded.value) ADD_FAILURE() << loaded.error;
    world.Copy(loaded.value);
    match = world.FindObjectOfType<MyGameManager>();
  }

  // Where a road ends towards -z and towards +z.
  static float LowEnd(Node& road) { return road.TransformPoint({-0.5f, 0, 0}).z; }
  static float HighEnd(Node& road) { return road.TransformPoint({0.5f, 0, 0}).z; }
  // The scale's x is also the world length, since the scene gives the roads' parent no scale of
  // its own. It can go negative once a road is overrun.
  static float Length(Node& road) { return road.localScale().x; }

  Node& purpleRoad() { return match->purpleToYellowRoad->node(); }
  Node& yellowRoad() { return match->yellowToPurpleRoad->node(); }
  std::string BaseMaterial(const char* base) {
    return world.FindByName(base)->GetComponent<MeshRenderer>()->material.name;
  }
  int SpawnPoints(const char* builder) {
    return world.FindByName(builder)->GetComponent<AIManager>()->numOfSpawnPoints;
  }
  // Everything a kill may change, to compare before and after.
  std::string State() {
    // The stream prints six significant digits, so two states compare equal when they agree to
    // that precision.
    std::ostringstream out;
    auto road = [&](const char* name, const ObjectRef& r) {
      Node& n = r->node();
      out << name << ": scale " << n.localScale().x << " " << n.localScale().y << " "
          << n.localScale().z << " at " << n.position().x << " " << n.position().y << " "
          << n.position().z << (r->activeSelf() ? " on" : " off") << "; ";
    };
    road("purple road", match->purpleToYellowRoad);
    road("yellow road", match->yellowToPurpleRoad);
    out << "bases " << BaseMaterial("PurpleBase") << " " << BaseMaterial("YellowBase")
        << "; spawn points " << SpawnPoints("PurpleBuilder") << " " << SpawnPoints("YellowBuilder")
        << "; captured " << match->yellowCapturedPurple << " " << match->purpleCapturedYellowBase;
    return out.str();
  }
  // Overwrites whatever event was pending, then lets the manager handle it. Afterwards
  // whoKilledWho tells whether the kill was used up (None) or left pending.
  void Kill(WhoKilledWho event) {
    match->whoKilledWho = event;
    match->SetRoads();
  }

  // Declared before the world so that it is built first and destroyed last, and is there while the
  // scene loads.
  LogCapture log;
  World world;
  MyGameManager* match = nullptr;
};

TEST(Roads, WithNoPendingKillNothingMoves) {
  Roads r(5, 5);
  // The end checks rely on this direction: with length 5 the ends are -5 and 0. A road turned the
  // other way would swap what LowEnd and HighEnd return.
  ASSERT_GT(Roads::HighEnd(r.purpleRoad()), Roads::LowEnd(r.purpleRoad()));  // x lies along +z
  std::string before = r.State();
  r.Kill(WhoKilledWho::None);
  EXPECT_EQ(r.State(), before);
  EXPECT_EQ(r.match->whoKilledWho, WhoKilledWho::None);
  for (const LogEntry& e : r.log.entries())
    EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

// killsToCapture is the smallest k for which 2.5 * k reaches loserLength: 2 for a length of 5, 3
// for a length of 6.
struct CaptureCase {
  const char* name;
  WhoKilledWho kill;
  float loserLength;  // the road that shrinks
  int killsToCapture;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CaptureCase.
void PrintTo(const CaptureCase& c, std::ostream* os) {
  *os << c.name;
}

class RoadCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(RoadCapture, TheLosersBaseFallsWhenItsRoadRunsOutAndStaysFallen) {
  const CaptureCase& c = GetParam();
  const bool yellowWins = c.kill == WhoKilledWho::YellowKilledPurple;
  // Differs from the losers' lengths of 5 and 6, so mixing up the two roads shows in the expected
  // numbers.
  const float winnerLength = 4;
  Roads r(yellowWins ? c.loserLength : winnerLength, yellowWins ? winnerLength : c.loserLength);
  Node& loser = yellowWins ? r.purpleRoad() : r.yellowRoad();
  Node& winner = yellowWins ? r.yellowRoad() : r.purpleRoad();
  const char* loserBase = yellowWins ? "PurpleBase" : "YellowBase";
  const char* winnerBuilder = yellowWins ? "YellowBuilder" : "PurpleBuilder";
  const char* loserBuilder = yellowWins ? "PurpleBuilder" : "YellowBuilder";
  const std::string loserMaterial = r.BaseMaterial(loserBase);
  const std::string winnerMaterial = yellowWins ? "baseYellow" : "basePurple";
  // References, not copies: the checks below must see the flags as they are after the latest kill.
  const bool& captured =
      yellowWins ? r.match->yellowCapturedPurple : r.match->purpleCapturedYellowBase;
  const bool& otherCaptured =
      yellowWins ? r.match->purpleCapturedYellowBase : r.match->yellowCapturedPurple;
  // The ends at the bases: purple's road starts at its low end, yellow's ends at its high end.
  auto baseEnd = [&](Node& road) {
    // Comparing addresses works because both accessors return the node itself, not a copy.
    return &road == &r.purpleRoad() ? Roads::LowEnd(road) : Roads::HighEnd(road);
  };
  const float loserBaseEnd = baseEnd(loser), winnerBaseEnd = baseEnd(winner);
  // Purple's base lies on the negative side, so a yellow win moves the meeting point towards -z.
  const float towardsLoser = yellowWins ? -1.0f : 1.0f;

  for (int k = 1; k <= c.killsToCapture; ++k) {
    SCOPED_TRACE(k);
    r.Kill(c.kill);
    EXPECT_EQ(r.match->whoKilledWho, WhoKilledWho::None);
    // The length is not clamped at zero. A loser's road of 6 goes to 3.5, 1 and then -1.5, while
    // the winner's goes from 4 to 6.5, 9 and 11.5.
    EXPECT_NEAR(Roads::Length(loser), c.loserLength - 2.5f * float(k), 1e-4);
    EXPECT_NEAR(Roads::Length(winner), winnerLength + 2.5f * float(k), 1e-4);
    // Each road keeps its end at its own base; both still meet, 2.5 nearer the loser per kill.
    EXPECT_NEAR(baseEnd(loser), loserBaseEnd, 1e-4);
    EXPECT_NEAR(baseEnd(winner), winnerBaseEnd, 1e-4);
    // Holds for a negative length too: purple's road of 6 ends up centred at -6.75 with length
    // -1.5, which leaves its low end at -6 and puts its high end at -7.5.
    EXPECT_NEAR(Roads::HighEnd(r.purpleRoad()), towardsLoser * 2.5f * float(k), 1e-4);
    EXPECT_NEAR(Roads::LowEnd(r.yellowRoad()), towardsLoser * 2.5f * float(k), 1e-4);
    bool fallen = k == c.killsToCapture;
    EXPECT_EQ(loser.gameObject().activeSelf(), !fallen);
    EXPECT_EQ(r.BaseMaterial(loserBase), fallen ? winnerMaterial : loserMaterial);
    // The extra spawn point comes with the capture, not with the kills before it.
    EXPECT_EQ(r.SpawnPoints(winnerBuilder), fallen ? 2 : 1);
    EXPECT_EQ(captured, fallen);
  }
  EXPECT_TRUE(winner.gameObject().activeSelf());
  EXPECT_FALSE(otherCaptured);
  EXPECT_EQ(r.SpawnPoints(loserBuilder), 1);

  // More kills of the same kind change nothing and stay pending.
  std::string fallen = r.State();
  // Two calls in a row with the event still set, to show that repeating SetRoads does not wear the
  // pending kill down.
  r.Kill(c.kill);
  r.match->SetRoads();
  EXPECT_EQ(r.match->whoKilledWho, c.kill);
  EXPECT_EQ(r.State(), fallen);

  // A kill the other way still moves the meeting point back; the base stays taken.
  float loserLength = Roads::Length(loser), winnerLengthNow = Roads::Length(winner);
  r.Kill(yellowWins ? WhoKilledWho::PurpleKilledYellow : WhoKilledWho::YellowKilledPurple);
  EXPECT_EQ(r.match->whoKilledWho, WhoKilledWho::None);
  // The road has length again, 0 to 2.5 or -1.5 to 1, yet its object must stay inactive below.
  EXPECT_NEAR(Roads::Length(loser), loserLength + 2.5f, 1e-4);
  EXPECT_NEAR(Roads::Length(winner), winnerLengthNow - 2.5f, 1e-4);
  EXPECT_NEAR(baseEnd(loser), loserBaseEnd, 1e-4);
  EXPECT_NEAR(baseEnd(winner), winnerBaseEnd, 1e-4);
  EXPECT_FALSE(loser.gameObject().activeSelf());
  EXPECT_EQ(r.BaseMaterial(loserBase), winnerMaterial);
  EXPECT_TRUE(captured);
  EXPECT_FALSE(otherCaptured);
  EXPECT_EQ(r.SpawnPoints(winnerBuilder), 2);
  EXPECT_EQ(r.SpawnPoints(loserBuilder), 1);
}

// Either side wins once with a road that runs out at exactly zero (5) and once with one that is
// overshot (6). The case names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadCapture,
    ::testing::Values(
        CaptureCase{"yellowTakesPurpleFromFiveInTwo", WhoKilledWho::YellowKilledPurple, 5, 2},
        CaptureCase{"yellowTakesPurpleFromSixInThree", WhoKilledWho::YellowKilledPurple, 6, 3},
        CaptureCase{"purpleTakesYellowFromFiveInTwo", WhoKilledWho::PurpleKilledYellow, 5, 2},
        CaptureCase{"purpleTakesYellowFromSixInThree", WhoKilledWho::PurpleKilledYellow, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kale
