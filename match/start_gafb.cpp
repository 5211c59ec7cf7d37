#include "match/start_gafb.h"

#include "engine/log.h"
#include "engine/packages/social_sdk.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

void StartGAFB::OnFirstFrame() {
  auto& analytics = world().GetService<AnalyticsSdk>();
  auto& social = world().GetService<SocialSdk>();
  analytics.Initialize();
  if (social.IsInitialized()) {
    social.ActivateApp();
  } else {
    // A real SDK calls back later, and keeps the hide callback for good: through the handle
    // both reach nobody once this object is gone.
    Ref<StartGAFB> self(this);
    social.Init(
        [self] {
          if (StartGAFB* s = self.TryGet()) s->InitCallback();
        },
        [self](bool isGameShown) {
          if (StartGAFB* s = self.TryGet()) s->OnHideGame(isGameShown);
        });
  }
  // The component answers tracking consent only when the analytics SDK calls it: it never
  // registers itself, so a load starts analytics exactly once.
}

void StartGAFB::InitCallback() {
  auto& social = world().GetService<SocialSdk>();
  if (social.IsInitialized()) {
    social.ActivateApp();
    LogInfo("Initialized the Facebook SDK ", social.AppId());
  } else {
    LogWarning("Failed to Initialize the Facebook SDK");
  }
}

void StartGAFB::OnHideGame(bool /*isGameShown*/) {}

void StartGAFB::OnPause(bool paused) {
  auto& social = world().GetService<SocialSdk>();
  if (!paused && social.IsInitialized()) social.ActivateApp();
}

void StartGAFB::OnConsentNotDetermined() {
  world().GetService<AnalyticsSdk>().Initialize();
}

void StartGAFB::OnConsentRestricted() {
  world().GetService<AnalyticsSdk>().Initialize();
}

void StartGAFB::OnConsentDenied() {
  world().GetService<AnalyticsSdk>().Initialize();
}

void StartGAFB::OnConsentAuthorized() {
  world().GetService<AnalyticsSdk>().Initialize();
}

KALE_COMPONENT(StartGAFB)
    .operation("InitCallback", &StartGAFB::InitCallback)
    .operation("OnConsentNotDetermined", &StartGAFB::OnConsentNotDetermined)
    .operation("OnConsentRestricted", &StartGAFB::OnConsentRestricted)
    .operation("OnConsentDenied", &StartGAFB::OnConsentDenied)
    .operation("OnConsentAuthorized", &StartGAFB::OnConsentAuthorized);

}  // namespace kale
