/*
 * Decides whether a certificate chain is trusted under a policy, using OpenSSL for the path checks
 * and adding server rules of its own. A trust object is created from a chain and a policy,
 * optionally given anchors and a date, then evaluated; the getters read the result. Evaluation
 * parses the stored DER afresh into OpenSSL objects and, on success, keeps the chain that was
 * built. The setters drop that chain, since it was judged under the earlier settings.
 */
#include "platform/security/SecTrust.h"

#include "platform/foundation/Environment.h"
#include "platform/security/OpenSSLSupport.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cmath>
#include <optional>
#include <utility>

namespace {

NSError trustError(OSStatus code, std::string description) {
  NSError error;
  error.domain = NSOSStatusErrorDomain;
  error.code = code;
  error.localizedDescription = std::move(description);
  return error;
}

// Returns false in every case so that a check can report and leave in one statement; a null
// `error` just loses the details.
bool fail(std::optional<NSError>* error, OSStatus code, std::string description) {
  if (error) *error = trustError(code, std::move(description));
  return false;
}

std::string nameOf(const SecCertificateRef& certificate) {
  return "\xE2\x80\x9C" + SecCertificateCopySubjectSummary(certificate).value_or("certificate") + "\xE2\x80\x9D";
}

// Verification errors without a case of their own, such as an issuer that cannot be found, become
// the general errSecNotTrusted.
OSStatus statusForVerifyError(int verifyError) {
  switch (verifyError) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return errSecCertificateExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID: return errSecCertificateNotValidYet;
    case X509_V_ERR_INVALID_PURPOSE: return errSecInvalidExtendedKeyUsage;
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL: return errSecUnsupportedKeySize;
    case X509_V_ERR_CA_MD_TOO_WEAK: return errSecInvalidDigestAlgorithm;
    default: return errSecNotTrusted;
  }
}

// The phone's rules for a TLS server's leaf issued on or after 2019-07-01 (its notBefore): an
// extended key usage extension (OpenSSL's purpose check passes a leaf without one), and at
// most 825 days of validity.
constexpr time_t kServerLeafRulesFrom = 1561939200;  // 2019-07-01T00:00:00Z
constexpr int kServerLeafMaximumDays = 825;

// Gives nothing when the leaf passes or was issued before the rules began. The text in the pair is
// a predicate that the caller puts after "it", so new ones must read on from there.
std::optional<std::pair<OSStatus, std::string>> serverLeafFault(X509* leaf) {
  const ASN1_TIME* notBefore = X509_get0_notBefore(leaf);
  const ASN1_TIME* notAfter = X509_get0_notAfter(leaf);
  if (!notBefore || !notAfter || ASN1_TIME_cmp_time_t(notBefore, kServerLeafRulesFrom) < 0) return std::nullopt;
  if ((X509_get_extension_flags(leaf) & EXFLAG_XKUSAGE) == 0)
    return std::pair{errSecInvalidExtendedKeyUsage, std::string("has no extended key usage for a server")};
  int days = 0, seconds = 0;
  // The limit is inclusive: exactly 825 days passes, while 825 days and 1 second is too long.
  if (ASN1_TIME_diff(&days, &seconds, notBefore, notAfter) != 1 || days > kServerLeafMaximumDays ||
      (days == kServerLeafMaximumDays && seconds > 0))
    return std::pair{errSecCertificateValidityPeriodTooLong,
                     std::string("is valid for longer than ") + std::to_string(kServerLeafMaximumDays) + " days"};
  return std::nullopt;
}

// Sixteen bytes hold an IPv6 address, the larger of the two forms; the parsed bytes are discarded
// because just the success of parsing matters.
bool isIPLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// With no anchors set, the device's system anchors are used, whatever `anchorsOnly` says. With
// anchors set, the system's are added unless `anchorsOnly` is true. Without a current environment
// there are no system anchors to add, and system anchors that cannot be read are skipped.
std::vector<SecCertificateRef> anchorsFor(const SecTrust& trust) {
  std::vector<SecCertificateRef> anchors;
  if (trust.anchors) anchors = *trust.anchors;
  if (!trust.anchors || !trust.anchorsOnly) {
    if (Environment::hasCurrent()) {
      for (const Data& der : Environment::current().device().systemTrustAnchors)
        if (auto certificate = SecCertificateCreateWithData(der)) anchors.push_back(certificate);
    }
  }
  return anchors;
}

}  // namespace

// Without a hostname, evaluation skips the name check but still applies the TLS purpose.
SecPolicyRef SecPolicyCreateSSL(bool server, std::optional<std::string> hostname) {
  auto policy = std::make_shared<SecPolicy>();
  policy->ssl = true;
  policy->server = server;
  policy->hostname = std::move(hostname);
  return policy;
}

SecPolicyRef SecPolicyCreateBasicX509() { return std::make_shared<SecPolicy>(); }

// Once `trust` is known to be non-null it is cleared, so a caller never keeps an old object after
// a failure. The first certificate is taken as the leaf.
OSStatus SecTrustCreateWithCertificates(std::vector<SecCertificateRef> chain, SecPolicyRef policy, SecTrustRef* trust) {
  if (!trust) return errSecParam;
  *trust = nullptr;
  if (chain.empty() || !policy) return errSecParam;
  for (const auto& certificate : chain)
    if (!certificate) return errSecParam;
  auto made = std::make_shared<SecTrust>();
  made->certificates = std::move(chain);
  made->policy = std::move(policy);
  *trust = std::move(made);
  return errSecSuccess;
}

// Also switches to these anchors alone. To use the system's as well, call
// SecTrustSetAnchorCertificatesOnly with false afterwards; a call made before this one is
// overridden.
OSStatus SecTrustSetAnchorCertificates(const SecTrustRef& trust, std::vector<SecCertificateRef> anchors) {
  if (!trust) return errSecParam;
  for (const auto& certificate : anchors)
    if (!certificate) return errSecParam;
  trust->anchors = std::move(anchors);
  trust->anchorsOnly = true;
  trust->evaluatedChain.clear();
  return errSecSuccess;
}

OSStatus SecTrustSetAnchorCertificatesOnly(const SecTrustRef& trust, bool anchorCertificatesOnly) {
  if (!trust) return errSecParam;
  trust->anchorsOnly = anchorCertificatesOnly;
  trust->evaluatedChain.clear();
  return errSecSuccess;
}

OSStatus SecTrustSetVerifyDate(const SecTrustRef& trust, Date date) {
  if (!trust) return errSecParam;
  trust->verifyDate = date;
  trust->evaluatedChain.clear();
  return errSecSuccess;
}

// Clears the old error and chain first, so after a failed evaluation the getters fall back to the
// certificates supplied.
bool SecTrustEvaluateWithError(const SecTrustRef& trust, std::optional<NSError>* error) {
  if (error) error->reset();
  if (!trust || trust->certificates.empty() || !trust->policy)
    return fail(error, errSecParam, "The trust object is incomplete.");
  trust->evaluatedChain.clear();
  const SecCertificateRef& leafRef = trust->certificates.front();

  X509Ptr leaf = x509FromDer(leafRef->der());
  X509StackPtr untrusted(sk_X509_new_null());
  X509StorePtr store(X509_STORE_new());
  X509StoreCtxPtr context(X509_STORE_CTX_new());
  if (!leaf) return fail(error, errSecDecode, "The leaf certificate is malformed.");
  if (!untrusted || !store || !context) return fail(error, errSecAllocate, "The trust object could not be evaluated.");

  // The stack does not own its certificates; these keep them alive until the end.
  std::vector<X509Ptr> intermediates;
  // Starts at 1 because the leaf is passed separately. The rest are merely candidates for building
  // the path and gain no trust from being here.
  for (size_t i = 1; i < trust->certificates.size(); ++i) {
    X509Ptr parsed = x509FromDer(trust->certificates[i]->der());
    if (!parsed) return fail(error, errSecDecode, "A certificate of the chain is malformed.");
    sk_X509_push(untrusted.get(), parsed.get());
    intermediates.push_back(std::move(parsed));
  }
  const std::vector<SecCertificateRef> anchors = anchorsFor(*trust);
  for (const auto& anchor : anchors) {
    X509Ptr parsed = x509FromDer(anchor->der());
    if (parsed) X509_STORE_add_cert(store.get(), parsed.get());  // the store takes its own reference
  }
  if (anchors.empty())
    return fail(error, errSecNotTrusted, nameOf(leafRef) + " certificate is not trusted: no anchors.");

  if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
    return fail(error, errSecAllocate, takeOpenSSLError("The trust object could not be evaluated."));
  // As on the phone, a chain may end at any anchor given, a root or not; only when the store
  // holds nothing but those, so no intermediate of the system's store becomes an anchor. The
  // chain up to that anchor is still checked, dates and purpose included.
  if (trust->anchors && trust->anchorsOnly) X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_PARTIAL_CHAIN);
  const bool serverTrust = trust->policy->ssl && trust->policy->server;
  // A policy without `ssl` sets no purpose, so the chain is not tested for TLS use.
  if (trust->policy->ssl)
    X509_STORE_CTX_set_purpose(context.get(),
                               trust->policy->server ? X509_PURPOSE_SSL_SERVER : X509_PURPOSE_SSL_CLIENT);
  // A server's chain holds no RSA key below 2048 bits (112-bit security) and no SHA-1
  // signature, as on the phone; the anchor's own signature is not judged.
  if (serverTrust) X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(context.get()), 2);
  const Date when = trust->verifyDate ? *trust->verifyDate : Date();
  // Rounding down matters before 1970: -0.5 becomes -1, where a plain cast would give 0.
  X509_STORE_CTX_set_time(context.get(), 0, static_cast<time_t>(std::floor(when.timeIntervalSince1970())));

  if (X509_verify_cert(context.get()) != 1) {
    const int verifyError = X509_STORE_CTX_get_error(context.get());
    // The reason was already read from the context; emptying the error queue keeps stale entries
    // out of later OpenSSL error reports.
    ERR_clear_error();
    return fail(error, statusForVerifyError(verifyError),
                nameOf(leafRef) + " certificate is not trusted: " + X509_verify_cert_error_string(verifyError) + ".");
  }

  if (serverTrust) {
    if (auto fault = serverLeafFault(leaf.get()))
      return fail(error, fault->first,
                  nameOf(leafRef) + " certificate is not standards compliant: it " + fault->second + ".");
  }

  // As the platform does since iOS 13, a server's name counts only in its subject alternative
  // names, never in its common name.
  if (trust->policy->ssl && trust->policy->hostname) {
    const std::string& host = *trust->policy->hostname;
    const bool matches = isIPLiteral(host) ? X509_check_ip_asc(leaf.get(), host.c_str(), 0) == 1
                                           : X509_check_host(leaf.get(), host.data(), host.size(),
                                                             X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, nullptr) == 1;
    if (!matches)
      return fail(error, errSecHostNameMismatch,
                  nameOf(leafRef) + " certificate name does not match \"" + host + "\".");
  }

  // The context keeps ownership of this chain, so each certificate is copied out as DER, leaf
  // first.
  STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(context.get());
  for (int i = 0; built && i < sk_X509_num(built); ++i) {
    X509* certificate = sk_X509_value(built, i);
    int length = i2d_X509(certificate, nullptr);
    if (length <= 0) continue;
    Data der(static_cast<size_t>(length));
    // i2d_X509 moves the pointer it is given past the bytes written, hence a separate cursor.
    unsigned char* cursor = der.data();
    i2d_X509(certificate, &cursor);
    trust->evaluatedChain.push_back(std::make_shared<SecCertificate>(std::move(der)));
  }
  return true;
}

int64_t SecTrustGetCertificateCount(const SecTrustRef& trust) {
  if (!trust) return 0;
  // Must choose the chain the same way as SecTrustGetCertificateAtIndex, or counts and indexes
  // would disagree.
  const auto& chain = trust->evaluatedChain.empty() ? trust->certificates : trust->evaluatedChain;
  return static_cast<int64_t>(chain.size());
}

SecCertificateRef SecTrustGetCertificateAtIndex(const SecTrustRef& trust, int64_t index) {
  if (!trust || index < 0) return nullptr;
  const auto& chain = trust->evaluatedChain.empty() ? trust->certificates : trust->evaluatedChain;
  // With 3 certificates, indexes 0 to 2 are valid and 3 gives null.
  if (index >= static_cast<int64_t>(chain.size())) return nullptr;
  return chain[static_cast<size_t>(index)];
}
