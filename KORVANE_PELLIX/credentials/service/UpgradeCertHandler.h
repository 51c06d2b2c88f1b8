#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;
struct ServiceOutcome;

/// The client of a credential's upgrade and renewal, one per process, and of the catalogue the
/// two screens choose from (authorities, certificate profiles, signing profiles). Each operation
/// sends one signed POST on a session of its own, pinned with the client as its delegate, and
/// decides what the calling screen shows next: a toast, its closing, a gate, the order screen or
/// the outcome on the confirmation screen. The screen is held weakly.
///
/// The fields carry what one upgrade step hands the next; they keep the last value written and
/// are read and written on the main queue only.
class UpgradeCertHandler : public PinningSSLDelegate {
 public:
  using Screen = std::shared_ptr<UIViewController>;

  static std::shared_ptr<UpgradeCertHandler> shared();

  /// The order of the last upgrade reply that named one.
  std::string orderUUID;
  /// The pending authorize-key step.
  std::string responseID;
  std::string paymentProviders_name;
  /// The device key's Base64 signature over the last "authorizeKeyData".
  std::string authorizeKeySignature;
  /// The PKI SIM whose certificates the authorize-key step returns; empty for a key the service
  /// holds. Set by the confirmation screen before each upgrade response.
  std::string iccidString;

  /// "/credentials/upgrade/initialize". The reply on the main queue, only for "error" 0 (also
  /// when absent), after the spinner is hidden; 3000 and 3208-3210 go to the
  /// "credentials_upgrade_init" gate, any other code closes the screen with its description.
  void upgradeInitialize(int64_t credentialID, const Screen& screen, Completion<JSON> completion);
  /// "/credentials/upgrade/request"; "signingProfileValue" without "," and surrounding blanks.
  /// Every decoded reply reaches `completion` on the main queue first.
  void upgradeRequest(const Screen& screen, std::optional<int64_t> credentialID, std::string certificateProfile,
                      std::string signingProfile, std::optional<std::string> signingProfileValue,
                      Completion<JSON> completion);
  /// "/credentials/upgrade/response" with the device's one-time code (without one nothing is
  /// sent). Every decoded reply reaches `completion` on the main queue first; then 0 confirms
  /// the confirmation screen, 3000 and 3208-3210 renew at once and send again, 3063 opens the
  /// order, 3243 answers the authorize-key challenge; a reply without an integer "error" and any
  /// other code end not done.
  void upgradeResponse(const Screen& screen, std::string requestID, std::string authSignature,
                       std::string assignKeySignature, std::optional<std::string> pkiSimPin,
                       Completion<JSON> completion);
  /// "/credentials/sendAuthorizeKeySignature" for `responseID` with `authorizeKeySignature`.
  void sendAuthorizeKeySignature(const Screen& screen);
  /// Closes the screen and the one that presented it; the screen under those presents the
  /// order `orderUUID`. Main queue.
  void showOrderInformation(const Screen& screen);
  /// "/credentials/renew/request"; the value sent as given. Every decoded reply reaches
  /// `completion` first, on the session's queue.
  void renewRequest(int64_t credentialID, std::string requestID, std::string certificateProfile,
                    std::string signingProfile, std::optional<std::string> signingProfileValue, const Screen& screen,
                    Completion<JSON> completion);

  // The catalogue.
  /// "/systems/getSigningProfiles": 0, the description and the profile objects on the main queue,
  /// only for "error" 0 (a reply without "profiles" gives one empty object).
  void getSigningProfiles(const Screen& screen, Completion<int64_t, std::string, std::vector<JSON>> completion);
  /// "/systems/getSigningProfiles" for the renewal screen: every decoded reply on the main queue.
  void getSigningProfilesForRenew(const Screen& screen, Completion<JSON> completion);
  /// "/systems/getCertificateProfiles" of `caName`: every decoded reply on the main queue; the
  /// screen stays open whatever the code.
  void getCertificateProfiles(const Screen& screen, std::string caName, Completion<JSON> completion);
  /// "/systems/getCertificateAuthorities" under a spinner of its own: every decoded reply (JSON
  /// that is no object as {}) on the session's queue.
  void getCertificateAuthorities(const Screen& screen, Completion<JSON> completion);

 private:
  /// An upgrade response's reply after its completion, on the main queue.
  void handleUpgradeResponse(const std::weak_ptr<UIViewController>& screen, const ServiceOutcome& outcome);
  /// `below` presents the order screen of `order`.
  static void presentOrder(const Screen& below, const std::string& order);
};
