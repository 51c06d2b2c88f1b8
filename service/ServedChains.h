#pragma once

#include "service/Values.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;

namespace standin {

class CertifiedKey;
class TestCA;
struct Config;

/// The chain the stand-in presents on a handshake, all on the same port: what a real service
/// sends and what an attacker tries.
enum class TLSProfile {
  good,                // a leaf of the root
  otherCA,             // a leaf of the other CA (trusted by the default store, not pinned)
  unknownCA,           // a leaf of a CA nobody trusts
  expired,             // a leaf of the root, past its validity
  wrongHost,           // a leaf of the root for another host
  abortHandshake,      // no certificate at all
  withIntermediate,    // a leaf of the intermediate, then the intermediate (under the root)
  rootAppended,        // a leaf of the unknown CA, the unknown CA, then the root appended
  sameNameOtherKey,    // a leaf of a root named as the root but with another key, then that root
  selfSignedLeaf,      // a server certificate that signs itself
  notYetValid,         // a leaf of the root whose validity starts tomorrow
  clientAuthOnly,      // a leaf of the root for client authentication only
  nonCAIssuer,         // a leaf signed by a leaf of the root (no CA), then that leaf
  sha1Signed,          // a leaf of the root signed with SHA-1
  weakRSAKey,          // a leaf of the root with a 1024-bit RSA key
  noExtendedKeyUsage,  // a leaf of the root without any extended key usage
  overlongValidity,    // a leaf of the root valid for 900 days
};
std::string_view profileName(TLSProfile profile);

/// The certificate authorities of a run and the chain each profile presents, all on the same
/// port: the profile of each handshake is chosen as it starts.
class ServedChains {
 public:
  /// The roots (the kept one when the configuration holds it), the intermediate and every
  /// profile's chain, valid around both `clockNow` and the real time, so that trust evaluation
  /// on either clock passes. Nothing when one of them cannot be made.
  static std::unique_ptr<ServedChains> make(const Config& config, double clockNow);
  ~ServedChains();
  ServedChains(const ServedChains&) = delete;
  ServedChains& operator=(const ServedChains&) = delete;

  /// The profile of the next handshakes: `handshakes` of them, then `good` again; 0: until changed.
  void setProfile(TLSProfile profile, int handshakes);
  /// Every handshake on `context` presents the chain of the profile then current, and the
  /// connection remembers it (`profileOf`).
  void serveOn(SSL_CTX& context);
  /// The profile a connection's handshake presented.
  static TLSProfile profileOf(const SSL* connection);

  Bytes rootCertificateDER() const;
  Bytes otherCACertificateDER() const;
  Bytes intermediateCertificateDER() const;
  std::string rootCertificatePEM() const;

 private:
  ServedChains();
  TLSProfile takeProfile();

  std::unique_ptr<TestCA> root_, otherRoot_, unknownRoot_, intermediate_;
  std::vector<std::unique_ptr<TestCA>> issuers_;  // the others that sign served chains
  /// What a profile presents: its leaf, then the certificates sent after it (owned by `issuers_`
  /// and the roots).
  struct ServedChain {
    std::unique_ptr<CertifiedKey> leaf;
    std::vector<X509*> rest;
  };
  std::map<TLSProfile, ServedChain> served_;
  std::mutex profileMutex_;  // guards profile_, profileHandshakes_
  TLSProfile profile_ = TLSProfile::good;
  int profileHandshakes_ = 0;  // 0: until changed
};

}  // namespace standin
