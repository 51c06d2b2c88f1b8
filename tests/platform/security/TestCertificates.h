#pragma once

#include "platform/foundation/Data.h"

#include <memory>
#include <string>
#include <vector>

/// Certificates made on the spot for trust tests: a root, an intermediate under it, leaves under
/// that. Times are Unix seconds.
class TestAuthority {
 public:
  /// How the root and the intermediate are made: P-256 keys unless `intermediateRSABits`, each
  /// signed with its digest (OpenSSL's names).
  struct AuthorityOptions {
    std::string rootDigest = "SHA256";          // the root's self-signature
    std::string intermediateDigest = "SHA256";  // the root's signature on the intermediate
    int intermediateRSABits = 0;
  };
  /// A root and an intermediate valid from `now` - 1 day to `now` + 10 years.
  TestAuthority(const std::string& name, long long now, const AuthorityOptions& options);
  TestAuthority(const std::string& name, long long now) : TestAuthority(name, now, AuthorityOptions{}) {}
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  struct LeafOptions {
    std::vector<std::string> subjectAltNames = {"DNS:localhost", "IP:127.0.0.1"};
    long long notBefore = 0;     // relative to now
    long long notAfter = 86400;  // relative to now
    std::string extendedKeyUsage = "serverAuth";
    int rsaBits = 0;                // 0: a P-256 key
    std::string digest = "SHA256";  // the intermediate's signature on it
  };
  Data leaf(const std::string& commonName, const LeafOptions& options) const;
  Data leaf(const std::string& commonName) const { return leaf(commonName, LeafOptions{}); }

  const Data& rootDer() const { return rootDer_; }
  const Data& intermediateDer() const { return intermediateDer_; }

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  long long now_;
  Data rootDer_;
  Data intermediateDer_;
};
