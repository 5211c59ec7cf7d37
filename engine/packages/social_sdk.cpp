/*
 * Plays a social SDK in process: Init settles success from the configuration, and ActivateApp
 * counts only after a successful Init.
 */
#include "engine/packages/social_sdk.h"

#include "engine/log.h"

namespace kale {

void SocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
  ++initCalls_;
  // Replaced on every call, even when already initialised; a call without a callback drops the old
  // one.
  onHideGame_ = std::move(onHideGame);
  if (initialized_) {
    LogWarning("social SDK: init called again for app ", appId_, "; already initialised");
  } else if (initSucceeds_) {
    initialized_ = true;
    LogInfo("social SDK: init app ", appId_, ": ok");
  } else {
    LogInfo("social SDK: init app ", appId_, ": failed");
  }
  // Runs last, so IsInitialized already gives the result inside it.
  if (onInitComplete) onInitComplete();
}

void SocialSdk::ActivateApp() {
  if (!initialized_) {
    LogError("social SDK: activate app before a successful init; not sent");
    return;
  }
  ++activations_;
  LogInfo("social SDK: app ", appId_, " event activate_app (", activations_, ")");
}

void SocialSdk::SetGameShown(bool shown) {
  if (onHideGame_) onHideGame_(shown);
}

void SocialSdk::Reset() {
  initialized_ = false;
  activations_ = 0;
  initCalls_ = 0;
  appId_ = kDefaultAppId;
  initSucceeds_ = true;
  onHideGame_ = nullptr;
}

}  // namespace kale
