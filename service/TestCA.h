#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
  std::string extendedKeyUsage = "serverAuth";  // as OpenSSL's configuration writes it
  int rsaBits = 0;                              // 0: a P-256 key
  std::string digest = "SHA256";                // what the issuer signs with, as OpenSSL names it
  /// The subject in its order, as attribute and value: "CN", "OU", "O", "UID", "T" (title), "E"
  /// (e-mail address), "telephoneNumber" and the other names OpenSSL knows. Given, it replaces
  /// the fixed O and `commonName` (an empty list is an empty subject).
  std::optional<std::vector<std::pair<std::string, std::string>>> subject;
  /// More subject alternative names, after the DNS and IP names.
  std::vector<std::string> emails;
  std::vector<std::string> uris;
  /// CRL distribution point URIs, and the authority-information access: issuer and OCSP URIs.
  std::vector<std::string> crlDistributionPoints;
  std::vector<std::string> caIssuers;
  std::vector<std::string> ocsp;
};

/// A certificate authority: a P-256 key and its certificate, a self-signed root or one issued by
/// another authority.
class TestCA {
 public:
  /// A fresh root valid from `notBefore` to `notAfter` (seconds since 1970).
  static std::unique_ptr<TestCA> make(const std::string& commonName, int64_t notBefore, int64_t notAfter);
  /// The authority kept in PEM (its certificate and its private key); nothing when either does
  /// not read, or the key is not the certificate's.
  static std::unique_ptr<TestCA> fromPEM(const std::string& certificatePEM, const std::string& keyPEM);
  /// Any certificate as an issuer, a CA or not: for chains that must be refused.
  static std::unique_ptr<TestCA> adopt(std::unique_ptr<CertifiedKey> issuer);
  /// A server certificate that signs itself (not a CA).
  static std::unique_ptr<CertifiedKey> selfSigned(const LeafRequest& request);

  const CertifiedKey& root() const { return *root_; }
  /// A server certificate signed by this CA, for the names asked.
  std::unique_ptr<CertifiedKey> issue(const LeafRequest& request) const;
  /// A root with this one's name but a fresh key: what an attacker presents as this root.
  std::unique_ptr<TestCA> impostor(int64_t notBefore, int64_t notAfter) const;
  /// An intermediate authority under this one.
  std::unique_ptr<TestCA> issueAuthority(const std::string& commonName, int64_t notBefore, int64_t notAfter) const;

 private:
  explicit TestCA(std::unique_ptr<CertifiedKey> root) : root_(std::move(root)) {}
  std::unique_ptr<CertifiedKey> root_;
};

}  // namespace standin
