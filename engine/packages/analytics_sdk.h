// The analytics SDK, in process: it counts its initialisations and logs what a real SDK would
// send. It asks the platform for tracking consent and hands the answer to one listener.
#pragma once

#include <optional>
#include <string_view>

#include "engine/component.h"
#include "engine/world.h"

namespace kale {

enum class TrackingConsent { NotDetermined, Restricted, Denied, Authorized };

// What a consent listener answers to; the component that listens implements it.
class ConsentListener {
 public:
  virtual ~ConsentListener() = default;
  virtual void OnConsentNotDetermined() = 0;
  virtual void OnConsentRestricted() = 0;
  virtual void OnConsentDenied() = 0;
  virtual void OnConsentAuthorized() = 0;
};

class AnalyticsSdk : public Service {
 public:
  explicit AnalyticsSdk(World& world) : world_(world) {}

  // May be called any number of times; each call counts.
  void Initialize();
  int initializations() const { return initializations_; }
  bool isInitialized() const { return initializations_ > 0; }

  // The listener is held weakly: once its object is gone, answers reach nobody. A component
  // that is not a ConsentListener is refused with a log line.
  void SetConsentListener(Component& listener);
  void ClearConsentListener() { listener_ = nullptr; }
  // The platform's answer to the consent prompt (the window, or a test, plays the platform).
  void ReportConsent(TrackingConsent answer);
  // Asks the platform for tracking consent. The stand-in platform gives its configured answer
  // inside this call, as ReportConsent does; with none configured it shows no prompt and calls
  // nobody, as a phone without a consent prompt does.
  void RequestTrackingConsent();
  // What the stand-in platform answers when asked; none (the default): no prompt. This is the
  // SDK's own configuration, never the game's stored settings.
  void SetPlatformConsent(std::optional<TrackingConsent> answer) { platformConsent_ = answer; }

  // Back to a fresh SDK with the default configuration, for tests.
  void Reset();

 private:
  World& world_;
  int initializations_ = 0;
  Ref<Component> listener_;
  std::optional<TrackingConsent> platformConsent_;
};

std::string_view ConsentName(TrackingConsent answer);

}  // namespace kale
