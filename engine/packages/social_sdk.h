// The social SDK, in process: initialisation, app activations and the application id. It logs
// what a real SDK would send. Like a real one, it stays initialised when a scene reloads (it
// is a service of the world, which outlives scenes).
//
// Whether initialisation succeeds and the application id are the SDK's own configuration
// (SetInitSucceeds, SetAppId; the apps' --social-sdk option), never the game's stored settings.
#pragma once

#include <functional>
#include <string>

#include "engine/world.h"

namespace kale {

class SocialSdk : public Service {
 public:
  static constexpr const char* kDefaultAppId = "kale-local-app";

  // Made by the world as its service; the stand-in needs nothing of it.
  explicit SocialSdk(World& /*world*/) {}

  bool IsInitialized() const { return initialized_; }
  // Starts initialisation. `onInitComplete` is called exactly once, inside this call, whether it
  // succeeded or not (read IsInitialized in it); `onHideGame` is kept for when the SDK hides or
  // shows the game. Init on an initialised SDK completes at once, still initialised.
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame = {});
  // Reports one app activation; refused, with a log line, before a successful Init.
  void ActivateApp();
  const std::string& AppId() const { return appId_; }

  void SetAppId(std::string appId) { appId_ = std::move(appId); }
  // Whether the next Init succeeds (it does unless told otherwise).
  void SetInitSucceeds(bool succeeds) { initSucceeds_ = succeeds; }
  bool initSucceeds() const { return initSucceeds_; }
  // The SDK covers the game with its own screen (false) or gives it back (true).
  void SetGameShown(bool shown);

  int activations() const { return activations_; }
  int initCalls() const { return initCalls_; }
  // Back to a fresh, uninitialised SDK with the default configuration, for tests.
  void Reset();

  // The scene's components are gone, and with them whatever the hide callback reached.
  void OnSceneCleared() override { onHideGame_ = nullptr; }

 private:
  bool initialized_ = false;
  int activations_ = 0;
  int initCalls_ = 0;
  std::string appId_ = kDefaultAppId;
  bool initSucceeds_ = true;
  std::function<void(bool)> onHideGame_;
};

}  // namespace kale
