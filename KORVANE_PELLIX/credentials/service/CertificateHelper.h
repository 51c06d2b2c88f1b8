#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"

#include <memory>
#include <optional>

class UIViewController;

/// The credential service's client, one per process.
/// FIXME: the other credential calls (information, passphrase, SCAL, e-mail, activation, reset).
class CertificateHelper : public PinningSSLDelegate {
 public:
  static std::shared_ptr<CertificateHelper> shared();

  /// Posts "/credentials/list" ("requestID" with a blank in front, "lang", "certInfo" true) with
  /// the owner's access token, and hands the reply's bytes, or nothing when no reply came, to
  /// `completion` on the main queue. `controller` is the list screen the call is made for.
  void credentialList(const std::shared_ptr<UIViewController>& controller, Completion<std::optional<Data>> completion);
};
