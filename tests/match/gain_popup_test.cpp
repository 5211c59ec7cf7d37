// The "+N" popups: a castle's batch of soldiers and a heal of a base, each in its team's colour.
#include <gtest/gtest.h>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "combat/nexus.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "match/gain_popup.h"
#include "tests/support/app_scene.h"

namespace kale {
namespace {

class GainPopups : public test::AppScene {
 protected:
  void SetUp() override {
    AppScene::SetUp();
    Launch(1);
    Start();
    Frames(2);
  }
  GainPopup& PopupUnder(const std::string& name) {
    GainPopup* p = Named(name).GetComponentInChildren<GainPopup>(/*includeInactive=*/true);
    EXPECT_NE(p, nullptr) << name;
    return *p;
  }
  static bool Shown(const GainPopup& p) { return p.label->gameObject().activeInHierarchy(); }
  static Color Rgb(Color c) { return c.WithAlpha(1); }
  Color TeamColour(const std::string& builder) {
    return Rgb(Named(builder).GetComponentInChildren<MeshRenderer>()->material.color);
  }
};

TEST_F(GainPopups, ACastlesBatchShowsOneNumberThatAddsUpAndGoes) {
  GainPopup& blue = PopupUnder("BlueCastle");
  GainPopup& green = PopupUnder("GreenCastle");
  EXPECT_FALSE(Shown(blue));
  Kale& castle = *blue.castle;
  castle.OnFirstSoldiers();  // the first batch of five
  Frames(1);
  ASSERT_TRUE(Shown(blue));
  EXPECT_EQ(blue.label->text, "+5");
  EXPECT_FALSE(Shown(green)) << "only the side that made them";
  // More made while it shows add to the number: each soldier made takes the next number.
  AIManager& builder = *castle.aIManager;
  RunFor(0.3);
  builder.cornermenID += 1;
  Frames(1);
  EXPECT_EQ(blue.label->text, "+6");
  RunFor(blue.showFor + 0.1);
  EXPECT_FALSE(Shown(blue));
  // The next batch starts from nothing again.
  builder.cornermenID += 3;
  Frames(1);
  EXPECT_EQ(blue.label->text, "+3");
}

// New soldiers are counted where they appear: over the pad they come out on, not the castle.
TEST_F(GainPopups, ACastlesBatchRisesOverThePadItsSoldiersAppearOn) {
  for (const char* name : {"BlueCastle", "GreenCastle"}) {
    GainPopup& popup = PopupUnder(name);
    Kale& castle = *popup.castle;
    castle.OnFirstSoldiers();
    Frames(1);
    ASSERT_TRUE(Shown(popup)) << name;
    Vec3 pad = castle.aIManager->spawnPointMelee->node().position();
    Vec3 at = popup.node().position();
    EXPECT_NEAR(at.x, pad.x, 1e-3f) << name;
    EXPECT_NEAR(at.z, pad.z, 1e-3f) << name;
    EXPECT_GT(at.y, pad.y + 1) << name << ": above the soldiers' heads";
  }
}

TEST_F(GainPopups, AHealShowsOverItsBuilderButAHitDoesNot) {
  GainPopup& heal = PopupUnder("GreenBuilder");
  Nexus& base = *match().greenAIManager->myNexus;
  base.life -= 5;
  Frames(1);
  EXPECT_FALSE(Shown(heal));
  base.life += 20;
  Frames(1);
  ASSERT_TRUE(Shown(heal));
  EXPECT_EQ(heal.label->text, "+20");
  // It climbs and fades as it goes.
  Vec2 start = heal.label->gameObject().GetComponent<UIRect>()->anchoredPosition;
  float alpha = heal.label->color.a;
  RunFor(heal.showFor * 0.8);
  EXPECT_LT(heal.label->gameObject().GetComponent<UIRect>()->anchoredPosition.y, start.y);
  EXPECT_LT(heal.label->color.a, alpha);
}

TEST_F(GainPopups, EveryTextOfABuilderAndItsCastleTakesItsTeamsColour) {
  for (auto [builder, castle] :
       {std::pair{"BlueBuilder", "BlueCastle"}, std::pair{"GreenBuilder", "GreenCastle"}}) {
    Color team = TeamColour(builder);
    for (const char* owner : {builder, castle})
      for (Text* t : Named(owner).GetComponentsInChildren<Text>(/*includeInactive=*/true))
        EXPECT_EQ(Rgb(t->color), team) << owner << "/" << t->gameObject().name();
  }
  EXPECT_NE(TeamColour("BlueBuilder"), TeamColour("GreenBuilder"));
}

}  // namespace
}  // namespace kale
