/*
 * Builds a throwaway certificate chain in memory with OpenSSL and hands it out as DER bytes. The
 * constructor makes a self-signed root and an intermediate signed by it, and keeps both key pairs,
 * since each later call to leaf() signs a newly generated key with the intermediate. One helper
 * does the shared work for all three levels: names, validity, base extensions and signature.
 * Signing has to follow the extensions, because a signature covers what the certificate holds at
 * that moment.
 */
#include "tests/platform/security/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

// Owns the OpenSSL objects. The free functions accept null, so if the constructor throws half way,
// the members filled so far are still released.
struct TestAuthority::Keys {
  EVP_PKEY* root = nullptr;
  EVP_PKEY* intermediate = nullptr;
  X509* rootCertificate = nullptr;
  X509* intermediateCertificate = nullptr;
  ~Keys() {
    EVP_PKEY_free(root);
    EVP_PKEY_free(intermediate);
    X509_free(rootCertificate);
    X509_free(intermediateCertificate);
  }
};

namespace {

// The context gives OpenSSL the two certificates that values such as "hash" and "keyid:always" are
// computed from. A value it cannot parse throws.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) throw std::runtime_error("bad extension " + value);
  // Position -1 appends. The certificate takes a copy, so the extension is still ours to free.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

EVP_PKEY* makeKey(int rsaBits) {
  // The call is variadic, so the bit count must be passed as exactly size_t; no conversion would
  // happen.
  return rsaBits > 0 ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(rsaBits))
                     : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

const EVP_MD* digestNamed(const std::string& name) {
  const EVP_MD* digest = EVP_get_digestbyname(name.c_str());
  if (!digest) throw std::runtime_error("unknown digest " + name);
  return digest;
}

// A null issuer makes a self-signed certificate; the caller then passes the subject's own key as
// the issuer key.
X509* makeCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                      long long notBefore, long long notAfter, bool ca, long serial,
                      const std::string& digest = "SHA256") {
  X509* certificate = X509_new();
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  ASN1_TIME_set(X509_getm_notBefore(certificate), static_cast<time_t>(notBefore));
  ASN1_TIME_set(X509_getm_notAfter(certificate), static_cast<time_t>(notAfter));
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(certificate, subjectKey);
  X509* issuerForExtensions = issuer ? issuer : certificate;
  addExtension(certificate, issuerForExtensions, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  addExtension(certificate, issuerForExtensions, NID_key_usage,
               ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
  // Hashes the public key, so the key must be set before this. Certificates issued below this one
  // copy the result as their authority key identifier.
  addExtension(certificate, issuerForExtensions, NID_subject_key_identifier, "hash");
  if (issuer) addExtension(certificate, issuerForExtensions, NID_authority_key_identifier, "keyid:always");
  X509_sign(certificate, issuerKey, digestNamed(digest));
  return certificate;
}

Data der(X509* certificate) {
  // The first call only measures. The second writes and moves the pointer it is given, hence the
  // separate cursor.
  const int length = i2d_X509(certificate, nullptr);
  Data out(static_cast<size_t>(length));
  unsigned char* cursor = out.data();
  i2d_X509(certificate, &cursor);
  return out;
}

}  // namespace

TestAuthority::TestAuthority(const std::string& name, long long now, const AuthorityOptions& options)
    : keys_(std::make_unique<Keys>()), now_(now) {
  keys_->root = makeKey(0);
  keys_->intermediate = makeKey(options.intermediateRSABits);
  const long long from = now - 86400;
  const long long to = now + 10LL * 365 * 86400;
  keys_->rootCertificate =
      makeCertificate(name + " Root", keys_->root, nullptr, keys_->root, from, to, true, 1, options.rootDigest);
  keys_->intermediateCertificate = makeCertificate(name + " Intermediate", keys_->intermediate, keys_->rootCertificate,
                                                   keys_->root, from, to, true, 2, options.intermediateDigest);
  rootDer_ = der(keys_->rootCertificate);
  intermediateDer_ = der(keys_->intermediateCertificate);
}

// Defaulted here because destroying the unique_ptr needs the complete Keys type.
TestAuthority::~TestAuthority() = default;

Data TestAuthority::leaf(const std::string& commonName, const LeafOptions& options) const {
  EVP_PKEY* key = makeKey(options.rsaBits);
  X509* certificate = makeCertificate(commonName, key, keys_->intermediateCertificate, keys_->intermediate,
                                      now_ + options.notBefore, now_ + options.notAfter, false, 3);
  std::string names;
  for (const auto& entry : options.subjectAltNames) names += (names.empty() ? "" : ",") + entry;
  if (!names.empty()) addExtension(certificate, keys_->intermediateCertificate, NID_subject_alt_name, names);
  if (!options.extendedKeyUsage.empty())
    addExtension(certificate, keys_->intermediateCertificate, NID_ext_key_usage, options.extendedKeyUsage);
  // The extensions added above are not covered by the first signature, so this one replaces it,
  // now with the digest the caller chose.
  X509_sign(certificate, keys_->intermediate, digestNamed(options.digest));
  Data out = der(certificate);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return out;
}
