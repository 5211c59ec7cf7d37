// The analytics and social SDK stand-ins, on both their paths.
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/log.h"
#include "engine/packages/analytics_sdk.h"
#include "engine/packages/social_sdk.h"
#include "engine/registry.h"

namespace kale::test {
namespace {

// Answers every consent question by starting analytics, as the game's start-up does.
class PackTestConsent : public Component, public ConsentListener {
 public:
  // One entry per callback, in order of arrival; the tests compare the whole vector, so an extra
  // or repeated answer fails them too.
  std::vector<std::string> answers;
  void OnConsentNotDetermined() override { Answer("not determined"); }
  void OnConsentRestricted() override { Answer("restricted"); }
  void OnConsentDenied() override { Answer("denied"); }
  void OnConsentAuthorized() override { Answer("authorised"); }

 private:
  // All four callbacks end here, so each answer also makes one Initialize call. That lets a test
  // use the service's initializations() to count answers, whichever listener gave them.
  void Answer(std::string what) {
    answers.push_back(std::move(what));
    world().GetService<AnalyticsSdk>().Initialize();
  }
};
KALE_COMPONENT(PackTestConsent);

// Each case builds its own World, so neither the switch nor the initialised state of one case
// reaches the next.
TEST(SocialSdk, InitCompletesOnceWhetherItSucceedsOrNot) {
  struct Case {
    const char* name;
    std::optional<bool> configured;  // none: the default
    bool succeeds;
  };
  const Case cases[] = {{"by default", std::nullopt, true},
                        {"told to succeed", true, true},
                        {"told to fail", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& sdk = world.GetService<SocialSdk>();
    // With no configured value the setter is not called at all, so the first case tests the
    // built-in default and not an explicit true.
    if (c.configured) sdk.SetInitSucceeds(*c.configured);
    sdk.SetAppId("778899");
    LogCapture log;
    int completions = 0;
    bool initialisedWhenCalled = false;
    // No tick follows, so the callback must run inside Init itself. It reads IsInitialized while
    // running, which shows that the outcome is settled before the caller hears of it.
    sdk.Init([&] {
      ++completions;
      initialisedWhenCalled = sdk.IsInitialized();
    });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(initialisedWhenCalled, c.succeeds);
    EXPECT_EQ(sdk.AppId(), "778899");
    sdk.ActivateApp();
    // After a failed init, activation is not counted and sends nothing, so the id is logged once,
    // by the init alone.
    EXPECT_EQ(sdk.activations(), c.succeeds ? 1 : 0);
    EXPECT_EQ(log.Count("778899"), c.succeeds ? 2 : 1);  // the init, then what activation sends
  }
}

TEST(SocialSdk, StaysInitialisedAcrossSceneReloadsUntilReset) {
  // The process id keeps test processes that run at the same time from sharing one file.
  std::filesystem::path scene = std::filesystem::temp_directory_path() /
                                ("kale_sdk_scene_" + std::to_string(::getpid()) + ".json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the world loads it.
  std::ofstream(scene) << R"({"objects": [{"name": "StartUp"}]})";
  LogCapture quiet;
  World world;
  world.SetSceneFile("fixture", scene);
  ASSERT_TRUE(world.LoadSceneNow("fixture"));
  auto& sdk = world.GetService<SocialSdk>();
  std::vector<bool> shown;
  sdk.Init([] {}, [&](bool isShown) { shown.push_back(isShown); });
  sdk.SetGameShown(false);
  EXPECT_EQ(shown, std::vector<bool>{false});

  // Loading the same scene again replaces its objects, while the service and its initialised state
  // belong to the world and stay.
  ASSERT_TRUE(world.LoadSceneNow("fixture"));
  EXPECT_TRUE(sdk.IsInitialized());
  sdk.SetGameShown(true);  // the old scene's callback went with its scene
  EXPECT_EQ(shown.size(), 1u);
  int completions = 0;
  // Init on an SDK that is already initialised still calls its callback at once, and initCalls
  // counts it like the first.
  sdk.Init([&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(sdk.initCalls(), 2);

  sdk.Reset();
  EXPECT_FALSE(sdk.IsInitialized());
  EXPECT_EQ(sdk.AppId(), SocialSdk::kDefaultAppId);
  sdk.ActivateApp();
  EXPECT_EQ(sdk.activations(), 0);
  std::filesystem::remove(scene);
}

// "level" is the game's only stored value: the stand-ins keep their switches to themselves, so
// a value stored under a switch's old name changes nothing and erasing the settings (the
// tuning panel's Reset) leaves the switches as they were.
TEST(SdkStandIns, TheirSwitchesAreTheirOwnNotStoredSettings) {
  LogCapture quiet;
  World world;
  auto& social = world.GetService<SocialSdk>();
  auto& analytics = world.GetService<AnalyticsSdk>();
  GameObject& startUp = world.CreateObject("StartUp");
  auto& listener = startUp.AddComponent<PackTestConsent>();
  analytics.SetConsentListener(listener);

  world.settings().SetInt("sdk.social.ok", 0);
  world.settings().SetInt("sdk.analytics.consent", 2);
  social.Init([] {});
  EXPECT_TRUE(social.IsInitialized());
  analytics.RequestTrackingConsent();
  EXPECT_TRUE(listener.answers.empty());

  // Reset drops the successful init above, so the IsInitialized check below can only reflect the
  // Init that follows the erase.
  social.Reset();
  social.SetInitSucceeds(false);
  analytics.SetPlatformConsent(TrackingConsent::Denied);
  // The erase comes after both switches are set and before they are used. Were they kept in the
  // settings, Init would succeed again and the consent request would find no answer.
  world.settings().EraseAll();
  social.Init([] {});
  EXPECT_FALSE(social.IsInitialized());
  analytics.RequestTrackingConsent();
  // Exactly one answer in the whole test: the earlier request, made with only the stored 2 in
  // place, added none.
  EXPECT_EQ(listener.answers, std::vector<std::string>{"denied"});
}

TEST(AnalyticsSdk, AskingForConsentGetsThePlatformsConfiguredAnswerOrNoPrompt) {
  LogCapture quiet;
  World world;
  auto& sdk = world.GetService<AnalyticsSdk>();
  auto& listener = world.CreateObject("StartUp").AddComponent<PackTestConsent>();
  sdk.SetConsentListener(listener);
  sdk.RequestTrackingConsent();  // no prompt on this platform: nobody is called
  EXPECT_TRUE(listener.answers.empty());
  for (TrackingConsent answer : {TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                                 TrackingConsent::Denied, TrackingConsent::Authorized}) {
    // The request passes on whatever answer is configured at that moment, so the four rounds
    // append four answers in the order of the list.
    sdk.SetPlatformConsent(answer);
    sdk.RequestTrackingConsent();
  }
  EXPECT_EQ(listener.answers,
            (std::vector<std::string>{"not determined", "restricted", "denied", "authorised"}));
  sdk.Reset();  // back to no prompt, and no listener
  sdk.RequestTrackingConsent();
  EXPECT_EQ(listener.answers.size(), 4u);
}

// ReportConsent is handed the answer directly, so no platform answer is configured here.
TEST(AnalyticsSdk, EveryConsentAnswerReachesTheListenerWhileItLives) {
  LogCapture log;
  World world;
  auto& sdk = world.GetService<AnalyticsSdk>();
  GameObject& startUp = world.CreateObject("StartUp");
  auto& listener = startUp.AddComponent<PackTestConsent>();
  sdk.SetConsentListener(listener);
  for (TrackingConsent answer : {TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                                 TrackingConsent::Denied, TrackingConsent::Authorized})
    sdk.ReportConsent(answer);
  EXPECT_EQ(listener.answers,
            (std::vector<std::string>{"not determined", "restricted", "denied", "authorised"}));
  // Repeated Initialize calls are each counted, not just the first: four answers give 4.
  EXPECT_EQ(sdk.initializations(), 4);

  // The loop above has already reported Denied once; clearing the log lets the count at the end
  // cover the last report only.
  log.Clear();
  world.CreateObject("Other").AddComponent<PackTestConsent>();
  // This replaces the first listener, which stays alive. The unchanged count of 4 below therefore
  // also shows that a report does not fall back to it.
  sdk.SetConsentListener(*world.FindByName("Other")->components()[0]);
  world.Destroy(world.FindByName("Other")->ref());
  // Gives the world a frame to carry out the destruction before the next report.
  world.Tick(0.02);
  sdk.ReportConsent(TrackingConsent::Denied);  // its listener is gone: nobody answers
  EXPECT_EQ(sdk.initializations(), 4);
  // The report is logged even when there is no listener to receive it.
  EXPECT_EQ(log.Count("tracking consent denied"), 1);
}

}  // namespace
}  // namespace kale::test
