/*
 * Answers a server-trust challenge by evaluating the server's certificates again with the bundled
 * ones as anchors. The certificates are read from the bundle at each such challenge, so no state
 * is shared between connections. Every path calls the completion exactly once, and a failure at
 * any step cancels the challenge.
 */
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"

#include "platform/foundation/Bundle.h"
#include "platform/security/SecTrust.h"

std::vector<SecCertificateRef> PinningSSLDelegate::pinnedCertificates() {
  std::vector<SecCertificateRef> certificates;
  for (const char* type : {"der", "cer"}) {
    for (const auto& path : Bundle::main().paths(type, "certificates")) {
      auto data = dataContentsOfFile(path);
      // An unreadable file, or one that does not parse as a certificate, is skipped without
      // affecting the others.
      if (!data) continue;
      if (auto certificate = SecCertificateCreateWithData(*data)) certificates.push_back(std::move(certificate));
    }
  }
  return certificates;
}

void PinningSSLDelegate::didReceiveChallenge(URLSession& /*session*/, const URLAuthenticationChallenge& challenge,
                                             URLSessionChallengeCompletion completion) {
  const auto& space = challenge.protectionSpace();
  if (space.authenticationMethod() != NSURLAuthenticationMethodServerTrust) {
    completion(URLSessionAuthChallengeDisposition::performDefaultHandling, nullptr);
    return;
  }
  const SecTrustRef& trust = space.serverTrust();
  auto anchors = pinnedCertificates();
  // With no anchors there is nothing to pin against, so the connection is refused instead of
  // falling back to the system's roots.
  if (!trust || trust->certificates.empty() || anchors.empty()) {
    completion(URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
    return;
  }
  // Evaluate a copy: the challenge's trust stays as the platform made it.
  SecTrustRef pinned;
  // The steps run in order and stop at the first failure, since each later one needs the trust
  // made here. The SSL policy carries the host name, and the last call restricts evaluation to the
  // bundled anchors.
  if (SecTrustCreateWithCertificates(trust->certificates, SecPolicyCreateSSL(true, space.host()), &pinned) !=
          errSecSuccess ||
      SecTrustSetAnchorCertificates(pinned, std::move(anchors)) != errSecSuccess ||
      SecTrustSetAnchorCertificatesOnly(pinned, true) != errSecSuccess) {
    completion(URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
    return;
  }
  std::optional<NSError> error;
  if (SecTrustEvaluateWithError(pinned, &error)) {
    completion(URLSessionAuthChallengeDisposition::useCredential, std::make_shared<URLCredential>(pinned));
  } else {
    completion(URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
  }
}
