#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>
#include <optional>
#include <string>

class UIViewController;
struct ServiceOutcome;

/// The client that finishes the approval of an added or upgraded credential: "/credentials/approve"
/// with the device-key signatures over the confirmation screen's data, and, when the service
/// answers 3243, the authorize-key signature ("/credentials/sendAuthorizeKeySignature"). It
/// stores the PKI SIM certificates the service issues, and renews the session itself when the
/// access token is refused, then sends the same call again, once, with the caller's completion:
/// the caller hears the resend and never the refusal; a resend refused again is answered as it
/// came. Neither call shows or hides the spinner; both post with the owner's access token and no
/// cluster, pinned, waiting for connectivity, with a 60-second request time-out.
///
/// A completion gets (true, reply) on the session's queue for every readable reply, whatever
/// its code. Where nothing is sent or nothing readable comes back (no PIN, no one-time code, a
/// transport failure, a reply that is no object with an integer "error", a renewal that fails or
/// opens the login screen, which resumes the operation by its key) it is abandoned with the
/// reason. `from` is held weakly and touched on the main queue only.
class CertificateHandle : public PinningSSLDelegate, public std::enable_shared_from_this<CertificateHandle> {
 public:
  static std::shared_ptr<CertificateHandle> shared();
  virtual ~CertificateHandle() = default;

  using Answer = Completion<bool, JSON>;

  /// Sends the approval of `request` (the screen's earlier reply: "responseID", "authData",
  /// "assignKeyData", "iccid"), 120-second session. A SIM credential needs the stored SIM PIN.
  /// The reply's "otpEncrypted" is kept whatever the code; 0 appends the issued "certificates"
  /// to the SIM's list; 3000 and 3208 to 3210 renew the session ("credentials_approve") and send
  /// again; 3243 is the caller's (one nobody waits for is answered here); any other code is a
  /// toast of its description on the top screen.
  virtual void approve(const std::shared_ptr<UIViewController>& from, const JSON& request, Answer completion);
  /// On a later main-queue turn: signs the 3243 reply's "authorizeKeyData" with the device key
  /// and sends it for its "responseID". The completion gets (false, {}) for a reply without
  /// either, and (reply "error" is 0, reply) for the service's answer; a challenge that cannot be
  /// signed gives no answer.
  virtual void answerAuthorizeKeyChallenge(const std::shared_ptr<UIViewController>& from, std::optional<JSON> reply,
                                           std::optional<std::string> iccid, Answer completion);
  /// "/credentials/sendAuthorizeKeySignature" (60-second session). 0 appends the issued
  /// "certificates" to the list of `iccid` on the main queue; 3208 to 3210 renew the session
  /// ("cre_upgrade_sendAuthorizeSignature") and send again, as the approval does; other codes are
  /// the caller's.
  virtual void sendAuthorizeKeySignature(const std::shared_ptr<UIViewController>& from, std::string requestID,
                                         std::optional<std::string> iccid, std::string authorizeKeySignature,
                                         Answer completion);

  /// Main queue: each text of the reply's "certificates" appended, in order, to the list of
  /// `iccid`; nothing without an ICCID or such an array.
  void storeIssuedSimCertificates(const std::optional<std::string>& iccid, const JSON& reply);

 private:
  void sendApproval(std::weak_ptr<UIViewController> from, JSON request, bool resent, Answer completion);
  void handleApproveReply(std::weak_ptr<UIViewController> from, JSON request, std::string iccid, bool resent,
                          Answer completion, ServiceOutcome outcome);
  void sendAuthorizeKey(std::weak_ptr<UIViewController> from, std::string requestID, std::optional<std::string> iccid,
                        std::string authorizeKeySignature, bool resent, Answer completion);
  void handleAuthorizeKeyReply(std::weak_ptr<UIViewController> from, std::string requestID,
                               std::optional<std::string> iccid, std::string signature, bool resent, Answer completion,
                               ServiceOutcome outcome);
};
