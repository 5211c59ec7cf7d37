/*
 * Plays an analytics SDK by counting and logging. Each consent answer, whether reported directly
 * or configured and then requested, passes through ReportConsent, which logs it and calls the
 * matching method of the single listener.
 */
#include "engine/packages/analytics_sdk.h"

#include "engine/log.h"
#include "engine/registry.h"

namespace kale {

std::string_view ConsentName(TrackingConsent answer) {
  switch (answer) {
    case TrackingConsent::NotDetermined:
      return "not determined";
    case TrackingConsent::Restricted:
      return "restricted";
    case TrackingConsent::Denied:
      return "denied";
    case TrackingConsent::Authorized:
      return "authorised";
  }
  // Reached only by a value outside the enum, as every named answer returns above.
  return "?";
}

void AnalyticsSdk::Initialize() {
  ++initializations_;
  LogInfo("analytics SDK: initialize (session start, call ", initializations_, ")");
}

void AnalyticsSdk::SetConsentListener(Component& listener) {
  // Checked here because ReportConsent casts the stored component again without testing the
  // result. A refused component leaves the previous listener in place.
  if (!dynamic_cast<ConsentListener*>(&listener)) {
    LogError("analytics SDK: ", listener.type().name(), " of \"", listener.gameObject().Path(),
             "\" is not a consent listener");
    return;
  }
  listener_ = Ref<Component>(&listener);
}

void AnalyticsSdk::ReportConsent(TrackingConsent answer) {
  LogInfo("analytics SDK: tracking consent ", ConsentName(answer));
  // The answer is logged even when no listener is set or the listener is gone.
  Component* c = listener_.TryGet();
  if (!c) return;
  auto* listener = dynamic_cast<ConsentListener*>(c);
  // The callback runs under the world's guard, with the listener named as the component at work.
  world_.Guard(*c, "consent answer", [&] {
    switch (answer) {
      case TrackingConsent::NotDetermined:
        listener->OnConsentNotDetermined();
        break;
      case TrackingConsent::Restricted:
        listener->OnConsentRestricted();
        break;
      case TrackingConsent::Denied:
        listener->OnConsentDenied();
        break;
      case TrackingConsent::Authorized:
        listener->OnConsentAuthorized();
        break;
    }
  });
}

void AnalyticsSdk::RequestTrackingConsent() {
  if (platformConsent_) ReportConsent(*platformConsent_);
}

void AnalyticsSdk::Reset() {
  initializations_ = 0;
  listener_ = nullptr;
  platformConsent_.reset();
}

}  // namespace kale
