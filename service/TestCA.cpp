/*
 * Makes X.509 certificates with OpenSSL: self-signed roots, intermediates, server leaves, and a
 * root that repeats another's name over a new key. The paths that build one create a key, fill an
 * unsigned certificate, set the issuer name, add extensions and sign last, because the signature
 * covers everything set before it. The signer is the certificate's own key when self-signed and
 * the key held in root_ when issued. The raw pointers then pass to a CertifiedKey, which frees
 * them, and a TestCA owns one CertifiedKey as its issuer.
 */
#include "service/TestCA.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace standin {
namespace {

EVP_PKEY* makeKey() { return EVP_EC_gen("P-256"); }

// A request for 2048 bits gets an RSA key of that size; zero or a negative number gets P-256.
// Testing the sign first keeps a negative value from turning into a huge unsigned size.
EVP_PKEY* makeKey(const LeafRequest& request) {
  return request.rsaBits > 0 ? EVP_RSA_gen(static_cast<unsigned>(request.rsaBits)) : makeKey();
}

// OpenSSL returns null for a digest name it does not know, so a misspelt name signs with SHA-256
// instead of failing.
const EVP_MD* digestOf(const LeafRequest& request) {
  const EVP_MD* digest = EVP_get_digestbyname(request.digest.c_str());
  return digest ? digest : EVP_sha256();
}

// Takes over the BIO and frees it. The text is copied out first, because the data pointer leads
// into the BIO's own buffer.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(length));
  BIO_free(bio);
  return out;
}

// The value is in OpenSSL's configuration syntax. The context names both certificates because
// "hash" is computed from the subject's public key and "keyid:always" is read from the issuer's
// subject key identifier, so both must be in place before the call. A value that does not parse
// adds no extension. X509_add_ext stores a copy, which is why the local one is freed.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension) {
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
}

using Subject = std::vector<std::pair<std::string, std::string>>;

Subject standardSubject(const std::string& commonName) {
  return {{"O", "KORVANE_PELLIX service stand-in"}, {"CN", commonName}};
}

/// OpenSSL's name for the short forms a distinguished name is written with.
std::string attributeName(const std::string& attribute) {
  if (attribute == "T") return "title";
  if (attribute == "E") return "emailAddress";
  return attribute;
}

// The result still lacks issuer name, extensions and signature, which the caller adds in that
// order. The certificate takes its own reference to the key, so the caller still owns the one it
// passed.
X509* makeCertificate(EVP_PKEY* key, const Subject& subject, int64_t notBefore, int64_t notAfter) {
  X509* certificate = X509_new();
  // Versions count from zero: 2 means v3, the version that may carry extensions.
  X509_set_version(certificate, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clears the top bit, so 0xF3 becomes 0x73 and the DER integer stays positive without an extra
  // leading zero byte.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
  BN_free(number);
  ASN1_TIME_set(X509_getm_notBefore(certificate), static_cast<time_t>(notBefore));
  ASN1_TIME_set(X509_getm_notAfter(certificate), static_cast<time_t>(notAfter));
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  // The -1 position and the 0 append each attribute as a name component of its own, which keeps
  // the caller's order.
  for (const auto& [attribute, value] : subject)
    X509_NAME_add_entry_by_txt(name, attributeName(attribute).c_str(), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
  return certificate;
}

}  // namespace

CertifiedKey::CertifiedKey(X509* certificate, EVP_PKEY* key) : certificate_(certificate), key_(key) {}

CertifiedKey::~CertifiedKey() {
  X509_free(certificate_);
  EVP_PKEY_free(key_);
}

// With a null output pointer OpenSSL allocates the buffer itself, so it must go back through
// OPENSSL_free. A failed encoding gives an empty result.
Bytes CertifiedKey::der() const {
  unsigned char* out = nullptr;
  int length = i2d_X509(certificate_, &out);
  if (length <= 0) return {};
  Bytes bytes(out, out + length);
  OPENSSL_free(out);
  return bytes;
}

std::string CertifiedKey::pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate_);
  return bioText(bio);
}

// No cipher is given, so the key is written unencrypted and fromPEM can read it back without a
// passphrase.
std::string CertifiedKey::keyPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key_, nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(bio);
}

std::unique_ptr<TestCA> TestCA::make(const std::string& commonName, int64_t notBefore, int64_t notAfter) {
  EVP_PKEY* key = makeKey();
  if (!key) return nullptr;
  X509* certificate = makeCertificate(key, standardSubject(commonName), notBefore, notAfter);
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
  addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Certificates issued later copy this identifier into their authority key identifier, so the
  // root has to carry it.
  addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  X509_sign(certificate, key, EVP_sha256());
  return std::unique_ptr<TestCA>(new TestCA(std::make_unique<CertifiedKey>(certificate, key)));
}

std::unique_ptr<TestCA> TestCA::fromPEM(const std::string& certificatePEM, const std::string& keyPEM) {
  BIO* certificateBIO = BIO_new_mem_buf(certificatePEM.data(), static_cast<int>(certificatePEM.size()));
  X509* certificate = certificateBIO ? PEM_read_bio_X509(certificateBIO, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(certificateBIO);
  BIO* keyBIO = BIO_new_mem_buf(keyPEM.data(), static_cast<int>(keyPEM.size()));
  EVP_PKEY* key = keyBIO ? PEM_read_bio_PrivateKey(keyBIO, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(keyBIO);
  // Either pointer may be null here; both free functions accept that, so one branch cleans up
  // after every kind of failure.
  if (!certificate || !key || X509_check_private_key(certificate, key) != 1) {
    X509_free(certificate);
    EVP_PKEY_free(key);
    return nullptr;
  }
  return std::unique_ptr<TestCA>(new TestCA(std::make_unique<CertifiedKey>(certificate, key)));
}

std::unique_ptr<TestCA> TestCA::adopt(std::unique_ptr<CertifiedKey> issuer) {
  if (!issuer) return nullptr;
  return std::unique_ptr<TestCA>(new TestCA(std::move(issuer)));
}

namespace {

// The extensions of a server certificate, `issuer` its signer (itself when self-signed).
void addLeafExtensions(X509* certificate, X509* issuer, const LeafRequest& request) {
  std::string names;
  for (auto& dns : request.dnsNames) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
  for (auto& ip : request.ipAddresses) names += (names.empty() ? "IP:" : ",IP:") + ip;
  for (auto& email : request.emails) names += (names.empty() ? "email:" : ",email:") + email;
  for (auto& uri : request.uris) names += (names.empty() ? "URI:" : ",URI:") + uri;
  std::string points;
  for (auto& uri : request.crlDistributionPoints) points += (points.empty() ? "URI:" : ",URI:") + uri;
  std::string access;
  for (auto& uri : request.caIssuers) access += (access.empty() ? "caIssuers;URI:" : ",caIssuers;URI:") + uri;
  for (auto& uri : request.ocsp) access += (access.empty() ? "OCSP;URI:" : ",OCSP;URI:") + uri;
  addExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(certificate, issuer, NID_key_usage, "critical,digitalSignature");
  if (!request.extendedKeyUsage.empty()) addExtension(certificate, issuer, NID_ext_key_usage, request.extendedKeyUsage);
  addExtension(certificate, issuer, NID_subject_key_identifier, "hash");
  // The same pointer for both means self-signed, where there is no separate issuer key to point
  // at.
  if (issuer != certificate) addExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
  if (!names.empty()) addExtension(certificate, issuer, NID_subject_alt_name, names);
  if (!points.empty()) addExtension(certificate, issuer, NID_crl_distribution_points, points);
  if (!access.empty()) addExtension(certificate, issuer, NID_info_access, access);
}

}  // namespace

std::unique_ptr<CertifiedKey> TestCA::selfSigned(const LeafRequest& request) {
  EVP_PKEY* key = makeKey(request);
  if (!key) return nullptr;
  X509* certificate = makeCertificate(key, request.subject.value_or(standardSubject(request.commonName)),
                                      request.notBefore, request.notAfter);
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
  addLeafExtensions(certificate, certificate, request);
  X509_sign(certificate, key, digestOf(request));
  return std::make_unique<CertifiedKey>(certificate, key);
}

// Nothing here checks that root_ is a CA or still valid, which is what lets an adopted leaf act as
// issuer. The new key goes only into the result; root_'s key signs, so an RSA leaf under a P-256
// authority carries an ECDSA signature.
std::unique_ptr<CertifiedKey> TestCA::issue(const LeafRequest& request) const {
  EVP_PKEY* key = makeKey(request);
  if (!key) return nullptr;
  X509* certificate = makeCertificate(key, request.subject.value_or(standardSubject(request.commonName)),
                                      request.notBefore, request.notAfter);
  X509_set_issuer_name(certificate, X509_get_subject_name(root_->certificate()));
  addLeafExtensions(certificate, root_->certificate(), request);
  X509_sign(certificate, root_->key(), digestOf(request));
  return std::make_unique<CertifiedKey>(certificate, key);
}

// Starts from a complete root with an empty common name, then copies this root's subject over both
// names. That invalidates the signature made by make, hence the second signing. The subject key
// identifier stays that of the new key.
std::unique_ptr<TestCA> TestCA::impostor(int64_t notBefore, int64_t notAfter) const {
  auto made = make("", notBefore, notAfter);
  if (!made) return nullptr;
  X509* certificate = made->root_->certificate();
  X509_set_subject_name(certificate, X509_get_subject_name(root_->certificate()));
  X509_set_issuer_name(certificate, X509_get_subject_name(root_->certificate()));
  X509_sign(certificate, made->root_->key(), EVP_sha256());
  return made;
}

std::unique_ptr<TestCA> TestCA::issueAuthority(const std::string& commonName, int64_t notBefore,
                                               int64_t notAfter) const {
  EVP_PKEY* key = makeKey();
  if (!key) return nullptr;
  X509* certificate = makeCertificate(key, standardSubject(commonName), notBefore, notAfter);
  X509_set_issuer_name(certificate, X509_get_subject_name(root_->certificate()));
  // With pathlen:0 this authority may sign leaves but no further authority: root, this, leaf
  // validates, while another CA in between breaks the path.
  addExtension(certificate, root_->certificate(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  addExtension(certificate, root_->certificate(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(certificate, root_->certificate(), NID_subject_key_identifier, "hash");
  addExtension(certificate, root_->certificate(), NID_authority_key_identifier, "keyid:always");
  X509_sign(certificate, root_->key(), EVP_sha256());
  return std::unique_ptr<TestCA>(new TestCA(std::make_unique<CertifiedKey>(certificate, key)));
}

}  // namespace standin
