/*
 * Builds signed data with OpenSSL and reads the signers back with OpenSSL alone, so tests have a
 * reference that does not depend on the code they test. Signing runs in stages: a partial
 * structure, then the signers, then the finalisation, then a CRL if wanted, then the DER encoding.
 * Reading parses that DER and copies what it needs before the parsed structure is freed.
 */
#include "tests/KORVANE_PELLIX/approval/SignedDataFixtures.h"

#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <ctime>

namespace signed_data {
namespace {

// The caller owns the returned certificate and must free it, since release() gives up the smart
// pointer's hold.
X509* certificateFor(EVP_PKEY* key, long serial) {
  ossl::CertificateOptions options;
  options.key = key;
  options.serial = serial;
  return ossl::parse(ossl::makeCertificate(options)).release();
}

X509_CRL* makeCRL(X509* issued) {
  X509_CRL* crl = X509_CRL_new();
  X509_CRL_set_version(crl, 1);
  X509_CRL_set_issuer_name(crl, X509_get_issuer_name(issued));
  ASN1_TIME* now = ASN1_TIME_set(nullptr, std::time(nullptr));
  // The set1 calls copy the time, so one value serves both dates and is freed here.
  X509_CRL_set1_lastUpdate(crl, now);
  X509_CRL_set1_nextUpdate(crl, now);
  ASN1_TIME_free(now);
  EXPECT_GT(X509_CRL_sign(crl, ossl::issuerKey(), EVP_sha256()), 0);
  return crl;
}

std::string text(const ASN1_OBJECT* object, bool dotted) {
  if (dotted) return ossl::objectText(object);
  const char* name = OBJ_nid2ln(OBJ_obj2nid(object));
  return name ? name : "";
}

}  // namespace

Data make(const Form& form) {
  const std::string content = "A document to sign";
  BIO* input = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  // PKCS7_PARTIAL leaves the structure open, so that signers with different digests can be added
  // before PKCS7_final computes the signatures.
  int flags = PKCS7_BINARY | PKCS7_PARTIAL;
  if (!form.certificates) flags |= PKCS7_NOCERTS;
  if (!form.signedAttributes) flags |= PKCS7_NOATTR;
  STACK_OF(X509)* extra = sk_X509_new_null();
  X509* first = certificateFor(ossl::rsaKey(), 0x1001);
  X509* second = certificateFor(ossl::ecKey(), 0x1002);
  // A certificate-only structure carries its certificates as extras.
  if (form.signers == 0 && form.certificates) sk_X509_push(extra, X509_dup(first));
  PKCS7* signedData = PKCS7_sign(nullptr, nullptr, extra, input, flags);
  EXPECT_NE(signedData, nullptr);
  if (form.signers >= 1) {
    EXPECT_NE(PKCS7_sign_add_signer(signedData, first, ossl::rsaKey(), EVP_sha256(), flags), nullptr);
  }
  if (form.signers >= 2) {
    EXPECT_NE(PKCS7_sign_add_signer(signedData, second, ossl::ecKey(), EVP_sha384(), flags), nullptr);
  }
  EXPECT_EQ(PKCS7_final(signedData, input, flags), 1);
  // A CRL lies outside what the signers sign, so adding it after finalisation leaves the
  // signatures valid.
  if (form.crls) {
    X509_CRL* crl = makeCRL(first);
    EXPECT_EQ(PKCS7_add_crl(signedData, crl), 1);
    X509_CRL_free(crl);
  }
  unsigned char* out = nullptr;
  const int length = i2d_PKCS7(signedData, &out);
  // i2d_PKCS7 allocates the buffer because out is null. It returns a negative length on failure,
  // which the clamp turns into an empty result.
  Data der(out, out + std::max(length, 0));
  OPENSSL_free(out);
  PKCS7_free(signedData);
  X509_free(first);
  X509_free(second);
  sk_X509_pop_free(extra, X509_free);
  BIO_free(input);
  return der;
}

std::vector<Signer> signers(const Data& der) {
  std::vector<Signer> out;
  const unsigned char* p = der.data();
  PKCS7* parsed = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(parsed, nullptr);
  if (!parsed) return out;
  // The stack belongs to the parsed structure, so it is not freed separately.
  STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(parsed);
  for (int i = 0; infos && i < sk_PKCS7_SIGNER_INFO_num(infos); ++i) {
    PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(infos, i);
    Signer signer;
    signer.digestOID = text(info->digest_alg->algorithm, true);
    signer.digestName = text(info->digest_alg->algorithm, false);
    signer.signatureOID = text(info->digest_enc_alg->algorithm, true);
    signer.signatureName = text(info->digest_enc_alg->algorithm, false);
    signer.signature = ossl::bytes(info->enc_digest);
    signer.signedAttributes = info->auth_attr && sk_X509_ATTRIBUTE_num(info->auth_attr) > 0;
    out.push_back(std::move(signer));
  }
  PKCS7_free(parsed);
  return out;
}

}  // namespace signed_data
