// The SDK start-up of a scene: analytics every time, the social SDK once per app, activations
// on start and on every return from the background, and the tracking-consent answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "engine/log.h"
#include "engine/packages/analytics_sdk.h"
#include "engine/packages/social_sdk.h"
#include "engine/world.h"
#include "match/start_gafb.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

constexpr const char* kSuccessLine = "Initialized the Facebook SDK ";
constexpr const char* kFailureLine = "Failed to Initialize the Facebook SDK";
constexpr const char* kAppId = "1234567890";

// A scene holding only the start-up object, loadable by name as often as a test likes.
class SdkStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::filesystem::temp_directory_path() /
            ("kale-sdk-start-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::ofstream(scene) << R"({"objects": [{"name": "SdkStartUp",
                                  "components": [{"type": "StartGAFB"}]}]})";
    world.SetSceneFile("start", scene);
    social().SetAppId(kAppId);
  }
  void TearDown() override { std::filesystem::remove(scene); }

  // Loads the scene and runs its first frame.
  void Load() {
    ASSERT_TRUE(world.LoadSceneNow("start"));
    world.Tick(1.0 / 60);
  }
  AnalyticsSdk& analytics() { return world.GetService<AnalyticsSdk>(); }
  SocialSdk& social() { return world.GetService<SocialSdk>(); }
  StartGAFB& startUp() { return *world.FindObjectOfType<StartGAFB>(); }

  std::filesystem::path scene;
  LogCapture log;
  World world;
};

TEST_F(SdkStartUp, TheFirstFrameStartsAnalyticsAndTheSocialSdkOrJustReportsTheApp) {
  struct Case {
    const char* name;
    bool socialOk;   // the stand-in's configuration: its init succeeds
    bool alreadyUp;  // the social SDK was initialised before the scene
    int initCalls, activations;
    bool successLine, failureLine;
  };
  const Case cases[] = {
      {"fresh", true, false, 1, 1, true, false},
      {"fresh, the social init fails", false, false, 1, 0, false, true},
      {"social SDK already up", true, true, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    social().Reset();
    social().SetAppId(kAppId);
    analytics().Reset();
    social().SetInitSucceeds(c.socialOk);
    if (c.alreadyUp) social().Init([] {});
    log.Clear();
    ASSERT_TRUE(world.LoadSceneNow("start"));
    EXPECT_EQ(analytics().initializations(), 0);  // nothing before the first frame
    test::TickFrames(world, 5);
    EXPECT_EQ(analytics().initializations(), 1);
    EXPECT_EQ(social().initCalls(), c.initCalls);
    EXPECT_EQ(social().activations(), c.activations);
    EXPECT_EQ(log.Count(std::string(kSuccessLine) + kAppId), c.successLine ? 1 : 0);
    EXPECT_EQ(log.Count(kSuccessLine), c.successLine ? 1 : 0);
    EXPECT_EQ(log.Count(kFailureLine), c.failureLine ? 1 : 0);
    EXPECT_FALSE(log.Contains("before a successful init"));  // never activates too early
  }
}

TEST_F(SdkStartUp, EachLoadStartsAnalyticsAgainButTheSocialSdkOnlyUntilItIsUp) {
  social().SetInitSucceeds(false);
  Load();
  test::TickFrames(world, 30);
  EXPECT_EQ(social().initCalls(), 1);  // a failure is not retried within the scene
  // The next load tries again, and this time the SDK comes up.
  social().SetInitSucceeds(true);
  Load();
  EXPECT_EQ(social().initCalls(), 2);
  EXPECT_EQ(social().activations(), 1);
  EXPECT_EQ(log.Count(kFailureLine), 1);
  EXPECT_EQ(log.Count(kSuccessLine), 1);
  // Once it is up, a load only reports the app.
  Load();
  EXPECT_EQ(social().initCalls(), 2);
  EXPECT_EQ(social().activations(), 2);
  EXPECT_EQ(analytics().initializations(), 3);
  EXPECT_EQ(log.Count(kSuccessLine), 1);
}

TEST_F(SdkStartUp, ReturningFromTheBackgroundReportsTheAppGoingThereDoesNot) {
  struct Case {
    const char* name;
    bool socialOk;
    int activationsPerReturn;
  };
  for (const Case& c : {Case{"social SDK up", true, 1}, Case{"social init failed", false, 0}}) {
    SCOPED_TRACE(c.name);
    social().Reset();
    social().SetInitSucceeds(c.socialOk);
    Load();
    log.Clear();
    int before = social().activations();
    world.Pause(true);
    EXPECT_EQ(social().activations(), before);
    world.Pause(false);
    EXPECT_EQ(social().activations(), before + c.activationsPerReturn);
    world.Pause(true);
    world.Pause(false);
    EXPECT_EQ(social().activations(), before + 2 * c.activationsPerReturn);
    EXPECT_FALSE(log.Contains("before a successful init"));
  }
}

TEST_F(SdkStartUp, EveryConsentAnswerStartsAnalyticsByNameAndFromTheSdk) {
  Load();
  ASSERT_EQ(analytics().initializations(), 1);
  // As an authored event or the runner's `call` reaches them.
  const char* answers[] = {"OnConsentNotDetermined", "OnConsentRestricted", "OnConsentDenied",
                           "OnConsentAuthorized"};
  for (const char* answer : answers)
    EXPECT_TRUE(startUp().CallOperation(answer)) << answer;
  EXPECT_EQ(analytics().initializations(), 5);
  // Handed to the SDK as its listener (as the SDK itself may take it), each answer reaches it.
  analytics().SetConsentListener(startUp());
  for (TrackingConsent answer : {TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                                 TrackingConsent::Denied, TrackingConsent::Authorized})
    analytics().ReportConsent(answer);
  EXPECT_EQ(analytics().initializations(), 9);
}

// The start-up never registers itself for tracking consent: whatever the platform would answer,
// a load starts analytics exactly once, and answers given later reach nobody.
TEST_F(SdkStartUp, ALoadStartsAnalyticsOnceWhateverThePlatformWouldAnswer) {
  struct Case {
    const char* name;
    std::optional<TrackingConsent> platform;
  };
  const Case cases[] = {{"no prompt on this platform", std::nullopt},
                        {"not determined", TrackingConsent::NotDetermined},
                        {"restricted", TrackingConsent::Restricted},
                        {"denied", TrackingConsent::Denied},
                        {"authorised", TrackingConsent::Authorized}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    analytics().Reset();
    analytics().SetPlatformConsent(c.platform);
    Load();
    test::TickFrames(world, 3);
    EXPECT_EQ(analytics().initializations(), 1);
    analytics().RequestTrackingConsent();
    analytics().ReportConsent(TrackingConsent::Authorized);
    EXPECT_EQ(analytics().initializations(), 1);
  }
}

TEST(SdkStartUpInTheApp, TheAppSceneStartsBothSdksOnceAndAReloadReportsTheAppAgain) {
  LogCapture log;
  World world;
  ASSERT_TRUE(world.LoadSceneNow("1"));
  world.Tick(1.0 / 60);
  auto& social = world.GetService<SocialSdk>();
  EXPECT_EQ(world.GetService<AnalyticsSdk>().initializations(), 1);
  EXPECT_EQ(social.activations(), 1);
  EXPECT_EQ(log.Count(std::string(kSuccessLine) + SocialSdk::kDefaultAppId), 1);
  ASSERT_TRUE(world.LoadSceneNow("1"));
  world.Tick(1.0 / 60);
  EXPECT_EQ(world.GetService<AnalyticsSdk>().initializations(), 2);
  EXPECT_EQ(social.initCalls(), 1);
  EXPECT_EQ(social.activations(), 2);
}

}  // namespace
}  // namespace kale
