// Decoding a typical certificate and reading every field, beside OpenSSL's d2i_X509 on the
// same bytes.
#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "KORVANE_PELLIX/asn1/X509Extension.h"

#include <benchmark/benchmark.h>
#include <openssl/conf.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// RSA-2048 end-entity certificate with the usual extensions, signed by an EC issuer key.
Data makeTypicalCertificate() {
  // The certificate carries the RSA key, while the EC key only signs. Both are new in each run, so
  // the bytes differ from run to run.
  EVP_PKEY* key = EVP_RSA_gen(2048);
  EVP_PKEY* issuerKey = EVP_EC_gen("P-256");
  X509* x = X509_new();
  // Versions are encoded from zero, so 2 means v3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 0x5A17C0DE);
  X509_NAME* subject = X509_NAME_new();
  X509_NAME* issuer = X509_NAME_new();
  for (const auto& [field, value] :
       {std::pair{"C", "VN"}, {"ST", "Ha Noi"}, {"O", "Example Org"}, {"CN", "Example Person"}}) {
    // The first -1 lets OpenSSL measure the string, the second appends at the end, and the 0
    // starts a new RDN, so each attribute stands in an RDN of its own.
    X509_NAME_add_entry_by_txt(subject, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
  }
  for (const auto& [field, value] : {std::pair{"C", "VN"}, {"O", "Example CA"}, {"CN", "Example Issuing CA"}}) {
    X509_NAME_add_entry_by_txt(issuer, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
  }
  // The certificate takes copies of both names, so the originals are freed here.
  X509_set_subject_name(x, subject);
  X509_set_issuer_name(x, issuer);
  X509_NAME_free(subject);
  X509_NAME_free(issuer);
  const time_t now = time(nullptr);
  ASN1_TIME_set(X509_getm_notBefore(x), now);
  // Valid for 365 days, or 31,536,000 seconds, from the moment of making.
  ASN1_TIME_set(X509_getm_notAfter(x), now + 86400 * 365);
  // The key must be in place before the extensions, because the "hash" subject key identifier is
  // computed from it.
  X509_set_pubkey(x, key);
  CONF* conf = NCONF_new(nullptr);  // policies want a configuration, even an empty one
  X509V3_CTX context;
  // The certificate stands in as its own issuer here, so the authority key identifier is copied
  // from its own subject key identifier and not derived from issuerKey.
  X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
  X509V3_set_nconf(&context, conf);
  // Order matters: subjectKeyIdentifier must be added before authorityKeyIdentifier, which looks
  // it up in the certificate. With "always", a missing one is an error and ends in the abort
  // below.
  const std::pair<const char*, const char*> extensions[] = {
      {"basicConstraints", "critical,CA:FALSE"},
      {"keyUsage", "critical,digitalSignature,nonRepudiation,keyEncipherment"},
      {"extendedKeyUsage", "clientAuth,emailProtection"},
      {"subjectKeyIdentifier", "hash"},
      {"authorityKeyIdentifier", "keyid:always"},
      {"subjectAltName", "email:person@example.com,DNS:person.example.com"},
      {"authorityInfoAccess", "OCSP;URI:http://ocsp.example.com,caIssuers;URI:http://ca.example.com/ca.cer"},
      {"crlDistributionPoints", "URI:http://crl.example.com/ca.crl"},
      {"certificatePolicies", "2.23.140.1.2.2,1.3.6.1.4.1.99999.1"},
  };
  for (const auto& [name, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_nconf(conf, &context, name, value);
    // Stops at once, since readEveryField dereferences several of these extensions without
    // checking that they are there.
    if (!extension) {
      std::fprintf(stderr, "cannot make %s\n", name);
      std::abort();
    }
    // Adds a copy at the end, so the extension made here still has to be freed.
    X509_add_ext(x, extension, -1);
    X509_EXTENSION_free(extension);
  }
  NCONF_free(conf);
  // Signing comes last because the signature covers all the fields and extensions set above.
  X509_sign(x, issuerKey, EVP_sha256());
  unsigned char* out = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied into the result and
  // then released with OPENSSL_free.
  const int length = i2d_X509(x, &out);
  Data der(out, out + length);
  OPENSSL_free(out);
  X509_free(x);
  EVP_PKEY_free(key);
  EVP_PKEY_free(issuerKey);
  return der;
}

// Built on the first call and kept for the whole run, so the benchmarks compare the same bytes.
// Each one calls this before its loop, which keeps key generation out of the timing.
const Data& typicalCertificate() {
  static const Data der = makeTypicalCertificate();
  return der;
}

// DoNotOptimize keeps the compiler from dropping reads whose results go nowhere. The certificate
// must hold the extensions that makeTypicalCertificate adds, as the pointers below are used
// unchecked.
void readEveryField(const X509Certificate& certificate) {
  benchmark::DoNotOptimize(certificate.version());
  benchmark::DoNotOptimize(certificate.serialNumber());
  benchmark::DoNotOptimize(certificate.issuerName());
  benchmark::DoNotOptimize(certificate.issuerAttributeOIDs());
  benchmark::DoNotOptimize(certificate.issuer(OID::commonName));
  benchmark::DoNotOptimize(certificate.subjectName());
  benchmark::DoNotOptimize(certificate.subjectAttributeOIDs());
  benchmark::DoNotOptimize(certificate.subject(OID::commonName));
  benchmark::DoNotOptimize(certificate.notBefore());
  benchmark::DoNotOptimize(certificate.notAfter());
  benchmark::DoNotOptimize(certificate.signatureValue());
  benchmark::DoNotOptimize(certificate.signatureAlgorithmName());
  benchmark::DoNotOptimize(certificate.signatureAlgorithmOID());
  benchmark::DoNotOptimize(certificate.keyUsage());
  benchmark::DoNotOptimize(certificate.extendedKeyUsage());
  benchmark::DoNotOptimize(certificate.subjectAltNames());
  // The certificate has no such extension, so this times the lookup of an absent one.
  benchmark::DoNotOptimize(certificate.issuerAltNames());
  // Fetched once, so the four reads below share one key object.
  const auto key = certificate.publicKey();
  benchmark::DoNotOptimize(key->algorithmName());
  benchmark::DoNotOptimize(key->algorithmParameters());
  benchmark::DoNotOptimize(key->derEncodedKey());
  benchmark::DoNotOptimize(key->keyData());
  // Two of the nine extensions, basicConstraints and keyUsage, are marked critical; the other
  // seven fall to the next call.
  benchmark::DoNotOptimize(certificate.criticalExtensionOIDs());
  benchmark::DoNotOptimize(certificate.nonCriticalExtensionOIDs());
  const auto constraints = std::dynamic_pointer_cast<X509Certificate::BasicConstraintExtension>(
      certificate.extensionObject(OID::basicConstraints));
  benchmark::DoNotOptimize(constraints->isCertificateAuthority());
  // "CA:FALSE" comes without a path length, so this too reads an absent value.
  benchmark::DoNotOptimize(constraints->pathLengthConstraint());
  benchmark::DoNotOptimize(certificate.extensionObject(OID::subjectKeyIdentifier)->value());
  benchmark::DoNotOptimize(std::dynamic_pointer_cast<X509Certificate::AuthorityKeyIdentifierExtension>(
                               certificate.extensionObject(OID::authorityKeyIdentifier))
                               ->keyIdentifier());
  benchmark::DoNotOptimize(std::dynamic_pointer_cast<X509Certificate::AuthorityInfoAccessExtension>(
                               certificate.extensionObject(OID::authorityInfoAccess))
                               ->accessDescriptions());
  benchmark::DoNotOptimize(std::dynamic_pointer_cast<X509Certificate::CRLDistributionPointsExtension>(
                               certificate.extensionObject(OID::cRLDistributionPoints))
                               ->distributionPoints());
  benchmark::DoNotOptimize(std::dynamic_pointer_cast<X509Certificate::CertificatePoliciesExtension>(
                               certificate.extensionObject(OID::certificatePolicies))
                               ->policies());
}

void BM_X509CertificateDecode(benchmark::State& state) {
  const Data& der = typicalCertificate();
  // The decoded certificate is also destroyed within the iteration, so the time includes its
  // release.
  for (auto _ : state) benchmark::DoNotOptimize(X509Certificate::fromDER(der));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * der.size()));
}
BENCHMARK(BM_X509CertificateDecode);

// Set against the decode-only benchmark, the extra time is the cost of reading the fields.
void BM_X509CertificateDecodeAndReadEveryField(benchmark::State& state) {
  const Data& der = typicalCertificate();
  for (auto _ : state) readEveryField(X509Certificate::fromDER(der));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * der.size()));
}
BENCHMARK(BM_X509CertificateDecodeAndReadEveryField);

void BM_OpenSSL_d2i_X509(benchmark::State& state) {
  const Data& der = typicalCertificate();
  for (auto _ : state) {
    // d2i_X509 moves this pointer past the bytes it has read, so each iteration must start again
    // from the front.
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    benchmark::DoNotOptimize(x);
    // Freed inside the loop, which keeps memory level and matches the decoder's benchmarks, where
    // the result is released in the timing too.
    X509_free(x);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * der.size()));
}
BENCHMARK(BM_OpenSSL_d2i_X509);

}  // namespace
