#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace standin {

using Bytes = std::vector<uint8_t>;

/// A certificate with its private key, owned.
class CertifiedKey {
 public:
  CertifiedKey(X509* certificate, EVP_PKEY* key);
  ~CertifiedKey();
  CertifiedKey(const CertifiedKey&) = delete;
  CertifiedKey& operator=(const CertifiedKey&) = delete;

  X509* certificate() const { return certificate_; }
  EVP_PKEY* key() const { return key_; }
  Bytes der() const;
  std::string pem() const;
  std::string keyPem() const;  // the private key; only the demo writes it, to its own folder

 private:
  X509* certificate_;
  EVP_PKEY* key_;
};

struct LeafRequest {
  std::string commonName = "localhost";
  std::vector<std::string> dnsNames{"localhost"};
  std::vector<std::string> ipAddresses{"127.0.0.1"};
  int64_t notBefore = 0;  // seconds since 1970
  int64_t notAfter = 0;
};

/// A certificate authority made for one run: a fresh P-256 key and a self-signed root.
class TestCA {
 public:
  /// Valid from `notBefore` to `notAfter` (seconds since 1970).
  static std::unique_ptr<TestCA> make(const std::string& commonName, int64_t notBefore, int64_t notAfter);

  const CertifiedKey& root() const { return *root_; }
  /// A server certificate signed by this CA, for the names asked.
  std::unique_ptr<CertifiedKey> issue(const LeafRequest& request) const;

 private:
  explicit TestCA(std::unique_ptr<CertifiedKey> root) : root_(std::move(root)) {}
  std::unique_ptr<CertifiedKey> root_;
};

}  // namespace standin
