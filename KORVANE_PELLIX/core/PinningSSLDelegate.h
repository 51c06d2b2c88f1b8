#pragma once

#include "platform/security/SecCertificate.h"
#include "platform/urlloading/URLSessionDelegate.h"

#include <vector>

/// Base class of the service clients: as a URL session's delegate it lets a connection proceed
/// only when the server's chain reaches one of the certificates shipped in the bundle's
/// "certificates" folder, the only anchors: a root, an intermediate or the leaf itself, as on the
/// phone. The chain up to it, every certificate's dates, the server purpose and the host name are
/// still checked. Other challenges get the default handling. No fields of its own.
class PinningSSLDelegate : public URLSessionDelegate {
 public:
  void didReceiveChallenge(URLSession& session, const URLAuthenticationChallenge& challenge,
                           URLSessionChallengeCompletion completion) override;

  /// The pinned certificates: every ".der" or ".cer" file of "certificates" that is one.
  static std::vector<SecCertificateRef> pinnedCertificates();
};
