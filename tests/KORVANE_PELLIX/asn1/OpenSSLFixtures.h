#pragma once

// Certificates and signed data made at test time with OpenSSL, and OpenSSL's own reading of them.

#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// OpenSSL's types by their struct names: its headers cannot share a file with our PKCS7.
struct evp_pkey_st;
struct x509_st;
struct X509_name_st;
struct GENERAL_NAME_st;
struct stack_st_GENERAL_NAME;
struct asn1_object_st;
struct asn1_string_st;

namespace ossl {

using EVP_PKEY = evp_pkey_st;
using X509 = x509_st;
using X509_NAME = X509_name_st;
using GENERAL_NAME = GENERAL_NAME_st;
using GENERAL_NAMES = stack_st_GENERAL_NAME;
using ASN1_OBJECT = asn1_object_st;
using ASN1_STRING = asn1_string_st;
using ASN1_TIME = asn1_string_st;

struct Free {
  void operator()(EVP_PKEY* p) const;
  void operator()(X509* p) const;
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Certificate = std::unique_ptr<X509, Free>;

/// Made once per test binary; keys never change.
EVP_PKEY* rsaKey();
EVP_PKEY* ecKey();
EVP_PKEY* issuerKey();

using Name = std::vector<std::pair<std::string, std::string>>;  // short name, UTF-8 value

struct CertificateOptions {
  int version = 3;  // 1 or 3
  long serial = 0x1234;
  Name subject = {{"C", "VN"}, {"O", "Example Org"}, {"CN", "Example Person"}};
  Name issuer = {{"C", "VN"}, {"O", "Example CA"}, {"CN", "Example Root"}};
  long notBeforeOffset = -3600;  // seconds from now
  long notAfterOffset = 86400 * 365;
  EVP_PKEY* key = nullptr;         // the subject's key; rsaKey() when null
  EVP_PKEY* signingKey = nullptr;  // issuerKey() when null
  /// (name, value) in OpenSSL's configuration syntax, e.g. {"basicConstraints", "critical,CA:TRUE"}.
  std::vector<std::pair<std::string, std::string>> extensions;
  /// Added as they are, encoded by OpenSSL.
  std::vector<std::pair<int, GENERAL_NAMES*>> generalNameExtensions;  // NID, names (taken over)
  bool uniqueIdentifiers = false;  // issuer [1] and subject [2] in front of the extensions
};

Data makeCertificate(const CertificateOptions& options);
Certificate parse(const Data& der);
/// OpenSSL's PEM text of a certificate's DER; "" when OpenSSL cannot read the DER.
std::string pemOf(const Data& der);

/// Every general-name form OpenSSL can encode: otherName, e-mail, DNS, directory name,
/// ediPartyName, URI, IPv4, IPv6, registered ID.
GENERAL_NAMES* everyGeneralName();

enum class SignedDataForm { withCertificates, withoutCertificates, detached };

/// PKCS#7 signed data over `content` by the given certificate and key, DER.
Data makeSignedData(const Data& content, const Data& signerCertificate, EVP_PKEY* key, SignedDataForm form,
                    const std::vector<Data>& extraCertificates = {});
/// The DER of each certificate OpenSSL reads in the signed data, in order.
std::vector<Data> signedDataCertificates(const Data& signedData);

/// OpenSSL's text readings.
std::string objectText(const ASN1_OBJECT* object);
Data bytes(const ASN1_STRING* string);
double unixTime(const ASN1_TIME* time);
/// The OID and value of each entry of a name, in order.
std::vector<std::pair<std::string, std::string>> nameEntries(const X509_NAME* name);
/// The general name as our readers write it, from OpenSSL's reading; nothing for kinds shown as none.
std::optional<std::string> generalNameText(const GENERAL_NAME* name);

}  // namespace ossl
