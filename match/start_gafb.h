// Starts the analytics and social SDKs when its scene begins, answers the analytics SDK's
// tracking-consent question and reports an app activation each time the app comes back from
// the background. Nothing of the game depends on it.
#pragma once

#include "engine/component.h"
#include "engine/packages/analytics_sdk.h"

namespace kale {

class StartGAFB : public Component, public ConsentListener {
 public:
  // Analytics first; the social SDK is initialised only once per app, so a reloaded scene just
  // reports an activation.
  void OnFirstFrame() override;
  // Coming back from the background counts as an activation; going there reports nothing.
  void OnPause(bool paused) override;

  // The social SDK's initialisation has ended, successfully or not.
  void InitCallback();
  // The social SDK covers the game (false) or gives it back (true); the game carries on alike.
  void OnHideGame(bool isGameShown);

  // Whatever the player answers, analytics starts. Only the analytics SDK calls these (or a
  // test that hands it this component as its listener); the game never registers for them.
  void OnConsentNotDetermined() override;
  void OnConsentRestricted() override;
  void OnConsentDenied() override;
  void OnConsentAuthorized() override;
};

}  // namespace kale
