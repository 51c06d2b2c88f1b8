#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"
#include "platform/security/SecBase.h"
#include "platform/security/SecCertificate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// What a trust evaluation checks besides the chain: for SSL, the purpose and the peer's name.
struct SecPolicy {
  bool ssl = false;
  bool server = true;
  std::optional<std::string> hostname;  // a DNS name or an IP literal; absent: not checked
};
using SecPolicyRef = std::shared_ptr<SecPolicy>;

/// A chain to evaluate (leaf first), the policy, and the anchors it may end at.
class SecTrust {
 public:
  std::vector<SecCertificateRef> certificates;
  SecPolicyRef policy;
  std::optional<std::vector<SecCertificateRef>> anchors;  // absent: the system's store
  bool anchorsOnly = true;
  std::optional<Date> verifyDate;                 // absent: now, by the clock
  std::vector<SecCertificateRef> evaluatedChain;  // leaf to anchor, after a success
};
using SecTrustRef = std::shared_ptr<SecTrust>;

/// An SSL policy: `server` checks the server purpose; `hostname` must match the leaf's names.
SecPolicyRef SecPolicyCreateSSL(bool server, std::optional<std::string> hostname);
/// A policy that checks the chain alone.
SecPolicyRef SecPolicyCreateBasicX509();

/// errSecParam for an empty chain, a null certificate or a null policy.
OSStatus SecTrustCreateWithCertificates(std::vector<SecCertificateRef> chain, SecPolicyRef policy, SecTrustRef* trust);
/// Makes `anchors` the only anchors (as the platform does) until
/// `SecTrustSetAnchorCertificatesOnly(trust, false)` adds the system's store back.
OSStatus SecTrustSetAnchorCertificates(const SecTrustRef& trust, std::vector<SecCertificateRef> anchors);
OSStatus SecTrustSetAnchorCertificatesOnly(const SecTrustRef& trust, bool anchorCertificatesOnly);
/// Evaluates at `date` instead of the clock's now.
OSStatus SecTrustSetVerifyDate(const SecTrustRef& trust, Date date);

/// True when the chain leads to an anchor, every certificate is valid at the evaluation date,
/// the leaf serves the policy's purpose and its names match the policy's host. Otherwise false
/// and, when `error` is given, an NSError in NSOSStatusErrorDomain whose code says why
/// (errSecNotTrusted, errSecCertificateExpired, errSecHostNameMismatch ...).
/// With `SecTrustSetAnchorCertificates` as the only anchors, a chain ends at any of them, an
/// intermediate or the leaf itself as well as a root (as on the phone); the system's store
/// ends chains at its roots only.
bool SecTrustEvaluateWithError(const SecTrustRef& trust, std::optional<NSError>* error);

/// The evaluated chain (leaf to anchor) after a successful evaluation, else the given one.
int64_t SecTrustGetCertificateCount(const SecTrustRef& trust);
SecCertificateRef SecTrustGetCertificateAtIndex(const SecTrustRef& trust, int64_t index);
